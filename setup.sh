#!/usr/bin/env bash
# Installs what is missing, builds, and then starts the program ("run") or runs
# every test ("test"). Works on a fresh Debian 12 machine.
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake g++ make pkg-config qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-svg-dev
          qt6-charts-dev libqt6opengl6-dev libgl-dev)

tools/install-packages.sh "${packages[@]}"

cmake --preset default >/dev/null
cmake --build build -j"$(nproc)"

case "${1:-run}" in
run)
    exec ./build/app/quorvan-color
    ;;
test)
    ctest --test-dir build --output-on-failure -j"$(nproc)"
    ;;
*)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac
