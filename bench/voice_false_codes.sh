#!/bin/bash
# Voice codes per hour that no utterance asked for, in lockstep runs of run-sim.sh: other Korean
# speech (speech/data/keyword/other_speech.txt said by ko+f5, a voice no model was trained on,
# through voice_record) and then the robot's cleaning noise (room_audio's rendering of the robot
# cleaning, one capsule taken as a mono recording), MINUTES each, played 1.5 m (speech) and 0.5 m
# (noise) from the robot in each actuation mode: home standing, shop standing (both --idle), and
# cleaning (the start key; r1, whose cleaning outlasts the run; there the noise is its own and
# only the speech is played, a minute at a time from where the robot is). Counted from events.jsonl: codes on "SoundAck" other than the
# microphone light's 0x132D/0x132B, and detections on "Keyword".
#
#   bench/voice_false_codes.sh [BUILD_DIR] [MINUTES]     (default build, 10)
#
# The runs go in a network namespace of their own (the robot's fixed ports): they need the rights
# to make one (root). Exit 0 when no code was heard.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
minutes=${2:-10}
[[ $minutes =~ ^[0-9]+$ ]] && [ "$minutes" -ge 1 ] || {
    echo "usage: bench/voice_false_codes.sh [BUILD_DIR] [MINUTES]" >&2
    exit 2
}
if [ -z "${CLEANER_VOICE_CODES_INSIDE:-}" ]; then
    CLEANER_VOICE_CODES_INSIDE=1 exec "$repo/tests/link/netns.sh" "$0" "$@"
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/voice_false_codes.XXXXXX")
trap 'rm -rf "$work"' EXIT
seconds=$((minutes * 60))

# The sounds, each as long as a phase.
mkdir -p "$work/speech"
"$build/speech/data/voice/voice_record" --voice ko+f5 "$repo/speech/data/keyword/other_speech.txt" \
    "$work/speech" >/dev/null
for raw in "$work"/speech/*.raw; do
    sox -t raw -r 16000 -e signed -b 16 -c 1 "$raw" -t raw - pad 0 0.4
done | sox -t raw -r 16000 -e signed -b 16 -c 1 - "$work/sentences.wav"
sox "$work/sentences.wav" "$work/speech.wav" repeat $((seconds / 20 + 1)) trim 0 "$seconds"
"$build/room_audio" "$repo/sim/rooms/r0_empty.room" 2000 2000 0 --seconds 60 --cleaning --seed 9 "$work/four.wav"
sox "$work/four.wav" "$work/motor.wav" remix 1 repeat "$minutes" trim 0 "$seconds"

# One mode's run: its name, run-sim's options, the sounds; prints the counts per phase.
measure() {
    local name=$1 options=$2
    shift 2
    CLEANER_SIM_PROGRAM="$build/cleanerd_sim" "$repo/scripts/run-sim.sh" $options \
        --limit $((10 + 2 * seconds)) "$@" --out "$work/$name" >"$work/$name.log" 2>&1 ||
        { tail -5 "$work/$name.log" >&2; return 1; }
    jq -r --argjson noiseFrom $((10 + seconds)) 'select(.kind == "publication" and
            ((.topic == "SoundAck" and .code != "0x132D" and .code != "0x132B") or .topic == "Keyword"))
        | "\(if .t < $noiseFrom then "speech" else "noise" end) \(.t) \(.id) \(.code // "")"' \
        "$work/$name/events.jsonl" >"$work/$name.heard"
    awk -v name="$name" -v s="$seconds" -v state="$(jq -r .final_state "$work/$name/summary.json")" '
        { n[$1]++; print "  " name ": " $0 }
        END { printf "%s (final state %s): %d codes or detections in %d s of other speech (%.1f per hour), %d in %d s of cleaning noise (%.1f per hour)\n",
            name, state, n["speech"], s, n["speech"] * 3600 / s, n["noise"], s, n["noise"] * 3600 / s }' \
        "$work/$name.heard"
}
standing="--idle --lockstep --speed 20"
measure home-standing "r0 $standing --voice home" --sound "10,1.5,90,$work/speech.wav,65" \
    --sound "$((10 + seconds)),0.5,0,$work/motor.wav,72"
measure shop-standing "r0 $standing --voice shop" --sound "10,1.5,90,$work/speech.wav,65" \
    --sound "$((10 + seconds)),0.5,0,$work/motor.wav,72"
# The cleaning robot moves on: a minute of the speech at a time, each from where it is then.
sox "$work/speech.wav" "$work/minute.wav" trim 0 60
cleaning=()
for ((t = 10; t < 10 + seconds; t += 60)); do cleaning+=(--sound "$t,0.3,180,$work/minute.wav,65"); done
measure home-cleaning "r1 --start floor --voice home" "${cleaning[@]}"
! cat "$work"/*.heard | grep -q .
