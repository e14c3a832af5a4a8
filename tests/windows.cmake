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
qc_add_test(tst_filedialogs qc_windows)
qc_add_test(tst_link qc_serial qc_sim)
qc_add_test(tst_engineport qc_session qc_sim)
