# Windows programs built on Linux run under Wine: the tests through CTest's
# emulator, with the kit's Qt DLLs and the compiler's runtime on their PATH, in
# a Wine prefix of the build folder's own. Wine's mount manager is off there,
# so that it gives none of this machine's serial devices a COM number.
find_program(QC_WINE64 wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
find_program(QC_WINESERVER wineserver PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
if(NOT QC_WINE64 OR NOT QC_WINESERVER)
    message(FATAL_ERROR "The Windows build runs its tests under Wine: install wine64 (Debian: wine64)")
endif()
set(QC_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine/prefix)
set(path "Z:${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}")
foreach(dll IN LISTS QC_RUNTIME_DLLS)
    get_filename_component(folder ${dll} DIRECTORY)
    string(APPEND path ";Z:${folder}")
endforeach()
set(QC_WINE_PATH "${path}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/wine-run @ONLY CONTENT [[#!/bin/sh
# Runs a Windows program of this build under Wine (written by cmake/wine.cmake).
#
#   wine-run [--own-prefix] [--host PROGRAM] program.exe [arguments]
#
# The first run makes the build's Wine prefix; runs side by side wait for it.
# The Wine server and the prefix's services outlive the program: they are
# started here with none of the caller's pipes, which they would hold open.
# Wine's graphics driver there is its null driver, which draws into memory with
# no display: a window on Qt's Windows platform is shown, painted and framed by
# Wine's own user32 and GDI, with Wine's fonts, on any machine.
# With --own-prefix the program runs in a copy of that prefix of its own, with
# no COM port and a clipboard of its own, removed afterwards (hard links, but
# for the registry, which the server rewrites in place). With --host, PROGRAM,
# a program of this machine, starts Wine's loader with the program and its
# arguments (the meter tests' meterhost).
own=
host=
while :; do
    case "$1" in
    --own-prefix) own=1; shift ;;
    --host) host="$2"; shift 2 ;;
    *) break ;;
    esac
done
export WINEPREFIX='@QC_WINE_PREFIX@' WINEPATH='@QC_WINE_PATH@' WINEDEBUG=-all WINEDLLOVERRIDES=mountmgr.sys=d
mkdir -p "$(dirname "$WINEPREFIX")"
(
    flock 9
    if ! '@QC_WINESERVER@' -k0 2>/dev/null; then
        if [ ! -f "$WINEPREFIX/quorvan-color-prefix" ]; then
            rm -rf "$WINEPREFIX"
            DISPLAY= '@QC_WINE64@' wineboot -i </dev/null >/dev/null 2>&1 9>&-
            DISPLAY= '@QC_WINE64@' reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f \
                </dev/null >/dev/null 2>&1 9>&-
            '@QC_WINESERVER@' -w 9>&-
            [ -f "$WINEPREFIX/system.reg" ] && touch "$WINEPREFIX/quorvan-color-prefix"
        fi
        '@QC_WINESERVER@' -p30 </dev/null >/dev/null 2>&1 9>&-
        DISPLAY= '@QC_WINE64@' wineboot </dev/null >/dev/null 2>&1 9>&-
    fi
) 9>"$WINEPREFIX.lock"
[ -f "$WINEPREFIX/quorvan-color-prefix" ] || { echo "wine-run: wineboot made no Wine prefix at $WINEPREFIX" >&2; exit 1; }
# Wine keeps the host's QT_ variables from Windows programs and passes WINEQT_X
# on as QT_X: the tests' own settings (QT_QPA_PLATFORM, ...) go that way.
for variable in $(env | sed -n 's/^\(QT_[A-Za-z0-9_]*\)=.*/\1/p'); do
    eval "export WINE$variable=\"\$$variable\""
done
[ -n "$own" ] || exec ${host:+"$host"} '@QC_WINE64@' "$@"
shared="$WINEPREFIX"
WINEPREFIX=$(mktemp -d "$shared-XXXXXX") || exit 1
trap '"@QC_WINESERVER@" -k 2>/dev/null; rm -rf "$WINEPREFIX"' EXIT
# Other tests make and remove their temporary files in the shared prefix meanwhile:
# a file that is gone by the time it is linked is none of this program's.
if ! cp -al "$shared/." "$WINEPREFIX" 2>"$WINEPREFIX.copy"; then
    grep -v 'No such file or directory' "$WINEPREFIX.copy" >&2 && { rm -f "$WINEPREFIX.copy"; exit 1; }
fi
rm -f "$WINEPREFIX.copy"
for hive in system.reg user.reg userdef.reg; do
    cp "$WINEPREFIX/$hive" "$WINEPREFIX/$hive.own" && mv -f "$WINEPREFIX/$hive.own" "$WINEPREFIX/$hive" || exit 1
done
rm -f "$WINEPREFIX"/dosdevices/com*
# The prefix's desktop and services on the program's display, if it has one.
'@QC_WINESERVER@' -p30 </dev/null >/dev/null 2>&1
'@QC_WINE64@' wineboot </dev/null >/dev/null 2>&1
${host:+"$host"} '@QC_WINE64@' "$@"
]])
file(CHMOD ${CMAKE_BINARY_DIR}/wine-run PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
     WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
