# Runs one test executable for CTest. A run passes only with exit status 0 and
# QtTest's closing totals without failures: the program under test ends its
# own process with status 0 when a directory read fails, and a test that
# reaches such an end unexpectedly would otherwise pass unseen.
# TEST_FUNCTION, when set, names the one test function or "function:row" to run;
# TEST_EMULATOR, when set, runs the executable (Wine for a Windows test on Linux).
# With QC_MACHINE_FONTS set, the test runs with the machine's fonts in place of
# the tests' own.
if(DEFINED ENV{QC_MACHINE_FONTS})
    unset(ENV{FONTCONFIG_FILE})
endif()
execute_process(COMMAND ${TEST_EMULATOR} ${TEST_EXECUTABLE} ${TEST_FUNCTION} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")
if(NOT status EQUAL 0)
    message(FATAL_ERROR "exit status ${status}")
endif()
if(NOT output MATCHES "Totals: [0-9]+ passed, 0 failed")
    message(FATAL_ERROR "the test run ended before its totals")
endif()
