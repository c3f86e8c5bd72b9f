#!/bin/bash
# Voice codes per hour that no utterance asked for, in lockstep runs of run-sim.sh, one run of
# MINUTES per sound and mode: other Korean speech (speech/data/keyword/other_speech.txt said by
# ko+f5, a voice no model was trained on, through voice_record) 1.5 m away, and the robot's
# cleaning noise (room_audio's rendering of the robot cleaning, one capsule taken as a mono
# recording) 0.5 m away, each to a robot standing in home and in shop mode (--idle, r0); and to a
# robot cleaning (the start key, r1, whose cleaning outlasts the run) the speech a minute at a
# time from where it is then, and its own noise alone (--mics: the room rendered without a
# sound). Counted from events.jsonl from 10 s on: codes on "SoundAck" other than the microphone
# light's 0x132D/0x132B, and detections on "Keyword".
#
#   bench/voice_false_codes.sh [BUILD_DIR] [MINUTES]     (default build, 9: a robot left standing
#                                                         powers itself off after ten minutes)
#
# The runs go in a network namespace of their own (the robot's fixed ports): they need the rights
# to make one (root). Exit 0 when no code was heard.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
minutes=${2:-9}
[[ $minutes =~ ^[0-9]+$ ]] && [ "$minutes" -ge 1 ] && [ "$minutes" -le 9 ] || {
    echo "usage: bench/voice_false_codes.sh [BUILD_DIR] [MINUTES (1 to 9)]" >&2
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

# One run: its name, the mode's name, run-sim's options, what it plays, the sounds; prints what
# it heard and the count per hour.
measure() {
    local name=$1 mode=$2 options=$3 what=$4
    shift 4
    CLEANER_SIM_PROGRAM="$build/cleanerd_sim" "$repo/scripts/run-sim.sh" $options \
        --limit $((10 + seconds)) "$@" --out "$work/$name" >"$work/$name.log" 2>&1 ||
        { tail -5 "$work/$name.log" >&2; return 1; }
    jq -r 'select(.kind == "publication" and .t >= 10 and
            ((.topic == "SoundAck" and .code != "0x132D" and .code != "0x132B") or .topic == "Keyword"))
        | "\(.t) \(.id) \(.code // "")"' "$work/$name/events.jsonl" >"$work/$name.heard"
    sed "s/^/  $name: /" "$work/$name.heard"
    awk -v mode="$mode" -v what="$what" -v s="$seconds" -v state="$(jq -r .final_state "$work/$name/summary.json")" \
        'END { printf "%s, %s (final state %s): %d codes or detections in %d s (%.1f per hour)\n",
            mode, what, state, NR, s, NR * 3600 / s }' "$work/$name.heard"
}
# A robot left standing powers itself off after ten minutes without a key: a run per sound.
standing="--idle --lockstep --speed 20"
for mode in home shop; do
    measure "$mode-speech" "$mode mode standing" "r0 $standing --voice $mode" "other speech" \
        --sound "10,1.5,90,$work/speech.wav,65"
    measure "$mode-noise" "$mode mode standing" "r0 $standing --voice $mode" "cleaning noise" \
        --sound "10,0.5,0,$work/motor.wav,72"
done
# The cleaning robot moves on: a minute of the speech at a time, each from where it is then; its
# own noise throughout.
sox "$work/speech.wav" "$work/minute.wav" trim 0 60
cleaning=()
for ((t = 10; t < 10 + seconds; t += 60)); do cleaning+=(--sound "$t,0.3,180,$work/minute.wav,65"); done
measure cleaning-speech "cleaning (home mode)" "r1 --start floor --voice home" "other speech in its noise" "${cleaning[@]}"
measure cleaning-noise "cleaning (home mode)" "r1 --start floor --voice home --mics" "its own noise"
! cat "$work"/*.heard | grep -q .
