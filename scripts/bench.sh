#!/bin/bash
# Builds and runs the benchmarks and prints their figures. Each benchmark runs in the test
# sandbox (fresh root and IPC prefix), so nothing it creates outlives it.
#
#   scripts/bench.sh [--quick] [benchmark options...]
#
# --quick runs only a short subset of the whole cleaning runs (the small room and the room with
# the dock, two seeds); the options after it go to each Google benchmark program.
# BENCH_ROOMS, BENCH_SEEDS (seeds and ranges, "1-10" by default: the runs docked out of ten per
# room), BENCH_LIMIT and BENCH_JOBS narrow or widen the cleaning runs.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build}
quick=0
if [ "${1:-}" = --quick ]; then
    quick=1
    shift
fi

"$repo/scripts/deps.sh"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
if [ "$quick" = 1 ]; then
    cmake --build "$build" --target cleanerd_sim
else
    cmake --build "$build" -j "$(nproc)"
    # The benchmark programs and the larger voice of the speech back end's benchmark, not part of
    # the default build.
    cmake --build "$build" -j "$(nproc)" --target benches tts_voice_bench
fi

# Whole cleaning runs by the simulator's ground truth, in lockstep: every room of sim/rooms (one
# without a dock gets one for these runs), the zigzag and the sector-based planner, ten seeds;
# each run is the main job (the start key on the dock, cleaning, homing, docking and charging),
# so per room and planner: cleaned share of the reachable floor under the brush, time / T_lb,
# bumps, time to dock, runs docked, falls, penetrations, sensor-to-wheel-command latency p99 and
# the speed-up over the wall clock.
runs=(--whole --limit "${BENCH_LIMIT:-auto}" --jobs "${BENCH_JOBS:-4}")
if [ "$quick" = 1 ]; then
    runs+=(--rooms "${BENCH_ROOMS:-r9 r3}" --seeds "${BENCH_SEEDS:-1 2}")
else
    runs+=(--seeds "${BENCH_SEEDS:-1-10}")
    [ -z "${BENCH_ROOMS:-}" ] || runs+=(--rooms "$BENCH_ROOMS")
fi
echo "== whole cleaning runs from the dock, zigzag and sector, lockstep: ${runs[*]}"
BUILD_DIR="$build" "$repo/bench/planner_runs.sh" "${runs[@]}"
[ "$quick" = 0 ] || exit 0

for bench in "$build"/bench/*_bench; do
    [ -x "$bench" ] || continue
    echo "== $(basename "$bench")"
    "$repo/tests/sandbox/sandbox.sh" "$bench" "$@"
done

# The web control server under load from wrk.
echo "== webhostd"
"$repo/bench/web_bench.sh" "$build"

# The planner alone (started by the scenario driver, ending at plan complete), for its own figures.
echo "== the planners alone: ${BENCH_PLANNER_ROOMS:-r0 r1 r2 r3 r4 r5}, seeds 1 2 3, lockstep"
BUILD_DIR="$build" "$repo/bench/planner_runs.sh" --rooms "${BENCH_PLANNER_ROOMS:-r0 r1 r2 r3 r4 r5}" \
    --seeds "1 2 3" --limit "${BENCH_LIMIT:-auto}"

# The application's runs from the start key: key to first wheel command, area cleaned per minute.
echo "== application runs from the start key: ${BENCH_APP_ROOMS:-r0 r1 r3}, zigzag and sector, lockstep"
BUILD_DIR="$build" "$repo/bench/app_runs.sh" --rooms "${BENCH_APP_ROOMS:-r0 r1 r3}" --limit "${BENCH_LIMIT:-2400}"

echo "== the microphones' sound in a lockstep run"
"$repo/bench/sound_runs.sh" "$build"

# The voice chain in runs: blocks the record job loses in ten realtime minutes, voice codes that
# nothing asked for in other speech and cleaning noise, and the time from a keyword to its detection.
echo "== the keyword service's record job against the wall clock, realtime, standing and cleaning"
"$repo/bench/voice_blocks.sh" "$build" 570 standing || true
"$repo/bench/voice_blocks.sh" "$build" 600 cleaning || true
echo "== voice codes per hour of other speech and cleaning noise, each mode"
"$repo/bench/voice_false_codes.sh" "$build" 9 || true
echo "== keyword latency in a shop-mode run"
"$repo/bench/keyword_latency.sh" "$build" 2

echo "== docking from 20 seeded start poses"
"$repo/bench/docking_poses.sh" "$build"

echo "== the recogniser's data set"
BUILD_DIR="$build" "$repo/bench/vrdata_set.sh"

echo "== the speech detector on the data set"
BUILD_DIR="$build" "$repo/bench/speech_detector.sh"

echo "== text to WAV through tts_say over the prompt-text table"
BUILD_DIR="$build" "$repo/bench/tts_say_speed.sh"

echo "== the intelligibility proxy of the robot's prompts"
BUILD_DIR="$build" "$repo/bench/tts_intelligibility.sh"
