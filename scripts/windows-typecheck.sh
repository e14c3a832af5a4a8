#!/usr/bin/env bash
# Compiles every source of the program for Windows, without linking, against
# this machine's Qt headers: Q_OS_WIN is then defined, so the Windows branches
# and the Win32 core are checked on every run although no Windows Qt kit is here.
# Usage: scripts/windows-typecheck.sh [compiler]   (x86_64-w64-mingw32-g++-posix)
set -euo pipefail
cd "$(dirname "$0")/.."

cxx=${1:-x86_64-w64-mingw32-g++-posix}
headers=$(mktemp -d)
trap 'rm -rf "$headers"' EXIT
# Only the Qt modules that the Windows build links are within reach, Qt Serial
# Port not among them: there the Win32 core is the port.
qt=$(qmake6 -query QT_INSTALL_HEADERS)
mkdir "$headers/qt"
# Qt's headers as system headers: their export attributes warn under mingw.
flags=(-std=c++20 -fsyntax-only -Wall -Wextra -Werror -I. -isystem "$headers/qt")
for module in QtCore QtGui QtWidgets QtSvg; do
    ln -s "$qt/$module" "$headers/qt/"
    flags+=(-isystem "$headers/qt/$module")
done
flags+=(-DQT_CORE_LIB -DQT_GUI_LIB -DQT_WIDGETS_LIB -DQT_SVG_LIB -DUNICODE -D_UNICODE)
# The definitions that the build gives the program's own sources.
version=$(sed -n 's/^project(QuorvanColor VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
flags+=("-DQC_VERSION=\"$version\"")
# libxlsxwriter's headers are plain C, the same for Windows: only they are taken
# from this machine's include folder, so that no other Linux header stands in
# for one of Windows.
mkdir "$headers/xlsxwriter"
includedir=$(pkg-config --variable=includedir xlsxwriter)
ln -s "$includedir/xlsxwriter.h" "$includedir/xlsxwriter" "$headers/xlsxwriter/"
flags+=(-isystem "$headers/xlsxwriter")

# The sources that the Windows build compiles: the QSerialPort port is Linux's alone.
mapfile -d '' sources < <(git ls-files -z 'app/*.cpp' 'archive/*.cpp' 'chart/*.cpp' 'files/*.cpp' 'protocol/*.cpp' \
    'serial/*.cpp' 'session/*.cpp' 'windows/*.cpp' 'win32/*.cpp' ':!serial/qtserialport.cpp')
export cxx
failed=0
printf '%s\0' "${sources[@]}" | xargs -0 -P "$(nproc)" -I{} sh -c '"$cxx" "$@" {} || { echo "not for Windows: {}" >&2; exit 1; }' \
    sh "${flags[@]}" || failed=1
echo "Windows type-check: ${#sources[@]} sources, $([ $failed = 0 ] && echo all good || echo FAILED)"
exit $failed
