# The suite on Windows: the tests that need neither a pseudo-terminal nor
# another facility that only Linux has. Built on Linux, they run under Wine
# (the build's wine-run, in the build folder's own Wine prefix).
# QtTest writes to stdout only where Qt believes a console is there, which Wine's
# pipes are not: elsewhere it writes to the debugger.
set(QC_TEST_ENV "QT_QPA_PLATFORM=offscreen" "QT_LOGGING_RULES=qt.qpa.*=false" "QT_FORCE_STDERR_LOGGING=1")

qc_add_test(tst_directory qc_protocol)
qc_add_test(tst_record qc_protocol)
qc_add_test(tst_chart qc_chart)
qc_add_test(tst_recordfile qc_files qc_sim)
qc_add_test(tst_formats qc_files qc_sim)
qc_add_test(tst_steppedjob qc_jobs qc_files)
qc_add_test(tst_filedialogs qc_windows)
qc_add_test(tst_link qc_serial qc_sim)
qc_add_test(tst_engineport qc_session qc_sim)

# The metafile's texts take the chart's font, which Qt's offscreen platform on
# Windows cannot give (it has no fonts there), and the clipboard is the Win32
# one only on Qt's Windows platform: these tests run there, on Xvfb's display.
find_program(QC_XVFB_RUN xvfb-run)
if(CMAKE_CROSSCOMPILING_EMULATOR AND QC_XVFB_RUN)
    set(QC_TEST_EMULATOR "-DTEST_EMULATOR=${QC_XVFB_RUN}$<SEMICOLON>-a$<SEMICOLON>${CMAKE_CROSSCOMPILING_EMULATOR}")
    qc_add_test(tst_emf qc_windows qc_sim)
    set_tests_properties(tst_emf PROPERTIES ENVIRONMENT
                         "QT_QPA_PLATFORM=windows;QT_LOGGING_RULES=qt.qpa.*=false;QT_FORCE_STDERR_LOGGING=1")

    # The program's Copy, checked by another Windows program that plays what it
    # finds on the clipboard; in a Wine prefix of its own, whose clipboard no
    # other test touches.
    add_executable(emf_player win32/emf_player.cpp)
    target_link_libraries(emf_player PRIVATE user32 gdi32)
    set(QC_TEST_EMULATOR
        "-DTEST_EMULATOR=${QC_XVFB_RUN}$<SEMICOLON>-a$<SEMICOLON>${CMAKE_CROSSCOMPILING_EMULATOR}$<SEMICOLON>--own-prefix")
    qc_add_test(tst_wincopy qc_windows qc_sim)
    target_compile_definitions(tst_wincopy PRIVATE QC_EMF_PLAYER="Z:$<TARGET_FILE:emf_player>")
    add_dependencies(tst_wincopy emf_player)
    set_tests_properties(tst_wincopy PROPERTIES ENVIRONMENT
                         "QT_QPA_PLATFORM=windows;QT_LOGGING_RULES=qt.qpa.*=false;QT_FORCE_STDERR_LOGGING=1"
                         LABELS "wine;pictures")
elseif(CMAKE_CROSSCOMPILING_EMULATOR)
    message(STATUS "tst_emf and tst_wincopy left out of the Windows suite: they need xvfb-run (Debian: xvfb)")
endif()

# The tests that talk to a meter: Windows has no pseudo-terminal, so each runs
# under tests/host/meterhost, a program of this machine built here with its own
# compiler and Qt, which serves the simulated meters on pseudo-terminals that
# Wine names COMn; each row in a Wine prefix of its own, so that no other test's
# COM ports are there. They wait in real time, as tst_instep does on Linux.
if(CMAKE_CROSSCOMPILING_EMULATOR AND CMAKE_HOST_UNIX)
    include(ExternalProject)
    set(host_bin ${CMAKE_CURRENT_BINARY_DIR}/host)
    ExternalProject_Add(host_programs
        SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/host
        BINARY_DIR ${host_bin}
        CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
        BUILD_ALWAYS ON
        INSTALL_COMMAND ""
        USES_TERMINAL_BUILD OFF)
    set(QC_TEST_EMULATOR
        "-DTEST_EMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}$<SEMICOLON>--own-prefix$<SEMICOLON>--host$<SEMICOLON>${host_bin}/meterhost")
    set(winmeter_rows "search:meter on COM1" "search:meter on COM126, every port before it missing"
        "search:a silent port on COM3 before the meter on COM57" "modeSwitch:SAT: 15000 ms, then 300 ms"
        "modeSwitch:TV: 2 x 5000 ms, then 300 ms" "unplugged:SAT" "unplugged:TV")
    foreach(mode SAT TV)
        set(faults "healthy" "0.5 s late, every attempt" "1.5 s late, once" "partial late answer of 1500 bytes"
            "one answer behind")
        if(mode STREQUAL "SAT")
            list(APPEND faults "bursts every 2.9 s" "continuous babble")
        endif()
        foreach(fault IN LISTS faults)
            list(APPEND winmeter_rows "reads:${mode}, ${fault}")
        endforeach()
    endforeach()
    qc_add_test_rows(tst_winmeter LIBS qc_session qc_sim ROWS ${winmeter_rows} LABELS realtime wine)
    add_dependencies(tst_winmeter host_programs)
endif()
