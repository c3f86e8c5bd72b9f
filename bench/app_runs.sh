#!/bin/bash
# The application's cleaning runs: the start key pressed 5 s into a run of cleanerd with "/App"
# (scripts/run-sim.sh --app), in lockstep, and per starter room and planner the time from the
# key press to the first wheel command of the run, and the area cleaned per minute from the key
# press to the end of the cleaning (the start of homing, or the run's limit).
#
#   bench/app_runs.sh [--rooms "r0 r1"] [--planners "zigzag sector"] [--seed N] [--limit SECONDS]
#
# BUILD_DIR as for scripts/run-sim.sh. The runs' folders go to a temporary folder, removed at
# the end.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
rooms="r0 r1 r3" planners="zigzag sector" seed=1 limit=2400
while [ $# -gt 0 ]; do
    case "$1" in
        --rooms) rooms=${2:?}; shift 2 ;;
        --planners) planners=${2:?}; shift 2 ;;
        --seed) seed=${2:?}; shift 2 ;;
        --limit) limit=${2:?}; shift 2 ;;
        *) echo "app_runs: unknown option $1" >&2; exit 2 ;;
    esac
done
command -v jq >/dev/null || { echo "app_runs: jq is missing (scripts/deps.sh installs it)" >&2; exit 1; }

runs=$(mktemp -d "${TMPDIR:-/tmp}/cleaner-bench-app.XXXXXX")
trap 'rm -rf "$runs"' EXIT
# The start key's time in the room (scripts/run-sim.sh --app).
key=5

printf '%-10s %-7s %-22s %-14s %-12s %-12s %s\n' room planner "key -> first wheel" "cleaning (s)" "cleaned m2" "m2 / minute" ended
for room in $rooms; do
    for planner in $planners; do
        out="$runs/$room-$planner"
        # A run may end early once the cleaning is over (the application does not follow the homing
        # yet); its figures stand as long as it wrote them.
        if ! BUILD_DIR="${BUILD_DIR:-$repo/build}" "$repo/scripts/run-sim.sh" "$room" --app --planner "$planner" \
            --seed "$seed" --limit "$limit" --lockstep --out "$out" >"$runs/$room-$planner.log" 2>&1 &&
            [ ! -f "$out/summary.json" ]; then
            echo "app_runs: the run of $room with $planner failed:" >&2
            tail -n 20 "$runs/$room-$planner.log" >&2
            exit 1
        fi
        # The first wheel command that moves the robot after the key, and the start of homing.
        first=$(jq -rs --argjson key "$key" \
            'map(select(.name == "WheelVelocity" and .t >= $key and (.v != 0 or .w != 0))) | first | .t // empty' \
            "$out/events.jsonl")
        homing=$(jq -rs --argjson key "$key" \
            'map(select(.name == "Dashboard" and .t >= $key and .state == 4)) | first | .t // empty' \
            "$out/events.jsonl")
        jq -r --arg room "$room" --arg planner "$planner" --arg first "${first:-}" --arg homing "${homing:-}" \
            --argjson key "$key" '
            (if $homing == "" then .sim_seconds else ($homing | tonumber) end) as $stop
            | (.coverage_brush * .reachable_m2) as $area
            | [$room, $planner,
               (if $first == "" then "-" else ((($first | tonumber) - $key) * 100 | round / 100 | tostring + " s") end),
               (($stop - $key) | round | tostring),
               ($area * 100 | round / 100 | tostring),
               (if $stop > $key then ($area / (($stop - $key) / 60) * 100 | round / 100 | tostring) else "-" end),
               (if $homing == "" then .end_reason else "homing" end)]
            | @tsv' "$out/summary.json" |
            awk -F'\t' '{ printf "%-10s %-7s %-22s %-14s %-12s %-12s %s\n", $1, $2, $3, $4, $5, $6, $7 }'
    done
done
