#!/bin/bash
# Renders one prompt set: every NAME<TAB>text line of TEXTS becomes OUTDIR/NAME.snd, raw 16 kHz
# mono signed 16-bit little-endian samples. Spoken prompts come from tts_say at SPEED; the
# "tone" lines are made by sox (the ding a decaying chime, the silence half a second of zeros).
# The set is written beside OUTDIR and renamed into place, so a failed run leaves no half set.
#   render_prompts.sh TTS_SAY DBDIR SPEED SOX TEXTS OUTDIR
set -euo pipefail
[ $# = 6 ] || { echo "usage: render_prompts.sh TTS_SAY DBDIR SPEED SOX TEXTS OUTDIR" >&2; exit 2; }
say=$1 db=$2 speed=$3 sox=$4 texts=$5 out=$6
work="$out.new"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
raw=(-r 16000 -b 16 -c 1 -e signed-integer -t raw)
count=0
while IFS=$'\t' read -r name text; do
    [ -n "$name" ] || continue
    [[ $name =~ ^SND_[A-Z0-9_]+$ ]] || { echo "render_prompts: bad prompt name \"$name\" in $texts" >&2; exit 1; }
    case "$name:$text" in
        SND_SYSTEM_DDING:tone)
            "$sox" -D -n "${raw[@]}" "$work/$name.snd" synth 0.4 sine 1320 fade q 0.005 0.4 0.35 vol 0.5 ;;
        SND_SYSTEM_SILENCE:tone)
            "$sox" -D -n "${raw[@]}" "$work/$name.snd" trim 0 0.5 ;;
        *:tone)
            echo "render_prompts: $name has no tone" >&2; exit 1 ;;
        *)
            # The engine's WAV: its 44-byte header, then the samples.
            printf '%s' "$text" | "$say" --db "$db" --speed "$speed" --utf8 "$work/$name.wav" >/dev/null 2>&1 ||
                { echo "render_prompts: tts_say failed on $name" >&2; exit 1; }
            tail -c +45 "$work/$name.wav" >"$work/$name.snd"
            rm -f "$work/$name.wav" ;;
    esac
    [ -s "$work/$name.snd" ] || { echo "render_prompts: $name came out empty" >&2; exit 1; }
    count=$((count + 1))
done <"$texts"
[ $count -gt 0 ] || { echo "render_prompts: no prompt in $texts" >&2; exit 1; }
rm -rf "$out"
mv "$work" "$out"
trap - EXIT
