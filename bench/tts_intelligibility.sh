#!/bin/bash
# Intelligibility proxy of the robot's prompts: the mel-cepstral distance (tts_mcd) between the
# engine's speech of each prompt text (the build's prompt set SNDDATA0) and espeak-ng Korean of
# the same text in a voice variant that no voice or model of the project is made from (ko+m6;
# the engine's voice talent is espeak-ng's plain ko), medians over the spoken prompts; the same
# against plain ko; and the two calibration figures of the same tool: plain ko against ko+m6 on
# the same text, and on different texts (each prompt against the next one); and plain ko against
# plain ko spoken at the voice's low take's pitch (60 for the recorder's 99: the voice's units
# come from both), which shows how much of a figure the pitch alone makes.
#
#   bench/tts_intelligibility.sh        (BUILD_DIR = build)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build}
mcd=$build/bench/tts_mcd
record=$build/speech/data/voice/voice_record
prompts=$build/speech/data/prompts/SNDDATA0
texts=$repo/speech/data/voice/prompt_texts.txt
for need in "$mcd" "$record"; do
    [ -x "$need" ] || { echo "tts_intelligibility: $need is not built" >&2; exit 1; }
done
[ -d "$prompts" ] || { echo "tts_intelligibility: no prompt set in $prompts" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk -F'\t' '$2 != "tone" && $1 != "" { print $1 > "'"$work"'/names.txt"; print $2 > "'"$work"'/script.txt" }' "$texts"
mkdir -p "$work/ko" "$work/m6" "$work/pitch"
"$record" --voice ko "$work/script.txt" "$work/ko" >/dev/null
"$record" --voice ko+m6 "$work/script.txt" "$work/m6" >/dev/null
"$record" --voice ko --pitch 60 "$work/script.txt" "$work/pitch" >/dev/null

n=0 previous=""
while read -r name; do
    raw=$(printf '%03d.raw' "$n")
    echo "$name $prompts/$name.snd $work/m6/$raw" >>"$work/engine.txt"
    echo "$name $prompts/$name.snd $work/ko/$raw" >>"$work/talent.txt"
    echo "$name $work/ko/$raw $work/m6/$raw" >>"$work/voices.txt"
    echo "$name $work/ko/$raw $work/pitch/$raw" >>"$work/pitch.txt"
    [ -z "$previous" ] || echo "$name $work/ko/$previous $work/m6/$raw" >>"$work/texts.txt"
    previous=$raw n=$((n + 1))
done <"$work/names.txt"

echo "the engine against espeak-ng ko+m6, same text (target: median 15 dB or less):"
"$mcd" --pairs "$work/engine.txt" | tail -1
echo "the engine against espeak-ng ko, its own voice talent, same text:"
"$mcd" --pairs "$work/talent.txt" | tail -1
echo "espeak-ng ko against ko+m6, same text:"
"$mcd" --pairs "$work/voices.txt" | tail -1
echo "espeak-ng ko against ko+m6, the next prompt's text:"
"$mcd" --pairs "$work/texts.txt" | tail -1
echo "espeak-ng ko against ko at pitch 60, same text:"
"$mcd" --pairs "$work/pitch.txt" | tail -1
