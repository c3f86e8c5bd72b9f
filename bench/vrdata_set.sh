#!/bin/bash
# The recogniser's data set: how long `vrdata set` takes on two cores (wall clock and processor
# time, with the load average before and after) and the corpus's size per folder (utterances,
# words, minutes of audio and megabytes).
#
#   bench/vrdata_set.sh [SEED]        (SEED = 1; BUILD_DIR = build)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build}
vrdata=$build/speech/data/vrdata/vrdata
[ -x "$vrdata" ] || { echo "vrdata_set.sh: $vrdata is not built" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
start=$(date +%s.%N)
times=$( { /usr/bin/time -f "%U %S" taskset -c 0,1 "$vrdata" set "$out/set" --seed "${1:-1}" >/dev/null; } 2>&1)
end=$(date +%s.%N)
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v s="$start" -v e="$end" -v t="$times" 'BEGIN { split(t, c, " ");
    printf "vrdata set on 2 cores: %.1f s wall clock, %.1f s processor time\n", e - s, c[1] + c[2] }'
echo "vocabulary: $(wc -l < "$out/set/vocab.txt") words"
for folder in train test oog tts; do
    dir=$out/set/audio/$folder
    utterances=$(wc -l < "$dir/list.txt")
    words=$(cut -f1 "$dir/list.txt" | while read -r name; do cat "$dir/$name.txt"; done | LC_ALL=C awk "{ n += NF } END { print n + 0 }")
    bytes=$(cat "$dir"/*.raw | wc -c)
    awk -v f="$folder" -v u="$utterances" -v w="$words" -v b="$bytes" \
        'BEGIN { printf "%-6s %4d utterances %5d words %6.1f minutes %6.1f MB\n", f, u, w, b / 32000 / 60, b / 1e6 }'
done
