#!/bin/bash
# Blocks the keyword service's record job loses against the wall clock in a realtime run, the
# room's noise played from 10 s on, the robot clock at the wall clock's pace (time scale 1): the
# robot standing in home mode with voice recognition on (record, front end and spotter running;
# it powers itself off after ten minutes without a key, so at most 570 s are read), or cleaning
# r1 from the start key (record and clap listening).
# Every second the PCM ring's write index (/dev/shm, read from outside) is read with the wall
# time; its advance, unwrapped over the ring's 480,000 frames, against 16,000 frames per wall
# second from the first reading to the last gives the blocks lost (400 frames each; a reading's
# own jitter is a block at most; the lag is printed each minute). The record job's own log lines
# of failed reads and the capture devices' xruns (their audio.log) are counted too, and the times
# the simulator's pace started afresh after a tick handled too late (summary.json).
#
#   bench/voice_blocks.sh [BUILD_DIR] [WALL_SECONDS] [standing|cleaning]     (default build, 570,
#                                                                            standing)
#
# The run goes in a network namespace of its own (the robot's fixed ports): it needs the rights to
# make one (root). Prints the figures; exit 0 when none was lost.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
seconds=${2:-570}
mode=${3:-standing}
case "$mode" in
    standing) room="r0 --idle" limit=570 ;;
    cleaning) room="r1 --start floor" limit=100000 ;;
    *) limit=0 ;;
esac
[[ $seconds =~ ^[0-9]+$ ]] && [ "$seconds" -ge 30 ] && [ "$seconds" -le "$limit" ] || {
    echo "usage: bench/voice_blocks.sh [BUILD_DIR] [WALL_SECONDS (30 or more; standing: 570 at most)] [standing|cleaning]" >&2
    exit 2
}
if [ -z "${CLEANER_VOICE_BLOCKS_INSIDE:-}" ]; then
    CLEANER_VOICE_BLOCKS_INSIDE=1 exec "$repo/tests/link/netns.sh" "$0" "$@"
fi

out=$(mktemp -d "${TMPDIR:-/tmp}/voice_blocks.XXXXXX")
# The room's noise: a minute of sox's pink noise, played again while the run lasts.
sox -n -r 16000 -c 1 -b 16 "$out/noise.wav" synth 60 pinknoise vol 0.3

CLEANER_SIM_PROGRAM="$build/cleanerd_sim" "$repo/scripts/run-sim.sh" $room --realtime --speed 1 \
    --voice home --limit $((seconds + 25)) $(for ((t = 10; t < seconds + 25; t += 60)); do echo --sound "$t,1.5,90,$out/noise.wav,55"; done) --out "$out/run" \
    >"$out/run-sim.log" 2>&1 &
sim=$!
stop() {
    kill -TERM "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
    rm -rf "$out"
}
trap stop EXIT

ring="/dev/shm/sim${sim}_ROBO_PCM_SHARED_BUFFER"
index() { od -An -tu4 -N4 "$ring" 2>/dev/null | tr -d ' ' || true; }
# The ring is made by "/Keyword" and written from its start; readings begin 10 s in.
for _ in $(seq 600); do
    [ -n "$(index)" ] && [ "$(index)" != 0 ] && break
    kill -0 "$sim" 2>/dev/null || { cat "$out/run-sim.log" >&2; exit 1; }
    sleep 0.1
done
sleep 10
first_wall=$(date +%s.%N) last=$(index) written=0
for ((i = 1; i <= seconds; ++i)); do
    sleep 1
    now=$(index)
    wall=$(date +%s.%N)
    [ -n "$now" ] || break
    written=$((written + (now - last + 480000) % 480000))
    last=$now
    # The lag each minute: a lag that grows is blocks lost, one that stays is the start's latency.
    [ $((i % 60)) != 0 ] || awk -v w0="$first_wall" -v w1="$wall" -v n="$written" \
        'BEGIN { printf "  after %3.0f s: %.1f blocks behind the wall clock\n", w1 - w0, ((w1 - w0) * 16000 - n) / 400 }'
done
# The simulator's own pace: a tick handled so late that its pace starts afresh loses that time,
# and the microphones' sound (rendered up to each packet's time) with it.
kill -TERM "$sim" 2>/dev/null || true
wait "$sim" 2>/dev/null || true
restarts=$(jq -r '.pace_restarts // "?"' "$out/run/summary.json" 2>/dev/null || echo "?")
xruns=$(grep -c xrun "$out/run/root/usr/data/sim/audio/audio.log" 2>/dev/null || true)
failures=$(cat "$out/run/cleanerd.log" "$out/run/root/usr/data/log"/* 2>/dev/null | grep -c "capture read failed" || true)
awk -v w0="$first_wall" -v w1="$wall" -v n="$written" -v f="$failures" -v x="${xruns:-0}" -v mode="$mode" -v r="${restarts:-?}" 'BEGIN {
    expected = (w1 - w0) * 16000
    lost = (expected - n) / 400
    printf "record job, realtime run, robot " mode ": %.0f s of wall clock, %d blocks written, %.0f expected: %.1f blocks lost (a reading is good to a block); %d failed reads logged, %d xruns of the capture devices; the simulator'"'"'s pace restarted %s times\n",
        w1 - w0, n / 400, expected / 400, lost, f, x, r
    exit (lost > 1.5 || f > 0) }'
