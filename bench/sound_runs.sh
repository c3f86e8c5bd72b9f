#!/bin/bash
# The lockstep run's wall time with the microphones' sound (three sounds, mics.wav kept) against
# the same run without: run-sim in r1 from the dock for LIMIT simulated seconds (default 300),
# seed 1, each in the test sandbox, three times in turn (the quickest of each counts: a shared
# machine's load only ever slows a run). Prints both wall times and their ratio.
#   bench/sound_runs.sh [BUILD_DIR] [LIMIT]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
limit=${2:-300}
work=$(mktemp -d "${TMPDIR:-/tmp}/sound-runs.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The bench's sound: the robot's cleaning noise of room_audio, its four channels' samples taken
# as one 16 kHz mono recording of 8 s.
"$build/room_audio" "$repo/sim/rooms/r0_empty.room" 2000 2000 0 --seconds 2 --seed 9 --cleaning "$work/four.wav"
le() { # VALUE BYTES: little-endian bytes as printf escapes
    local i
    for ((i = 0; i < $2; ++i)); do printf '\\x%02x' $((($1 >> (8 * i)) & 255)); done
}
bytes=$(($(stat -c %s "$work/four.wav") - 44))
{
    printf "RIFF$(le $((36 + bytes)) 4)WAVEfmt $(le 16 4)$(le 1 2)$(le 1 2)$(le 16000 4)$(le 32000 4)$(le 2 2)$(le 16 2)data$(le "$bytes" 4)"
    tail -c +45 "$work/four.wav"
} >"$work/sound.wav"

wall() {
    local out=$1
    shift
    CLEANER_SIM_PROGRAM="$build/cleanerd_sim" "$repo/tests/sandbox/sandbox.sh" "$repo/tests/link/netns.sh" \
        "$repo/scripts/run-sim.sh" r1 --limit "$limit" --out "$work/$out" "$@" >/dev/null
    jq -r .wall_seconds "$work/$out/summary.json"
}
plain="" sound=""
for round in 1 2 3; do
    plain="$plain $(wall "plain$round")"
    sound="$sound $(wall "sound$round" --mics --sound 10,1.5,90,"$work/sound.wav" \
        --sound 60,2,200,"$work/sound.wav" --sound 120,1,0,"$work/sound.wav")"
done
awk -v p="$plain" -v s="$sound" -v l="$limit" 'function least(list, n, v, i, m) {
        n = split(list, v, " "); m = v[1]
        for (i = 2; i <= n; ++i) if (v[i] + 0 < m + 0) m = v[i]
        return m }
    BEGIN { a = least(p); b = least(s)
        printf "lockstep run of %d s in r1 (quickest of three): %.1f s without sound, %.1f s with sound and mics.wav: %.3fx\n", l, a, b, b / a }'
