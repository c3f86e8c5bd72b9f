#!/bin/bash
# run-sim --idle leaves the robot on its dock waiting for its user, with webhostd serving its
# pages on port 4471 beside it; the robot does not start by itself, and Ctrl-C ends the robot
# program and webhostd alike, removes every named object and exits 130. Runs in a network
# namespace of its own (tests/link/netns.sh): the ports are fixed.
# shellcheck source=tests/run/run_sim_test_support.sh
. "$(dirname "$0")/run_sim_test_support.sh"
: "${CLEANER_WEB_PROGRAM:?the test runs the webhostd that ctest names}"
set -m

out="$work/idle"
"$run_sim" --idle --lockstep --room r9 --out "$out" >"$work/idle.log" 2>&1 &
pid=$!
page=""
for _ in $(seq 300); do
    page=$(curl -s --max-time 2 http://127.0.0.1:4471/ 2>/dev/null) && [ -n "$page" ] && break
    sleep 0.2
done
[ -n "$page" ] || fail "webhostd did not serve a page on port 4471: $(tail -3 "$work/idle.log")"
# A while of robot time with nobody there: the robot stays on its dock.
await_robot_time "$out" 30 || fail "the simulated time did not reach 30 s (stalled at $(jq -r .t "$out/root/usr/data/sim/progress.json" 2>/dev/null) s)"
kill -INT -- "-$pid"
wait "$pid"
status=$?
[ "$status" = 130 ] || fail "exit status $status, not 130"
[ "$(jq -r .end_reason "$out/summary.json" 2>/dev/null)" = interrupted ] || fail "the run did not end as interrupted"
[ "$(jq -r .coverage_brush "$out/summary.json" 2>/dev/null)" != null ] || fail "no summary"
jq -e '.coverage_brush < 0.05' "$out/summary.json" >/dev/null || fail "the robot cleaned without a user"
pgrep -f "$CLEANER_WEB_PROGRAM" >/dev/null && fail "webhostd still runs"
left=$(processes_of "$out")
[ -z "$left" ] || fail "processes left running: $left"
left=$(objects_of "$pid")
[ -z "$left" ] || fail "named objects left: $(echo $left)"
finish
