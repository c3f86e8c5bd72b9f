#!/bin/bash
# The speech detector on the recogniser's data set: per noise kind of the held-out set (and on
# voices and noise the set never holds) the share of utterances whose start and stop lie within
# tolerance of the alignment, with the mean and largest onset and offset errors in frames; then
# its time per frame on one core.
#
#   bench/speech_detector.sh          (BUILD_DIR = build)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build}
tests=$build/speech/data/vrdata/vrdata_test
bench=$build/bench/recognizer_frontend_bench
for program in "$tests" "$bench"; do
    [ -x "$program" ] || { echo "speech_detector.sh: $program is not built (the benchmarks: --target benches)" >&2; exit 1; }
done
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
CLEANER_ROOT=$root "$tests" --gtest_filter='VrdataSet.DetectorFinds*' | grep '^speech detector'
taskset -c 0 "$bench" --benchmark_filter=Detector 2>/dev/null | awk '/^BM_Detector/ {
    for (i = 1; i <= NF; ++i) if ($i ~ /^us\/frame=/) { sub(/^us\/frame=/, "", $i); sub(/s$/, "", $i);
        printf "speech detector: %.2f us per frame on one core\n", $i } }'
