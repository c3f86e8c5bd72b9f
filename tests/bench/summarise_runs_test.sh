#!/bin/bash
# bench/summarise_runs.sh on three kept run folders, a missing one and a run's log beside its
# folder (passed over, not a run): per room and planner the
# lower median and the worst of each figure (a run without a plan complete has no cleaning time),
# the docked count over all runs, how the runs ended (a plan complete with the planner's
# condition, a run that wrote nothing), in the folders' order.
set -euo pipefail
summarise=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# summary.json with the fields the table reads.
summary() {
    local dir=$1 brush=$2 ratio=$3 bumps=$4 docked=$5 dock=$6 falls=$7 pen=$8 p99=$9 ended=${10} wall=${11}
    local clean=${12}
    mkdir -p "$dir"
    cat >"$dir/summary.json" <<JSON
{"coverage_brush": $brush, "time_ratio": $ratio, "plan_time_ratio": $clean, "bumps": $bumps, "docked": $docked, "docked_seconds": $dock,
 "falls": $falls, "penetrations": $pen, "latency_p99_ms": $p99, "end_reason": "$ended", "sim_seconds": 100,
 "wall_seconds": $wall}
JSON
}
summary "$work/r9-zigzag-1" 0.9 1.5 10 false null 0 0 1.234 "plan complete" 10 1.4
mkdir -p "$work/r9-zigzag-1/root/usr/data/log"
printf 'noise\n12.3 plan complete, condition 0\n' >"$work/r9-zigzag-1/root/usr/data/log/Tester.log"
summary "$work/r9-zigzag-2" 0.8 2.0 20 true 300 1 2 2.5 "time limit" 20 null
summary "$work/r1+dock-sector-1" 0.755 1.234 3 true 412.6 0 0 0.5 docked 4 1.1

echo "log" >"$work/r9-zigzag-1.log"
output=$("$summarise" "$work/r9-zigzag-1" "$work/r9-zigzag-1.log" "$work/r1+dock-sector-1" "$work/r9-zigzag-2" \
    "$work/r9-zigzag-3")
want="room planner brush med/worst T/T_lb m/w clean T/T_lb bumps m/w dock s m/w docked falls pen p99 ms m/w ended speed-up m/w
r9 zigzag 80/80 % 1.5/2 1.4/1.4 10/20 300/300 1/3 1 2 1.23/2.5 1x no run, 1x plan complete 0, 1x time limit 5/5
r1+dock sector 75.5/75.5 % 1.23/1.23 1.1/1.1 3/3 413/413 1/1 0 0 0.5/0.5 1x docked 25/25"
got=$(sed 's/  */ /g; s/ $//' <<<"$output")
if [ "$got" != "$want" ]; then
    echo "FAIL: the table"
    echo "$output"
    diff <(echo "$want") <(echo "$got") || true
    exit 1
fi

# A folder not named ROOM-PLANNER-SEED is refused.
if "$summarise" "$work/zigzag" >/dev/null 2>&1; then
    echo "FAIL: a folder without room, planner and seed was taken"
    exit 1
fi
echo "summarise_runs_test: ok"
