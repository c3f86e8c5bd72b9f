#!/bin/bash
# kill -9 of a service in a lockstep run, at several moments: the supervisor stops the wheels and
# ends the node, and nothing waits on the dead service any more. Its slot in the lockstep counts
# stayed "serving" with frames pending, so every other service waited for a turn that never came
# and the run hung until the 30 s give-ups (the lines this test refuses) and run-sim's stall
# guard. The seconds from the kill to the end of run-sim are printed as a figure.
# shellcheck source=tests/run/run_sim_test_support.sh
. "$(dirname "$0")/run_sim_test_support.sh"

# Service and simulated second at which it is killed.
cases="/Motion 3
/Motion 7
/Motion 12
/Navi 3
/Navi 8
/Navi 13"

# The process of `service` in the run of `folder` (its process name is the service's).
service_pid() {
    local folder=$1 service=$2 p
    for p in $(processes_of "$folder"); do
        [ "$(cat "/proc/$p/comm" 2>/dev/null)" = "$service" ] && echo "$p"
    done
    return 0
}

while read -r service at; do
    name="${service#/}-$at"
    out="$work/$name"
    "$run_sim" --room r0 --limit 0 --out "$out" >"$work/$name.log" 2>&1 &
    pid=$!
    progress="$out/root/usr/data/sim/progress.json"
    t=0
    for _ in $(seq 1200); do
        t=$(jq -r '.t // 0 | floor' "$progress" 2>/dev/null || echo 0)
        [ "${t:-0}" -ge "$at" ] && break
        sleep 0.1
    done
    victim=$(service_pid "$out" "$service")
    if [ "${t:-0}" -lt "$at" ] || [ -z "$victim" ]; then
        fail "$name: the run did not reach ${at} s with $service running"
        kill -INT "$pid" 2>/dev/null
        wait "$pid"
        continue
    fi
    killed=$(date +%s.%N)
    kill -KILL "$victim"
    wait "$pid"
    status=$?
    ended=$(date +%s.%N)
    echo "$name: killed at ${t} s simulated; run-sim ended $(awk -v a="$killed" -v b="$ended" 'BEGIN { printf "%.1f", b - a }') s after the kill, status $status"
    [ "$status" = 1 ] || fail "$name: exit status $status, not 1 (a run that ended early)"
    log="$out/cleanerd.log"
    grep -q "($service) 9" "$log" || fail "$name: the supervisor did not report $service killed"
    # What a run waiting on the dead service wrote when its waits gave up.
    if grep -E "for its turn|falls back to the wheel commands|turns ended" "$log" "$work/$name.log"; then
        fail "$name: the run waited on the dead service"
    fi
    grep -q "has not moved" "$work/$name.log" && fail "$name: run-sim's stall guard ended the run"
    left=$(processes_of "$out")
    [ -z "$left" ] || fail "$name: processes left running: $left"
    left=$(objects_of "$pid")
    [ -z "$left" ] || fail "$name: named objects left: $(echo $left)"
done <<<"$cases"
finish
