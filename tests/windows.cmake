# The suite on Windows: the tests that need neither a pseudo-terminal nor
# another facility that only Linux has. Built on Linux, they run under Wine
# (the build's wine-run, in the build folder's own Wine prefix).
# QtTest writes to stdout only where Qt believes a console is there, which Wine's
# pipes are not: elsewhere it writes to the debugger.
set(QC_TEST_ENV "QT_QPA_PLATFORM=offscreen" "QT_LOGGING_RULES=qt.qpa.*=false" "QT_FORCE_STDERR_LOGGING=1")

qc_add_test(tst_directory qc_protocol)
qc_add_test(tst_record qc_protocol)
qc_add_test(tst_readingtext qc_protocol)
qc_add_test(tst_chart qc_chart)
qc_add_test(tst_recordfile qc_files qc_sim)
qc_add_test(tst_formats qc_files qc_sim)
qc_add_test(tst_steppedjob qc_jobs qc_files)
qc_add_test(tst_filedialogs qc_windows)
qc_add_test(tst_link qc_serial qc_sim)
qc_add_test(tst_engineport qc_session qc_sim)

# The metafile's texts take the chart's font, which Qt's offscreen platform on
# Windows cannot give (it has no fonts there): this test runs on Qt's Windows
# platform, which needs a display, Xvfb's.
find_program(QC_XVFB_RUN xvfb-run)
if(CMAKE_CROSSCOMPILING_EMULATOR AND QC_XVFB_RUN)
    set(QC_TEST_EMULATOR "-DTEST_EMULATOR=${QC_XVFB_RUN}$<SEMICOLON>-a$<SEMICOLON>${CMAKE_CROSSCOMPILING_EMULATOR}")
    qc_add_test(tst_emf qc_windows qc_sim)
    set_tests_properties(tst_emf PROPERTIES ENVIRONMENT
                         "QT_QPA_PLATFORM=windows;QT_LOGGING_RULES=qt.qpa.*=false;QT_FORCE_STDERR_LOGGING=1")
elseif(CMAKE_CROSSCOMPILING_EMULATOR)
    message(STATUS "tst_emf left out of the Windows suite: it needs xvfb-run (Debian: xvfb)")
endif()
