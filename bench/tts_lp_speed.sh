#!/bin/bash
# Text to WAV through tts_lp --wav: the speech's length over the processor time of the whole run
# (set-up included), the least of N runs, with the load average before and after. The texts are
# the prompt-text table's where the voice folder has one, else the voice script's lines.
#
#   bench/tts_lp_speed.sh [N]     (N = 5; BUILD_DIR = build)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build}
reps=${1:-5}
tool=$build/speech/tts/prosody/tts_lp
[ -x "$tool" ] || { echo "tts_lp_speed.sh: $tool is not built" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tts_lp_speed.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The data folder: the generated voice, the dictionary and the class file side by side.
mkdir "$work/db"
ln -s "$build"/speech/data/voice/db/* "$build"/speech/data/dict/DICT*.dat \
    "$build"/speech/data/prosody/textclass_red.dat "$work/db/"
table=$repo/speech/data/voice/prompt_texts.txt
if [ -f "$table" ]; then
    awk -F'\t' '$2 != "tone" { print $2 }' "$table" >"$work/texts"
else
    cut -f2- "$repo/speech/data/voice/voice_script.txt" >"$work/texts"
fi

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
best=
for ((k = 0; k < reps; k++)); do
    /usr/bin/time -f "%U %S" -o "$work/time" "$tool" --db "$work/db" --utf8 --wav "$work/out.wav" \
        <"$work/texts" >/dev/null 2>"$work/err"
    cpu=$(awk '{ print $1 + $2 }' "$work/time")
    if [ -z "$best" ] || awk -v a="$cpu" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$cpu; fi
done
bytes=$(stat -c %s "$work/out.wav")
awk -v b="$bytes" -v t="$best" -v n="$(wc -l <"$work/texts")" 'BEGIN {
    speech = (b - 44) / 32000
    # The ratio first: a ">" among print arguments would be read as a redirection.
    ratio = t > 0 ? speech / t : 0
    printf "%d texts: %.1f s of speech in %.2f s of processor time: %.0f times real time\n", n, speech, t, ratio
}'
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
