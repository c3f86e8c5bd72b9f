#!/bin/bash
# Cleaning runs of every starter room with both planners over three seeds, in lockstep, and
# their figures from the simulator's ground truth: per room and planner the median and worst of
# the share under the brush, time / T_lb, bumps, the time to dock, falls and penetrations, the
# sensor-to-wheel-command latency p99, how many runs docked, how the runs ended and the
# wall-clock speed-up over the robot's time.
#
#   bench/planner_runs.sh [--rooms "r0 r3"] [--planners "zigzag sector"] [--seeds "1 2 3" | "1-10"]
#                         [--limit SECONDS|auto] [--jobs N] [--keep DIR] [--whole]
#
# The planner alone by default (the scenario driver starts it, the run ends at plan complete);
# --whole runs the whole job instead: the start key on the dock, cleaning, homing, docking and
# charging. A room without a dock gets one for its whole runs, in the middle of its bottom wall
# facing into the room (the table marks it "+dock"); the planner-alone runs keep the room as it is.
# --seeds takes seeds and ranges of them ("1-10" is ten runs per room and planner).
# BUILD_DIR as for scripts/run-sim.sh. Every room of sim/rooms by default; the limit is
# run-sim.sh's "auto" (ten times the room's lower bound) unless given. Up to --jobs runs (default
# 4) go at once: a lockstep run gives the same figures whatever the load, only its speed-up
# changes. The runs' folders (ROOM-PLANNER-SEED) go to a temporary folder, removed at the end
# unless --keep names one; bench/summarise_runs.sh prints their table again.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
rooms=$(cd "$repo/sim/rooms" && ls ./*.room | sed 's|^\./||; s|_.*||' | tr '\n' ' ')
planners="zigzag sector" seeds="1 2 3" limit=auto jobs=4 keep="" drive=--no-app

# "1 2 5-8" -> "1 2 5 6 7 8"; anything else is refused.
seed_list() {
    local word list=""
    for word in $1; do
        if [[ $word =~ ^[0-9]+$ ]]; then
            list+=" $word"
        elif [[ $word =~ ^([0-9]+)-([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -le "${BASH_REMATCH[2]}" ]; then
            list+=" $(seq -s ' ' "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}")"
        else
            echo "planner_runs: --seeds takes whole numbers and ranges such as 1-10, not \"$word\"" >&2
            exit 2
        fi
    done
    [ -n "$list" ] || { echo "planner_runs: --seeds names no seed" >&2; exit 2; }
    echo "${list# }"
}
while [ $# -gt 0 ]; do
    case "$1" in
        --rooms) rooms=${2:?}; shift 2 ;;
        --planners) planners=${2:?}; shift 2 ;;
        --seeds) seeds=$(seed_list "${2:?}") || exit 2; shift 2 ;;
        --limit) limit=${2:?}; shift 2 ;;
        --jobs) jobs=${2:?}; shift 2 ;;
        --keep) keep=${2:?}; shift 2 ;;
        --whole) drive=--app; shift ;;
        *) echo "planner_runs: unknown option $1" >&2; exit 2 ;;
    esac
done

if [ -n "$keep" ]; then
    mkdir -p "$keep"
    runs=$keep
else
    runs=$(mktemp -d "${TMPDIR:-/tmp}/cleaner-bench-runs.XXXXXX")
    trap 'rm -rf "$runs"' EXIT
fi

# Build once, then run the simulator program as it is in every run; a program given in
# CLEANER_SIM_PROGRAM (a frozen copy) is run as it is, and no build folder is touched.
if [ -z "${CLEANER_SIM_PROGRAM:-}" ]; then
    build=${BUILD_DIR:-$repo/build}
    cmake --build "$build" --target cleanerd_sim >/dev/null
    export CLEANER_SIM_PROGRAM=$build/cleanerd_sim
fi

# The room a run uses: the starter room, or for a whole run of a room without a dock a copy of it
# with one against the middle of its bottom wall (x = half the width, 120 mm out, facing +y).
room_files="$runs/rooms"
mkdir -p "$room_files"
declare -A room_file room_label
for room in $rooms; do
    file=$(ls "$repo/sim/rooms/$room"_*.room "$repo/sim/rooms/$room.room" 2>/dev/null | head -n 1) ||
        true
    [ -n "$file" ] || { echo "planner_runs: no room \"$room\" in sim/rooms" >&2; exit 2; }
    room_file[$room]=$file
    room_label[$room]=$room
    if [ "$drive" = --app ] && ! grep -Eq '^[[:space:]]*dock[[:space:]]' "$file"; then
        width=$(awk '$1 == "size" { print $2; exit }' "$file")
        [[ $width =~ ^[0-9]+$ ]] || { echo "planner_runs: $file has no size line" >&2; exit 2; }
        room_file[$room]="$room_files/$(basename "$file")"
        { cat "$file"; echo "dock $((width / 2)) 120 90"; } >"${room_file[$room]}"
        room_label[$room]="$room+dock"
    fi
done

# A whole run serves the phone link's fixed ports, and run-sim refuses to start while another
# holds them: whole runs side by side each get a network namespace of their own where the
# machine allows it.
netns=()
if [ "$drive" != --no-app ] && [ "$jobs" -gt 1 ] && unshare --net true 2>/dev/null; then
    netns=("$repo/tests/link/netns.sh")
fi

one_run() {
    local room=$1 planner=$2 seed=$3
    local out="$runs/${room_label[$room]}-$planner-$seed"
    rm -rf "$out"
    "${netns[@]}" "$repo/scripts/run-sim.sh" --out "$out" --room "${room_file[$room]}" --seed "$seed" --limit "$limit" \
        --lockstep --mode "$planner" "$drive" >"$out.log" 2>&1 || true
}
for room in $rooms; do
    for planner in $planners; do
        for seed in $seeds; do
            while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
                wait -n || true
            done
            one_run "$room" "$planner" "$seed" &
        done
    done
done
wait

run_dirs=()
for room in $rooms; do
    for planner in $planners; do
        for seed in $seeds; do
            run_dirs+=("$runs/${room_label[$room]}-$planner-$seed")
        done
    done
done
"$repo/bench/summarise_runs.sh" "${run_dirs[@]}"
