#!/bin/bash
# An interrupt stops the whole run: INT to the script's process group (Ctrl-C in a terminal) and
# TERM to the script alone each end cleanerd through its final commands, leave the run's files
# (summary.json marked interrupted, run.png), no process and no named object, and exit 130.
# shellcheck source=tests/run/run_sim_test_support.sh
. "$(dirname "$0")/run_sim_test_support.sh"
# Job control: each run in a process group of its own, as a terminal starts it.
set -m

for case in "INT group" "TERM script"; do
    read -r signal target <<<"$case"
    out="$work/${signal,,}"
    "$run_sim" --room r0 --limit 0 --out "$out" >"$work/${signal,,}.log" 2>&1 &
    pid=$!
    # Interrupted mid-run: once the simulator has shown progress.
    for _ in $(seq 600); do
        [ -f "$out/root/usr/data/sim/progress.json" ] && break
        sleep 0.1
    done
    [ -f "$out/root/usr/data/sim/progress.json" ] || fail "$case: the run showed no progress"
    if [ "$target" = group ]; then
        kill "-$signal" -- "-$pid"
    else
        kill "-$signal" "$pid"
    fi
    wait "$pid"
    status=$?
    [ "$status" = 130 ] || fail "$case: exit status $status, not 130"
    [ "$(jq -r .interrupted "$out/summary.json" 2>/dev/null)" = true ] || fail "$case: summary.json not marked interrupted"
    [ "$(jq -r .end_reason "$out/summary.json" 2>/dev/null)" = interrupted ] || fail "$case: end_reason is not interrupted"
    [ "$(jq -r '.sim_seconds > 0' "$out/summary.json" 2>/dev/null)" = true ] || fail "$case: the summary holds no simulated time"
    [ -s "$out/run.png" ] || fail "$case: no run.png"
    grep -q '"frame":"finalize"' "$out/events.jsonl" || fail "$case: /DAS saw no finalize frame"
    left=$(processes_of "$out")
    [ -z "$left" ] || fail "$case: processes left running: $left"
    left=$(objects_of "$pid")
    [ -z "$left" ] || fail "$case: named objects left: $(echo $left)"
    grep -q "interrupted" "$work/${signal,,}.log" || fail "$case: the run did not say it was interrupted"
done
finish
