#!/bin/bash
# Where a run's time goes: splits the time that summary.json's time ratio counts (to the dock, or
# the whole run when it never docked) into what the robot was doing, per room and planner.
#
#   bench/time_budget.sh [--runs] DIR...
#
# Each DIR is a kept run folder (scripts/run-sim.sh --out) named ROOM-PLANNER-SEED. It reads the
# per-packet wheel commands of trace.csv and, from events.jsonl, the motions "/Motion" publishes
# on "MotionState", the application's states (its dashboard commands) and the planner's plan
# complete. A packet counts as
#   start     before the application's working state (the start key, the voice prompt);
#   lane      line following on its lane, once it drives straight after its turn;
#   detour    line following around an obstacle on the lane (the wall follower inside the lane);
#   lane end  line following before its lane (standing, turning onto the line, driving to it)
#             and after a wall across the line (creeping, the turn, following that wall to the
#             margin), with the stops between two lanes;
#   wall      wall following;
#   escape    the emergency motions: bumping, cliff, wheel drop, door sill, motor error;
#   travel    moves to a point and absolute turns (path following, the planners' own moves);
#   other     the other motions (back moves, relative turns and moves, arcs, velocity);
#   waiting   no motion or a stop while working;
#   homing, docking   the application homing, before and after the planner's home is reached;
#   app other the application's other states after working (paused, error, recovery).
# Runs without a working state (the planner alone) count as working from their first packet.
# --runs prints each run's seconds as well. Per room and planner the table gives each part's
# share of the time, its multiple of T_lb (the mean over the runs) and its seconds per run; then
# for the lane ends, escapes and travels their number per run, mean length and what the wheels
# did in them: standing, turning (|v| <= 40 mm/s while turning), creeping (v <= 40 straight),
# backing, driving.
set -euo pipefail

source "$(dirname "$0")/run_folders.sh"

per_run=0
if [ "${1:-}" = "--runs" ]; then
    per_run=1
    shift
fi
[ $# -gt 0 ] || { echo "usage: bench/time_budget.sh [--runs] DIR..." >&2; exit 2; }
command -v jq >/dev/null || { echo "time_budget: jq is needed" >&2; exit 1; }

# Events in packet order: "TICK<tab>M<tab>PAYLOAD" for a motion state, "TICK<tab>A<tab>STATE"
# for the application's state, "TICK<tab>P<tab>CONDITION" for a plan complete.
run_events() {
    grep -E '"0x208"|"Dashboard"|plan complete, condition' "$1/events.jsonl" | jq -r '
        if .kind == "publication" and .id == "0x208" then "\(.tick)\tM\t\(.payload)"
        elif .kind == "command" and .name == "Dashboard" then "\(.tick)\tA\t\(.state)"
        elif .kind == "note" and (.text | startswith("plan complete, condition ")) then
            "\(.tick)\tP\t\(.text | ltrimstr("plan complete, condition "))"
        else empty end' || true
}

# One line per run: room, planner, seed, counted seconds, T_lb, the seconds of each part, then
# for the lane ends, escapes and travels their number and their seconds standing, turning,
# creeping, backing and driving.
run_line() {
    local dir=$1 room=$2 planner=$3 limit tlb
    if [ ! -f "$dir/summary.json" ] || [ ! -f "$dir/trace.csv" ] || [ ! -f "$dir/events.jsonl" ]; then
        echo "time_budget: $dir has no summary.json, trace.csv or events.jsonl: left out" >&2
        return
    fi
    limit=$(jq -r 'if .docked == true then .docked_seconds else .sim_seconds end' "$dir/summary.json")
    tlb=$(jq -r '.t_lb_seconds // 0' "$dir/summary.json")
    awk -F, -v events=<(run_events "$dir") -v limit="$limit" -v tlb="$tlb" -v room="$room" \
        -v planner="$planner" -v seed="${dir##*-}" -f "$(dirname "$0")/time_budget.awk" "$dir/trace.csv"
}

lines=$(for dir in "$@"; do
    group=$(run_folder_group "$dir") || exit 2
    IFS=$'\t' read -r room planner <<<"$group"
    run_line "${dir%/}" "$room" "$planner"
done)
[ -n "$lines" ] || { echo "time_budget: no run to read" >&2; exit 1; }

awk -F'\t' -v per_run="$per_run" '
BEGIN {
    split("start lane detour lane_end wall escape travel other waiting homing docking app_other", names, " ")
    parts = length(names)
    split("start,lane,detour,lane end,wall,escape,travel,other,waiting,homing,docking,app other", labels, ",")
    # The parts counted in episodes, with their part numbers.
    split("lane ends,escapes,travels", episode_labels, ",")
    split("4 6 7", episode_parts, " ")
    split("standing turning creeping backing driving", kinds, " ")
}
{
    group = $1 " " $2
    if (!(group in runs)) { order[++groups] = group }
    runs[group]++
    total[group] += $4
    if ($5 > 0) { ratio[group] += $4 / $5 }
    for (i = 1; i <= parts; i++) {
        secs[group, i] += $(5 + i)
        if ($5 > 0) { mult[group, i] += $(5 + i) / $5 }
    }
    for (e = 1; e <= 3; e++) {
        base = 5 + parts + (e - 1) * 6
        count[group, e] += $(base + 1)
        for (k = 1; k <= 5; k++) { made[group, e, k] += $(base + 1 + k) }
    }
    if (per_run) {
        printf "%s %s seed %s: %.1f s", $1, $2, $3, $4
        for (i = 1; i <= parts; i++) { if ($(5 + i) > 0) printf ", %s %.1f", labels[i], $(5 + i) }
        printf ";"
        for (e = 1; e <= 3; e++) { printf "%s %d %s", (e > 1 ? "," : ""), $(5 + parts + (e - 1) * 6 + 1), episode_labels[e] }
        printf "\n"
    }
}
END {
    for (g = 1; g <= groups; g++) {
        group = order[g]
        n = runs[group]
        printf "\n%s: %d run%s, %.1f s a run, T/T_lb %.2f\n", group, n, n == 1 ? "" : "s", total[group] / n, ratio[group] / n
        printf "  %-10s %7s %7s %8s\n", "part", "share", "x T_lb", "s/run"
        for (i = 1; i <= parts; i++) {
            if (secs[group, i] == 0) continue
            printf "  %-10s %6.1f%% %7.2f %8.1f\n", labels[i], 100 * secs[group, i] / total[group], mult[group, i] / n, secs[group, i] / n
        }
        for (e = 1; e <= 3; e++) {
            episodes = count[group, e]
            if (episodes == 0) continue
            printf "  %s: %.1f a run, %.2f s each (", episode_labels[e], episodes / n, secs[group, episode_parts[e]] / episodes
            for (k = 1; k <= 5; k++) printf "%s%s %.2f", (k > 1 ? ", " : ""), kinds[k], made[group, e, k] / episodes
            printf ")\n"
        }
    }
}' <<<"$lines"
