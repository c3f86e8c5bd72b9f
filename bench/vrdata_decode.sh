#!/bin/bash
# The configured decoders of the data set on one core: the real-time factor over every held-out
# file (audio/test) of "decode_commands" and "decode_words" with the prepass and reversed pass on
# and off, and of the phone-loop first pass "decode"; the peak memory of one decode (the longest
# file alone); then the accuracies per held-out speaker, of the TTS set and of the first pass, as
# the data-set tests print them. The word decoder's compute throttle is off (vrtool never sets
# it), so the figures are the decoder's own work.
#
#   bench/vrdata_decode.sh            (BUILD_DIR = build; the data set of the build tree)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build}
set_dir=$build/speech/data/vrdata/set
vrtool=$build/speech/recognizer/tools/vrtool
test_program=$build/speech/data/vrdata/vrdata_decode_test
for program in "$vrtool" "$test_program"; do
    [ -x "$program" ] || { echo "vrdata_decode.sh: $program is not built" >&2; exit 1; }
done
[ -f "$set_dir/done" ] || { echo "vrdata_decode.sh: no data set in $set_dir" >&2; exit 1; }

files=("$set_dir"/audio/test/*.raw)
bytes=$(cat "${files[@]}" | wc -c)
seconds=$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 32000 }')
longest=$(wc -c "${files[@]}" | sort -n | tail -2 | head -1 | awk '{ print $2 }')
echo "held-out set: ${#files[@]} files, $seconds s of audio; the throttle is off"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

# One run on core 0: processor seconds (user + system) and peak resident memory in kB.
measure() {
    { /usr/bin/time -f "%U %S %M" taskset -c 0 "$vrtool" decode --config "$set_dir/cfg/engine.cfg" "$@" \
        >/dev/null; } 2>&1 | tail -1
}

for run in "decode_commands prepass=false" "decode_commands prepass=true" "decode_words prepass=false" \
    "decode_words prepass=true" "decode prepass=false" "decode prepass=true"; do
    read -r section prepass <<<"$run"
    all=$(measure --section "$section" --set "$prepass" "${files[@]}")
    one=$(measure --section "$section" --set "$prepass" "$longest")
    awk -v s="$section" -v p="$prepass" -v a="$all" -v o="$one" -v t="$seconds" 'BEGIN {
        split(a, x, " "); split(o, y, " ");
        printf "%s %s: %.1f s processor time, real-time factor %.4f; one decode (%s) peak %.1f MB\n",
               s, p, x[1] + x[2], (x[1] + x[2]) / t, "longest file", y[3] / 1024 }'
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

# The accuracies, per held-out speaker, as the tests measure them.
"$test_program" --gtest_filter='VrdataDecode.Configured*:VrdataDecode.TheFirstPass*:VrdataDecode.TheTtsSet*' |
    grep -v '^\[' || true
