#!/usr/bin/env bash
# Installs what is missing, builds, and then starts the program ("run") or runs
# every test ("test"). Works on a fresh Debian 12 machine.
set -euo pipefail
cd "$(dirname "$0")"

command=${1:-run}
if [[ $command != run && $command != test ]]; then
    echo "usage: $0 [run|test]" >&2
    exit 2
fi

# How many jobs the build and the tests run at once: QC_JOBS, or one per processor.
jobs=${QC_JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
    echo "$0: QC_JOBS must be a number of jobs, 1 or more, not '$jobs'" >&2
    exit 2
fi

# libxlsxwriter writes the workbooks; python3-openpyxl reads them back in the tests.
packages=(cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-svg-dev
          qt6-charts-dev libqt6opengl6-dev libgl-dev libxlsxwriter-dev python3-openpyxl
          fonts-dejavu-core) # the one face the tests draw with (tests/fonts)
# The tests read saved PDFs and the report back with poppler's pdftotext, pdfinfo and pdftoppm,
# and saved SVGs with xmllint and rsvg-convert.
packages+=(poppler-utils libxml2-utils librsvg2-bin)
# tst_windowmanager shows the windows under a window manager that frames them: an X server
# and openbox of its own, and xprop to read a title as the window manager has it.
packages+=(xvfb openbox x11-utils)
# tst_screenreader reads the windows over the accessibility bus as a screen reader does: a
# session bus of its own, AT-SPI's bus and registry, and xdotool to click.
packages+=(dbus at-spi2-core xdotool)

scripts/install-packages.sh "${packages[@]}"

# CI takes the "ci" preset: the same build with warnings as errors.
preset=${QC_PRESET:-default}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j"$jobs"

if [[ $command == run ]]; then
    exec ./build/app/quorvan-color
fi
ctest --preset "$preset" -j"$jobs"
