#!/bin/bash
# Text to WAV through tts_say, one run per prompt of the prompt-text table (as the build renders
# the prompts; set-up included): the speech's length over the processor time of all runs, the
# least of N repetitions, with the load average before and after. With --one the whole table
# goes through one run instead.
#
#   bench/tts_say_speed.sh [--one] [N]     (N = 3; BUILD_DIR = build)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build}
one=0
if [ "${1:-}" = --one ]; then one=1; shift; fi
reps=${1:-3}
tool=$build/speech/tts/engine/tts_say
db=$build/speech/data/tts
[ -x "$tool" ] || { echo "tts_say_speed.sh: $tool is not built" >&2; exit 1; }
[ -f "$db/dbs.am" ] || { echo "tts_say_speed.sh: the data set $db is not built" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tts_say_speed.XXXXXX")
trap 'rm -rf "$work"' EXIT
awk -F'\t' '$2 != "tone" { print $2 }' "$repo/speech/data/voice/prompt_texts.txt" >"$work/texts"

# One repetition: the processor time of every run, then the bytes of every WAV written.
run_all() {
    : >"$work/times"
    rm -f "$work"/*.wav
    if [ "$one" = 1 ]; then
        /usr/bin/time -a -f "%U %S" -o "$work/times" "$tool" --db "$db" --utf8 "$work/all.wav" >/dev/null \
            <"$work/texts" 2>/dev/null
    else
        local k=0
        while IFS= read -r text; do
            k=$((k + 1))
            printf '%s' "$text" >"$work/text"
            /usr/bin/time -a -f "%U %S" -o "$work/times" "$tool" --db "$db" --utf8 "$work/$k.wav" >/dev/null \
                <"$work/text" 2>/dev/null
        done <"$work/texts"
    fi
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
best=
for ((r = 0; r < reps; r++)); do
    run_all
    cpu=$(awk '{ t += $1 + $2 } END { print t }' "$work/times")
    if [ -z "$best" ] || awk -v a="$cpu" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$cpu; fi
done
bytes=$(stat -c %s "$work"/*.wav | awk '{ b += $1 - 44 } END { print b }')
awk -v b="$bytes" -v t="$best" -v n="$(wc -l <"$work/texts")" -v one="$one" 'BEGIN {
    speech = b / 32000
    ratio = t > 0 ? speech / t : 0
    printf "%d texts (%s): %.1f s of speech in %.2f s of processor time: %.0f times real time\n", n,
           one ? "one run" : "one run each", speech, t, ratio
}'
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
