#!/bin/bash
# A node that ends by itself mid-run (here its supervisor is killed; on the robot's power-off the
# services it had started may outlive it too) leaves nothing behind: run-sim ends every process
# the node left in its group, removes the run's named objects and says the run ended early.
# shellcheck source=tests/run/run_sim_test_support.sh
. "$(dirname "$0")/run_sim_test_support.sh"

out="$work/run"
"$run_sim" --room r0 --limit 0 --out "$out" >"$work/run.log" 2>&1 &
pid=$!
for _ in $(seq 600); do
    [ -f "$out/root/usr/data/sim/progress.json" ] && break
    sleep 0.1
done
[ -f "$out/root/usr/data/sim/progress.json" ] || fail "the run showed no progress"
# The supervisor leads the group of every process of the node.
node=""
for p in $(processes_of "$out"); do
    [ "$(ps -o pgid= -p "$p" 2>/dev/null | tr -d ' ')" = "$p" ] && node=$p
done
[ -n "$node" ] || fail "no supervisor found"
kill -KILL "$node"
wait "$pid"
status=$?
[ "$status" = 1 ] || fail "exit status $status, not 1"
left=$(processes_of "$out")
[ -z "$left" ] || fail "processes left running: $(ps -o pid=,args= -p "$(echo $left | tr ' ' ,)" | cut -c1-60)"
left=$(objects_of "$pid")
[ -z "$left" ] || fail "named objects left: $(echo $left)"
finish
