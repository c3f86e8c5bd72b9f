#!/bin/bash
# The table of bench/planner_runs.sh from run folders already made: per room and planner the
# median and worst of the share under the brush, time / T_lb (to the dock, or the whole run when
# it never docked), "clean" time / T_lb (the cleaning alone: to the end of the cleaning plan,
# without the way home and the docking), bumps, the time to dock, how many runs docked, falls and
# penetrations, the sensor-to-wheel-command latency p99, how the runs ended and the wall-clock
# speed-up over the robot's time.
#
#   bench/summarise_runs.sh DIR...
#
# Each DIR is the output folder of one run (scripts/run-sim.sh --out), named ROOM-PLANNER-SEED as
# planner_runs.sh names them; the runs of one ROOM-PLANNER make a row, the rows in the order of
# their first folder. A folder without summary.json (or none at all) is a run that wrote nothing
# ("no run"); a run that ended at the planner's plan complete shows the planner's condition, from
# "/Tester"'s log. Plain files are passed over, so that DIR/* may name the runs' logs
# (ROOM-PLANNER-SEED.log beside each folder) too.
set -euo pipefail

[ $# -gt 0 ] || { echo "usage: bench/summarise_runs.sh DIR..." >&2; exit 2; }
command -v jq >/dev/null || { echo "summarise_runs: jq is needed" >&2; exit 1; }
source "$(dirname "$0")/run_folders.sh"

declare -A group_runs
groups=()
for dir in "$@"; do
    if [ -e "$dir" ] && [ ! -d "$dir" ]; then continue; fi
    group=$(run_folder_group "$dir") || exit 2
    [ -n "${group_runs[$group]+set}" ] || groups+=("$group")
    group_runs[$group]+="$dir"$'\n'
done

# One line of figures per run.
run_figures() {
    local dir=$1 ended
    if [ ! -f "$dir/summary.json" ]; then
        echo '{"ended": "no run"}'
        return
    fi
    ended=$(grep -o 'plan complete, condition [0-9-]*' "$dir/root/usr/data/log/Tester.log" 2>/dev/null |
        head -n 1 | sed 's/plan complete, condition /plan complete /') || true
    jq -c --arg ended "$ended" '{brush: .coverage_brush, ratio: .time_ratio, clean: .plan_time_ratio, bumps: .bumps,
        dock: .docked_seconds, docked: .docked, falls: .falls, pen: .penetrations, p99: .latency_p99_ms,
        ended: (if .end_reason == "plan complete" and $ended != "" then $ended else .end_reason end),
        speedup: (if .wall_seconds > 0 then .sim_seconds / .wall_seconds else null end)}' "$dir/summary.json"
}

row() {
    printf '%-10s %-7s %-15s %-14s %-14s %-11s %-14s %-7s %-6s %-6s %-13s %-24s %s\n' "$@"
}
row room planner "brush med/worst" "T/T_lb m/w" "clean T/T_lb" "bumps m/w" "dock s m/w" docked falls pen "p99 ms m/w" ended "speed-up m/w"
for group in "${groups[@]}"; do
    IFS=$'\t' read -r room planner <<<"$group"
    while IFS= read -r dir; do
        if [ -n "$dir" ]; then run_figures "$dir"; fi
    done <<<"${group_runs[$group]}" |
    # Worst: the lowest share and speed-up, the highest time, bumps, latency, falls and penetrations.
    jq -rs --arg room "$room" --arg planner "$planner" '
        def med(f): [.[] | f | select(. != null)] | sort | if length == 0 then null else .[(length - 1) / 2 | floor] end;
        def pct: if . == null then "-" else (. * 1000 | round) / 10 | tostring end;
        def num: if . == null then "-" else (. * 100 | round) / 100 | tostring end;
        def whole: if . == null then "-" else round | tostring end;
        def lo(f): [.[] | f | select(. != null)] | min;
        def hi(f): [.[] | f | select(. != null)] | max;
        [$room, $planner, "\(med(.brush) | pct)/\(lo(.brush) | pct) %", "\(med(.ratio) | num)/\(hi(.ratio) | num)",
         "\(med(.clean) | num)/\(hi(.clean) | num)",
         "\(med(.bumps) | whole)/\(hi(.bumps) | whole)", "\(med(.dock) | whole)/\(hi(.dock) | whole)",
         "\([.[] | select(.docked == true)] | length)/\(length)", (hi(.falls) | whole), (hi(.pen) | whole),
         "\(med(.p99) | num)/\(hi(.p99) | num)",
         ([.[].ended] | group_by(.) | map("\(length)x \(.[0])") | join(", ")),
         "\(med(.speedup) | num)/\(lo(.speedup) | num)"] | @tsv
    ' | while IFS=$'\t' read -r -a cells; do row "${cells[@]}"; done
done
