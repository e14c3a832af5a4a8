#!/usr/bin/env bash
# Runs every decoder fuzz target for a bounded time, starting from its seed
# corpus; new inputs go to a scratch directory in the build tree, never into
# the committed corpus. Usage: run.sh [build directory] [seconds per target]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build-fuzz}" && pwd)"
seconds="${2:-60}"

for target in fuzz_directory fuzz_satrecord fuzz_tvrecord; do
    binary="$build/tests/fuzz/$target"
    scratch="$build/tests/fuzz/scratch/$target"
    mkdir -p "$scratch"
    echo "== $target for ${seconds} s"
    "$binary" -max_total_time="$seconds" -max_len=10000 -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$build/tests/fuzz/$target-" "$scratch" "$here/corpus/$target"
done
