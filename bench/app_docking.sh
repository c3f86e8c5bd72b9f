#!/bin/bash
# The application's way home: runs of cleanerd with "/App" (scripts/run-sim.sh --app, lockstep)
# in the starter rooms with a dock, the robot started on the dock with its battery just above
# the dock level; the start key 5 s in starts the cleaning, the battery falls to the dock level,
# the application homes and docks. Per room and seed: whether the robot reached the charging
# contacts, and the time from the dock-level battery (the first display of level 3) to the
# contact; then the success rate.
#
#   bench/app_docking.sh [--rooms "r3 r5"] [--seeds "1 2 3"] [--limit SECONDS]
#
# BUILD_DIR as for scripts/run-sim.sh. The runs' folders go to a temporary folder, removed at
# the end.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
rooms="r3 r5" seeds="1 2 3" limit=1800
while [ $# -gt 0 ]; do
    case "$1" in
        --rooms) rooms=${2:?}; shift 2 ;;
        --seeds) seeds=${2:?}; shift 2 ;;
        --limit) limit=${2:?}; shift 2 ;;
        *) echo "app_docking: unknown option $1" >&2; exit 2 ;;
    esac
done
command -v jq >/dev/null || { echo "app_docking: jq is missing (scripts/deps.sh installs it)" >&2; exit 1; }

runs=$(mktemp -d "${TMPDIR:-/tmp}/cleaner-bench-docking.XXXXXX")
trap 'rm -rf "$runs"' EXIT
# Just above the dock level (35 %): a minute or so of cleaning before the robot turns home.
battery_start=36

printf '%-6s %-5s %-8s %-26s %s\n' room seed docked "dock level -> contact (s)" ended
total=0 docked=0
for room in $rooms; do
    file=$(ls "$repo"/sim/rooms/"$room"_*.room 2>/dev/null | head -n 1)
    [ -n "$file" ] || { echo "app_docking: no room $room in sim/rooms" >&2; exit 2; }
    grep -q '^dock ' "$file" || { echo "app_docking: $room has no dock" >&2; exit 2; }
    { cat "$file"; echo "robot battery_start=$battery_start"; } >"$runs/$room.room"
    for seed in $seeds; do
        out="$runs/$room-$seed"
        if ! BUILD_DIR="${BUILD_DIR:-$repo/build}" "$repo/scripts/run-sim.sh" --room "$runs/$room.room" --app \
            --seed "$seed" --limit "$limit" --mode lockstep --out "$out" >"$out.log" 2>&1 &&
            [ ! -f "$out/summary.json" ]; then
            echo "app_docking: the run of $room, seed $seed failed:" >&2
            tail -n 20 "$out.log" >&2
            exit 1
        fi
        # The first display of the dock level, then the first charging contact after it.
        low=$(jq -rs 'map(select(.name == "Dashboard" and .battery == 3)) | first | .t // empty' "$out/events.jsonl")
        contact=$(jq -rs --argjson low "${low:-1e9}" \
            'map(select(.kind == "DasEvent" and .code == "0xC2000000" and .bits != "0x00000000" and .t >= $low))
             | first | .t // empty' "$out/events.jsonl")
        total=$((total + 1))
        if [ -n "$low" ] && [ -n "$contact" ]; then
            docked=$((docked + 1))
            seconds=$(jq -n --argjson a "$low" --argjson b "$contact" '($b - $a) * 10 | round / 10')
            result=yes
        else
            seconds=- result=no
        fi
        printf '%-6s %-5s %-8s %-26s %s\n' "$room" "$seed" "$result" "$seconds" "$(jq -r .end_reason "$out/summary.json")"
    done
done
echo "docking success: $docked of $total runs"
