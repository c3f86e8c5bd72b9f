#!/bin/bash
# Speaks a text file of Korean sentences with espeak-ng (voice "ko", pitch raised into about
# 150-250 Hz) into one stream of 16 kHz mono s16le samples: training and test speech for the codec.
# Usage: speak_sentences.sh SENTENCES.txt OUT.raw
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: speak_sentences.sh SENTENCES.txt OUT.raw" >&2; exit 2; }
command -v espeak-ng >/dev/null || { echo "speak_sentences.sh: espeak-ng is not installed" >&2; exit 1; }
command -v sox >/dev/null || { echo "speak_sentences.sh: sox is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
espeak-ng -v ko -p 85 -s 150 -f "$1" -w "$work/speech.wav"
sox -D "$work/speech.wav" -r 16000 -b 16 -c 1 -e signed-integer -t raw "$work/speech.raw"
mv "$work/speech.raw" "$2"
