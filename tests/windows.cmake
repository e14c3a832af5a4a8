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
qc_add_test(tst_linetimes qc_session qc_sim)
qc_add_test(tst_engineport qc_session qc_sim)
qc_add_test(tst_oneprogram qc_app Qt6::Network)

# Read back by Linux's own readers, which Wine starts for them.
if(CMAKE_CROSSCOMPILING_EMULATOR)
    qc_add_test(tst_workbook qc_files qc_sim)
    # The archive job on the simulated meter inside the program.
    qc_add_test(tst_archivejob qc_archive qc_sim)
    qc_reads_workbooks(tst_workbook tst_archivejob)
endif()
# The files' tests on a German Windows, where numbers are written with a decimal
# comma; Wine takes the locale from LC_ALL, whatever locales Linux has.
foreach(name tst_recordfile tst_formats tst_workbook tst_archivejob)
    if(TEST ${name})
        set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT "LC_ALL=de_DE.UTF-8")
    endif()
endforeach()

# The metafile's texts and the pictures take the chart's font, which Qt's
# offscreen platform on Windows cannot give (it has no fonts there): these tests
# run on Qt's Windows platform, drawn by Wine's null graphics driver (wine-run).
set(QC_TEST_ENV "QT_QPA_PLATFORM=windows" "QT_LOGGING_RULES=qt.qpa.*=false" "QT_FORCE_STDERR_LOGGING=1")
qc_add_test(tst_emf qc_windows qc_sim)
# The frame is Windows' own: under Wine, its user32's.
qc_add_test(tst_windowmanager qc_windows qc_sim)
# The designed layout with the fonts Windows has (under Wine, Wine's).
qc_add_test(tst_layout qc_windows)
if(CMAKE_CROSSCOMPILING_EMULATOR)
    qc_add_test(tst_pictures qc_windows qc_sim)
    # Its lines and pictures, and its files read back by Linux's readers.
    qc_add_test(tst_limits qc_windows qc_sim)
    qc_reads_workbooks(tst_limits)
    # The archive window's PDF report with its details, and its overlay; its other tests
    # stand on a pseudo-terminal or compare the system's reasons for a failure as Linux words them.
    qc_add_test_rows(tst_app_archivewindow LIBS qc_app qc_sim ROWS report reportOfANameWithAComma reportDetails
                     detailsAsOutsideText verdictColumn overlaysTheSelection)
    target_include_directories(tst_app_archivewindow PRIVATE ${PROJECT_SOURCE_DIR}/bench)
endif()
# Their windows share the Wine prefix's one desktop: side by side, one test's window
# takes the foreground from another's, whose context menus then did not open. One
# at a time.
foreach(name tst_emf tst_windowmanager tst_layout tst_pictures tst_limits tst_app_archivewindow.report
             tst_app_archivewindow.reportOfANameWithAComma tst_app_archivewindow.reportDetails
             tst_app_archivewindow.detailsAsOutsideText tst_app_archivewindow.verdictColumn
             tst_app_archivewindow.overlaysTheSelection)
    if(TEST ${name})
        set_property(TEST ${name} PROPERTY RESOURCE_LOCK wine_desktop)
    endif()
endforeach()

# What the installer puts beside the programs, checked against their import tables.
if(CMAKE_CROSSCOMPILING_EMULATOR)
    find_path(QC_WINE_DLLS kernel32.dll NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
              PATHS /usr/lib/x86_64-linux-gnu/wine/x86_64-windows /usr/lib/wine/x86_64-windows
                    /usr/lib64/wine/x86_64-windows)
    if(NOT QC_WINE_DLLS OR NOT CMAKE_OBJDUMP)
        message(FATAL_ERROR "The check of the installed DLLs needs Wine's own DLLs and objdump (Debian: wine64, "
                            "binutils-mingw-w64-x86-64)")
    endif()
    add_test(NAME windows_deployment
             COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DSTAGE=${CMAKE_CURRENT_BINARY_DIR}/deployment
                     -DOBJDUMP=${CMAKE_OBJDUMP} -DSYSTEM_DLLS=${QC_WINE_DLLS}
                     -P ${CMAKE_CURRENT_SOURCE_DIR}/windows-deployment.cmake)
endif()

# The program's Copy, checked by another Windows program that plays what it
# finds on the clipboard; in a Wine prefix of its own, whose clipboard no other
# test touches.
if(CMAKE_CROSSCOMPILING_EMULATOR)
    add_executable(emf_player win32/emf_player.cpp)
    target_link_libraries(emf_player PRIVATE user32 gdi32)
    set(QC_TEST_EMULATOR
        "-DTEST_EMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}$<SEMICOLON>--own-prefix")
    qc_add_test(tst_wincopy qc_windows qc_sim)
    target_compile_definitions(tst_wincopy PRIVATE QC_EMF_PLAYER="Z:$<TARGET_FILE:emf_player>")
    add_dependencies(tst_wincopy emf_player)
    set_tests_properties(tst_wincopy PROPERTIES ENVIRONMENT
                         "QT_QPA_PLATFORM=windows;QT_LOGGING_RULES=qt.qpa.*=false;QT_FORCE_STDERR_LOGGING=1"
                         LABELS "wine;pictures")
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
