#!/bin/bash
# Intelligibility proxy of the robot's prompts: the mel-cepstral distance of the spectral envelopes
# (tts_mcd) between the engine's speech of each prompt text (the build's prompt set SNDDATA0) and
# espeak-ng Korean of the same text, medians over the spoken prompts.
#
# The references: ko+m6, a variant that no voice or model of the project is made from, at the
# recorder's pitch (99) and at the engine's own pitch, and plain ko (the engine's voice talent) at
# the engine's own pitch. The engine's pitch is its prompt's median F0 (tts_mcd --pitch); the
# reference is the rendering of the pitch grid 60, 65 .. 95, 99 whose median F0 lies nearest.
#
# The tool's calibration, in voices used for nothing else (ko+m6 and ko+Mike): one rendering
# against itself 5 ms later (the frames fall elsewhere on the speech), one voice at two
# pitches of one text, both at or under 50 (espeak-ng raises a voice's formants with its pitch
# above 50, so 99 against 60 is a different vocal tract too: printed beside), the two voices on
# one text, and the two voices on different texts (each prompt against the next one).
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
    [ -x "$need" ] || { echo "tts_intelligibility: $need is not built (the benchmarks: --target benches)" >&2; exit 1; }
done
[ -d "$prompts" ] || { echo "tts_intelligibility: no prompt set in $prompts" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk -F'\t' '$2 != "tone" && $1 != "" { print $1 > "'"$work"'/names.txt"; print $2 > "'"$work"'/script.txt" }' "$texts"
grid="60 65 70 75 80 85 90 95 99"

# VOICE PITCH: the script spoken into $work/VOICE-PITCH/NNN.raw (once).
take() {
    local dir=$work/$1-$2
    if [ ! -d "$dir" ]; then
        mkdir -p "$dir"
        "$record" --voice "$1" --pitch "$2" "$work/script.txt" "$dir" >/dev/null
    fi
    echo "$dir"
}

pitch() {
    "$mcd" --pitch "$1" | awk '{ print $1 }'
}

# VOICE: per prompt, the rendering of the grid whose median F0 lies nearest the engine's.
matched() {
    local voice=$1 n=0 name engine best p f0 raw
    for p in $grid; do take "$voice" "$p" >/dev/null; done
    while read -r name; do
        raw=$(printf '%03d.raw' "$n")
        engine=$(pitch "$prompts/$name.snd")
        best=$(for p in $grid; do
            f0=$(pitch "$work/$voice-$p/$raw")
            awk -v p="$p" -v a="$engine" -v b="$f0" 'BEGIN { d = log((a + 1) / (b + 1)); print (d < 0 ? -d : d), p }'
        done | sort -g | head -1 | awk '{ print $2 }')
        echo "$name $prompts/$name.snd $work/$voice-$best/$raw"
        echo "$best" >>"$work/$voice-picks.txt"
        n=$((n + 1))
    done <"$work/names.txt" >"$work/$voice-matched.txt"
}

# LIST A-DIR B-DIR [next]: "NAME A B" a prompt, B on the same text or (next) on the next one's.
pairs() {
    local n=0 previous="" name raw
    while read -r name; do
        raw=$(printf '%03d.raw' "$n")
        if [ "${4:-}" != next ]; then
            echo "$name $2/$raw $3/$raw"
        elif [ -n "$previous" ]; then
            echo "$name $2/$previous $3/$raw"
        fi
        previous=$raw n=$((n + 1))
    done <"$work/names.txt" >"$work/$1.txt"
}

engines() {
    local n=0 name
    while read -r name; do
        echo "$name $prompts/$name.snd $1/$(printf '%03d.raw' "$n")"
        n=$((n + 1))
    done <"$work/names.txt" >"$work/engine-$2.txt"
}

figure() {
    echo "$1:"
    "$mcd" --pairs "$work/$2.txt" | tail -1
}

# The take of ko+m6 at 99 without its first 80 samples.
shifted=$work/ko+m6-99-later
mkdir -p "$shifted"
for raw in "$(take ko+m6 99)"/*.raw; do
    tail -c +161 "$raw" >"$shifted/$(basename "$raw")"
done

pairs shift "$(take ko+m6 99)" "$shifted"
pairs pitch-m6 "$(take ko+m6 50)" "$(take ko+m6 20)"
pairs pitch-mike "$(take ko+Mike 50)" "$(take ko+Mike 20)"
pairs raise-m6 "$(take ko+m6 99)" "$(take ko+m6 60)"
pairs voices "$(take ko+m6 99)" "$(take ko+Mike 99)"
pairs texts "$(take ko+m6 99)" "$(take ko+Mike 99)" next
figure "calibration: ko+m6 against itself 5 ms later (small)" shift
figure "calibration: ko+m6 at pitch 50 against 20, same text (small)" pitch-m6
figure "calibration: ko+Mike at pitch 50 against 20, same text (small)" pitch-mike
figure "calibration: ko+m6 at pitch 99 against 60, same text (the pitch with espeak-ng's formant raise)" raise-m6
figure "calibration: ko+m6 against ko+Mike, same text (about 13 dB)" voices
figure "calibration: ko+m6 against ko+Mike, the next prompt's text (about 30 dB)" texts

engines "$(take ko+m6 99)" m6
matched ko
matched ko+m6
echo "engine F0 (median of the prompts' medians): $(while read -r name; do pitch "$prompts/$name.snd"; done <"$work/names.txt" | sort -g | awk '{ a[NR] = $1 } END { print a[int(NR / 2) + 1] }') Hz;" \
    "reference pitches picked, ko: $(sort -n "$work/ko-picks.txt" | uniq -c | awk '{ printf "%s%s x%s", s, $2, $1; s = ", " }')"
figure "the engine against espeak-ng ko+m6 at pitch 99, same text (target: median 15 dB or less)" engine-m6
figure "the engine against espeak-ng ko+m6 at the engine's pitch, same text" ko+m6-matched
figure "the engine against espeak-ng ko, its voice talent, at the engine's pitch, same text" ko-matched
