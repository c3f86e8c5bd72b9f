#!/bin/bash
# Builds and runs the benchmarks and prints their figures. Each benchmark runs in the test
# sandbox (fresh root and IPC prefix), so nothing it creates outlives it.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build}

"$repo/scripts/deps.sh"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)"

for bench in "$build"/bench/*_bench; do
    [ -x "$bench" ] || continue
    echo "== $(basename "$bench")"
    "$repo/tests/sandbox/sandbox.sh" "$bench" "$@"
done
