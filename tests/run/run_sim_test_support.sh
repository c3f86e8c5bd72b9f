# shellcheck shell=bash
# Shared by the run-sim tests (sourced): the script under test, a fresh folder per run, and the
# checks that a run left nothing behind.
set -u
repo=$(cd "$(dirname "$0")/../.." && pwd)
export run_sim="$repo/scripts/run-sim.sh"
: "${CLEANER_SIM_PROGRAM:?the tests run the cleanerd_sim that ctest names}"
export CLEANER_SIM_PROGRAM
work=$(mktemp -d "${TMPDIR:-/tmp}/run-sim-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Processes still running with the robot root of the run in `folder`.
processes_of() {
    local folder=$1 p
    for p in /proc/[0-9]*; do
        tr '\0' '\n' 2>/dev/null <"$p/environ" | grep -qx "CLEANER_ROOT=$folder/root" && echo "${p#/proc/}"
    done
    return 0
}

# Named objects of a run-sim started as process `pid` (its prefix is "sim<pid>_").
objects_of() {
    local object
    for object in /dev/shm/sim"$1"_* /dev/shm/sem.sim"$1"_* /dev/mqueue/sim"$1"_*; do
        [ -e "$object" ] && echo "${object##*/}"
    done
    return 0
}

# Waits until the run in `folder` has reached `seconds` of robot time. A loaded machine or an
# instrumented build moves the robot clock slowly: only a wait of `stall` seconds (default 30) in
# which it did not move at all gives up; before the clock first shows, the robot's start (every
# service of the run) gets `start` seconds (default 90). False when the time was not reached.
await_robot_time() {
    local progress="$1/root/usr/data/sim/progress.json" seconds=$2 stall=${3:-30} start=${4:-90}
    local t last="" quiet=0 limit
    while :; do
        t=$(jq -r '.t // empty' "$progress" 2>/dev/null) || t=""
        [ -n "$t" ] && awk -v t="$t" -v s="$seconds" 'BEGIN { exit !(t >= s) }' && return 0
        if [ "$t" = "$last" ]; then
            quiet=$((quiet + 1))
        else
            last=$t quiet=0
        fi
        if [ -z "$t" ]; then limit=$((start * 5)); else limit=$((stall * 5)); fi
        [ "$quiet" -lt "$limit" ] || return 1
        sleep 0.2
    done
}

finish() {
    if [ "$failures" -gt 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
}
