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
    log="$build/tests/fuzz/$target.log"
    # The fuzzer reports every new input; keep that in the log and show the
    # summary, or the end of the log when it found something.
    if ! "$binary" -max_total_time="$seconds" -max_len=10000 -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$build/tests/fuzz/$target-" "$scratch" "$here/corpus/$target" >"$log" 2>&1; then
        tail -n 60 "$log"
        exit 1
    fi
    grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$log"
done
