#!/bin/bash
# The robot left on its dock for its user (scripts/run-sim.sh --idle) with webhostd beside it, and
# a browser's command sent through webhostd every so often: the turbo setting toggled by
# "/json.cgi?turbo". For each command: webhostd's retcode, and whether the robot's own answer came
# back (status.txt's JSON_TURBO turned). A command that webhostd answers with retcode 0 must reach
# the robot; one that cannot is answered -1. Prints one line per command and the totals.
#
#   bench/idle_web.sh [ROBOT_SECONDS] [TIME_SCALE] [COMMANDS]     (default 7200, 2 and 30)
#
# BUILD_DIR as for scripts/run-sim.sh. The run goes in a network namespace of its own (the robot's
# fixed ports), so it needs the rights to make one (root). Exit 0 when every command with retcode 0
# reached the robot and none was lost, 1 otherwise.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-7200}
scale=${2:-2}
commands=${3:-30}
[[ $seconds =~ ^[0-9]+$ ]] && [[ $scale =~ ^[0-9]+$ ]] && [[ $commands =~ ^[0-9]+$ ]] &&
    [ "$scale" -gt 0 ] && [ "$commands" -gt 0 ] || {
    echo "usage: bench/idle_web.sh [ROBOT_SECONDS] [TIME_SCALE] [COMMANDS]" >&2
    exit 2
}

if [ -z "${CLEANER_IDLE_WEB_INSIDE:-}" ]; then
    CLEANER_IDLE_WEB_INSIDE=1 exec "$repo/tests/link/netns.sh" "$0" "$@"
fi

out=$(mktemp -d /tmp/idle_web.XXXXXX)
"$repo/scripts/run-sim.sh" --idle --speed "$scale" --out "$out/run" >"$out/run-sim.log" 2>&1 &
sim=$!
stop() {
    # TERM, not INT: a background job of a script ignores SIGINT.
    kill -TERM "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
}
trap stop EXIT

turbo() {
    curl -s --max-time 5 http://127.0.0.1:4471/status.txt | sed -n 's/^JSON_TURBO="\(.*\)"$/\1/p'
}
# webhostd is up and linked once the robot's turbo setting shows on its status.
for _ in $(seq 600); do
    [ -n "$(turbo)" ] && break
    kill -0 "$sim" 2>/dev/null || { cat "$out/run-sim.log" >&2; exit 1; }
    sleep 1
done
[ -n "$(turbo)" ] || { echo "idle_web: webhostd never showed the robot's state" >&2; exit 1; }

gap=$((seconds / scale / commands))
sent=0 reached=0 failed=0 lost=0
start=$(date +%s)
for i in $(seq "$commands"); do
    before=$(turbo)
    answer=$(curl -s --max-time 10 'http://127.0.0.1:4471/json.cgi?turbo' || true)
    retcode=$(echo "$answer" | sed -n 's/.*retcode : \(-\{0,1\}[0-9]*\).*/\1/p')
    after=$before
    for _ in $(seq 20); do
        after=$(turbo)
        [ "$after" != "$before" ] && break
        sleep 0.5
    done
    sent=$((sent + 1))
    if [ "$after" != "$before" ]; then
        reached=$((reached + 1))
        state=reached
    elif [ "$retcode" = 0 ]; then
        lost=$((lost + 1))
        state=LOST
    else
        failed=$((failed + 1))
        state="answered as failed"
    fi
    echo "command $i at $(($(date +%s) - start)) s: retcode ${retcode:-none}, turbo $before -> $after, $state"
    [ "$i" -lt "$commands" ] && sleep "$gap"
done
echo "idle_web: $sent commands over $(($(date +%s) - start)) s at time scale $scale:" \
    "$reached reached the robot, $failed answered as failed, $lost answered 0 and lost"
[ "$lost" = 0 ] && [ "$reached" = "$sent" ]
