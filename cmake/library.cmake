# The static library of the current folder. Its headers are reachable as
# "<folder>/<header>" only from targets that link it, so the build enforces
# the layering: each folder sees just the libraries it names. EXCLUDE names
# the folder's sources that belong to programs instead.
function(qc_add_library target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "EXCLUDE")
    set(folder ${CMAKE_CURRENT_SOURCE_DIR})
    get_filename_component(name ${folder} NAME)
    file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
    foreach(excluded IN LISTS arg_EXCLUDE)
        list(REMOVE_ITEM sources ${folder}/${excluded})
    endforeach()
    qt_add_library(${target} STATIC ${sources})
    set(include_root ${CMAKE_BINARY_DIR}/include/${target})
    file(GLOB headers RELATIVE ${folder} CONFIGURE_DEPENDS ${folder}/*.h)
    foreach(header IN LISTS headers)
        file(CONFIGURE OUTPUT ${include_root}/${name}/${header}
             CONTENT "#include \"${folder}/${header}\"\n")
    endforeach()
    target_include_directories(${target} PUBLIC ${include_root})
endfunction()
