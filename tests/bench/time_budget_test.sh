#!/bin/bash
# bench/time_budget.sh on a made-up run: a lane end after a wall across the line (creep, turn,
# the wall to the margin, the stop and the next lane's stand and turn), a bump inside a lane that
# the lane takes up again without a new lane end, a move, homing and docking; the packets after
# the dock are not counted; what the wheels did in each lane end, escape and travel. The same
# run without the application's states (the planner alone) counts as working from its first
# packet.
set -euo pipefail
budget=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# trace.csv: packets FROM..TO with v and w.
packets() {
    local from=$1 to=$2 v=$3 w=$4 tick
    for ((tick = from; tick <= to; tick++)); do
        printf '%d.%02d,%d,0,%d,%d\n' $(((tick + 1) / 50)) $((((tick + 1) % 50) * 2)) "$tick" "$v" "$w"
    done
}
motion() { printf '{"t":0,"tick":%d,"kind":"publication","id":"0x208","payload":"%02x000000%02x000000"}\n' "$@"; }
app() { printf '{"t":0,"tick":%d,"kind":"command","name":"Dashboard","state":%d}\n' "$@"; }

make_run() {
    local dir=$1 with_app=$2
    mkdir -p "$dir"
    {
        echo "t_s,tick,x_mm,v_cmd_mm_s,w_cmd_deg_s"
        packets 0 4 0 0
        packets 5 7 0 0 && packets 8 10 20 50 && packets 11 20 300 0 && packets 21 23 40 0
        packets 24 26 0 100 && packets 27 29 100 0 && packets 30 33 0 0 && packets 34 35 20 -60
        packets 36 40 300 0 && packets 41 43 -100 0 && packets 44 46 300 0 && packets 47 48 0 80 && packets 49 49 150 30
        packets 50 57 100 0
    } >"$dir/trace.csv"
    {
        [ "$with_app" = 0 ] || { app -1 13; app 5 3; }
        motion 5 6 0; motion 24 6 5; motion 25 6 0; motion 30 6 9; motion 30 0 0; motion 32 6 0
        motion 41 11 0; motion 43 11 7; motion 44 6 0; motion 47 7 0
        [ "$with_app" = 0 ] || app 50 4
        echo '{"t":0,"tick":53,"kind":"note","from":"/Tester","text":"plan complete, condition 8"}'
    } >"$dir/events.jsonl"
    if [ "$with_app" = 1 ]; then
        echo '{"docked": true, "docked_seconds": 1.10, "sim_seconds": 1.16, "t_lb_seconds": 0.5}' >"$dir/summary.json"
    else
        echo '{"docked": false, "docked_seconds": null, "sim_seconds": 1.16, "t_lb_seconds": 0.5}' >"$dir/summary.json"
    fi
}
make_run "$work/r9+dock-zigzag-1" 1
make_run "$work/r9-zigzag-3" 0

output=$("$budget" --runs "$work/r9+dock-zigzag-1" "$work/r9-zigzag-3")
want="r9+dock zigzag seed 1: 1.1 s, start 0.1, lane 0.4, lane end 0.4, escape 0.1, travel 0.1, waiting 0.1, homing 0.1, docking 0.0; 2 lane ends, 1 escapes, 1 travels
r9 zigzag seed 3: 1.2 s, lane 0.4, lane end 0.4, escape 0.1, travel 0.2, waiting 0.2; 2 lane ends, 1 escapes, 1 travels

r9+dock zigzag: 1 run, 1.1 s a run, T/T_lb 2.20
part share x T_lb s/run
start 9.1% 0.20 0.1
lane 32.7% 0.72 0.4
lane end 32.7% 0.72 0.4
escape 5.5% 0.12 0.1
travel 5.5% 0.12 0.1
waiting 5.5% 0.12 0.1
homing 5.5% 0.12 0.1
docking 3.6% 0.08 0.0
lane ends: 2.0 a run, 0.18 s each (standing 0.04, turning 0.08, creeping 0.03, backing 0.00, driving 0.03)
escapes: 1.0 a run, 0.06 s each (standing 0.00, turning 0.00, creeping 0.00, backing 0.06, driving 0.00)
travels: 1.0 a run, 0.06 s each (standing 0.00, turning 0.04, creeping 0.00, backing 0.00, driving 0.02)

r9 zigzag: 1 run, 1.2 s a run, T/T_lb 2.32
part share x T_lb s/run
lane 31.0% 0.72 0.4
lane end 31.0% 0.72 0.4
escape 5.2% 0.12 0.1
travel 19.0% 0.44 0.2
waiting 13.8% 0.32 0.2
lane ends: 2.0 a run, 0.18 s each (standing 0.04, turning 0.08, creeping 0.03, backing 0.00, driving 0.03)
escapes: 1.0 a run, 0.06 s each (standing 0.00, turning 0.00, creeping 0.00, backing 0.06, driving 0.00)
travels: 1.0 a run, 0.22 s each (standing 0.00, turning 0.04, creeping 0.00, backing 0.00, driving 0.18)"
got=$(sed 's/  */ /g; s/^ //; s/ $//' <<<"$output")
if [ "$got" != "$want" ]; then
    echo "FAIL: the time budget"
    diff <(echo "$want") <(echo "$got") || true
    exit 1
fi

echo "time_budget_test: ok"
