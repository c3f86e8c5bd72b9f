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

# The web control server under load from wrk.
echo "== webhostd"
"$repo/bench/web_bench.sh" "$build"

# The whole program: a short lockstep run of cleanerd against the simulated robot, for the time
# from a sensor packet to the wheel command it brings about.
room=sim/rooms/r1_lshape.room
limit=60
sim_out=$(mktemp -d "${TMPDIR:-/tmp}/cleaner-bench-sim.XXXXXX")
trap 'rm -rf "$sim_out"' EXIT
echo "== whole program: $(basename "$room"), seed 1, $limit s simulated, lockstep"
if ! BUILD_DIR="$build" "$repo/scripts/run-sim.sh" --out "$sim_out" --room "$repo/$room" --seed 1 \
    --limit "$limit" --mode lockstep >"$sim_out/run-sim.log" 2>&1; then
    echo "bench: the simulated run failed:" >&2
    tail -n 20 "$sim_out/run-sim.log" >&2
    exit 1
fi
jq -r '
  def ms: if . == null then "-" else (. * 100 | round) / 100 | tostring + " ms" end;
  "wheel-command latency      p50 \(.latency_p50_ms | ms), p99 \(.latency_p99_ms | ms), max \(.latency_max_ms | ms)",
  "packets without a command  \(.missed_ticks) (\(.wheel_commands) wheel commands)"
' "$sim_out/summary.json"

# Cleaning outcomes by the simulator's ground truth: every starter room, both planners, three
# seeds, lockstep (BENCH_ROOMS, BENCH_SEEDS and BENCH_LIMIT narrow it; a full matrix takes long).
echo "== cleaning runs: ${BENCH_ROOMS:-r0 r1 r2 r3 r4 r5}, zigzag and sector, seeds ${BENCH_SEEDS:-1 2 3}, lockstep"
BUILD_DIR="$build" "$repo/bench/planner_runs.sh" --rooms "${BENCH_ROOMS:-r0 r1 r2 r3 r4 r5}" \
    --seeds "${BENCH_SEEDS:-1 2 3}" --limit "${BENCH_LIMIT:-auto}"

# The application's runs from the start key: key to first wheel command, area cleaned per minute.
echo "== application runs from the start key: ${BENCH_APP_ROOMS:-r0 r1 r3}, zigzag and sector, lockstep"
BUILD_DIR="$build" "$repo/bench/app_runs.sh" --rooms "${BENCH_APP_ROOMS:-r0 r1 r3}" --limit "${BENCH_LIMIT:-2400}"

echo "== docking from 20 seeded start poses"
"$repo/bench/docking_poses.sh" "$build"
