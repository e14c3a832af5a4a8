#!/usr/bin/env bash
# Installs what is missing, builds, and then starts the program ("run") or runs
# every test ("test"). Works on a fresh Debian 12 machine.
set -euo pipefail
cd "$(dirname "$0")"

# libxlsxwriter writes the workbooks; python3-openpyxl reads them back in the tests.
packages=(cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-svg-dev
          qt6-charts-dev libqt6opengl6-dev libgl-dev libxlsxwriter-dev python3-openpyxl
          fonts-dejavu-core) # the one face the tests draw with (tests/fonts)
# The tests read saved PDFs and the report back with poppler's pdftotext, pdfinfo and pdftoppm,
# and saved SVGs with xmllint and rsvg-convert.
packages+=(poppler-utils libxml2-utils librsvg2-bin)

scripts/install-packages.sh "${packages[@]}"

# CI takes the "ci" preset: the same build with warnings as errors.
preset=${QC_PRESET:-default}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j"$(nproc)"

case "${1:-run}" in
run)
    exec ./build/app/quorvan-color
    ;;
test)
    ctest --preset "$preset" -j"$(nproc)"
    ;;
*)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac
