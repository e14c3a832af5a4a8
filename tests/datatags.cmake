# Lists the rows of a QtTest program as CTest runs them, "function:row", one a
# line, into OUTPUT: what the program itself prints for -datatags, so that the
# rows are written once, in the test; only those of FUNCTIONS when that names
# any. Run after each build of the program.
set(ENV{QT_QPA_PLATFORM} offscreen)
# Listing the rows is no test of the program's leaks (the sanitizer build runs this too).
set(ENV{ASAN_OPTIONS} "$ENV{ASAN_OPTIONS}:detect_leaks=0")
execute_process(COMMAND ${TEST_EXECUTABLE} -datatags RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TEST_EXECUTABLE} -datatags: exit status ${status}\n${errors}")
endif()
# Each line is "<test class> <function> <row>".
string(REGEX MATCHALL "[^\n]+" lines "${output}")
set(rows)
foreach(line IN LISTS lines)
    if(line MATCHES "^[A-Za-z0-9_]+ ([A-Za-z0-9_]+) (.+)$")
        set(function ${CMAKE_MATCH_1})
        set(row ${CMAKE_MATCH_2})
        list(FIND FUNCTIONS "${function}" named)
        if(FUNCTIONS AND named LESS 0)
            continue()
        endif()
        string(APPEND rows "${function}:${row}\n")
    endif()
endforeach()
if(rows STREQUAL "")
    message(FATAL_ERROR "${TEST_EXECUTABLE} -datatags lists no rows")
endif()
file(WRITE ${OUTPUT}.new "${rows}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
