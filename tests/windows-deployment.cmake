cmake_minimum_required(VERSION 3.25)
# Keeps the DLLs that cmake/windows-install.cmake puts beside the programs true
# to what the programs need: installed into STAGE, the programs and the plugins,
# with every DLL they import in turn (their import tables, read by OBJDUMP),
# need no DLL that is neither installed nor Windows' own, and every DLL
# installed beside the programs is imported by one of them. Windows' own are
# the DLLs that Wine builds in (SYSTEM_DLLS), less those that Wine carries for
# programs which bring their own and that Windows does not have.
# Plugins are loaded by name, not imported: their list is not checked here.
# Run with -DBUILD=<build folder> -DSTAGE=<empty folder> -DOBJDUMP=... -DSYSTEM_DLLS=...
set(not_windows "^(msvc[pr][0-9].*|vcruntime.*|d3dcompiler_.*|d3dx.*|zlib1)\\.dll$")

file(REMOVE_RECURSE ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${STAGE}/install RESULT_VARIABLE failed
                OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(failed)
    message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()
set(bin ${STAGE}/install/bin)
file(GLOB programs ${bin}/*.exe)
file(GLOB plugins ${bin}/*/*.dll)
file(GLOB beside RELATIVE ${bin} ${bin}/*.dll)
if(NOT programs OR NOT plugins)
    message(FATAL_ERROR "no programs or no plugins installed into ${bin}")
endif()
# Windows finds a DLL whatever the case of its name; CMake looks for the name in
# lower case, which a folder of this system holds only in the case it was given.
set(lower ${STAGE}/lower)
file(MAKE_DIRECTORY ${lower})
foreach(name IN LISTS beside)
    string(TOLOWER ${name} lowered)
    file(CREATE_LINK ${bin}/${name} ${lower}/${lowered} SYMBOLIC)
endforeach()

set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND ${OBJDUMP})
# A plugin's imports resolve against the program's folder, where Windows has loaded them.
# What is not found there is Windows' own, or missing.
file(GET_RUNTIME_DEPENDENCIES EXECUTABLES ${programs} MODULES ${plugins} DIRECTORIES ${lower}
     PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
     RESOLVED_DEPENDENCIES_VAR resolved UNRESOLVED_DEPENDENCIES_VAR unresolved)

set(problems)
foreach(name IN LISTS unresolved)
    string(TOLOWER ${name} lowered)
    if(NOT EXISTS ${SYSTEM_DLLS}/${lowered} OR lowered MATCHES "${not_windows}")
        list(APPEND problems "${name} is imported but neither installed nor a DLL of Windows")
    endif()
endforeach()
# Found beside the program that imports it, or in the folder of lower-case names.
set(used)
foreach(path IN LISTS resolved)
    get_filename_component(name ${path} NAME)
    string(TOLOWER ${name} lowered)
    list(APPEND used ${lowered})
endforeach()
foreach(name IN LISTS beside)
    string(TOLOWER ${name} lowered)
    if(NOT lowered IN_LIST used)
        list(APPEND problems "${name} is installed but no program or plugin imports it")
    endif()
endforeach()
if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "The DLLs installed are not those the programs need:\n  ${text}")
endif()
list(LENGTH beside count)
message(STATUS "Each DLL imported is installed or is Windows' own; each of the ${count} installed is imported")
