#!/bin/bash
# The speech back end's speed figures as the minimum processor time of N repetitions (the least
# disturbed run on a shared machine), with the load average before and after:
# the decoder per frame and the bench piece's selection (/0) and selection plus waveform (/1).
#
#   bench/tts_speed.sh [N]        (N = 10; BUILD_DIR = build)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build}
reps=${1:-10}
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for bench in tts_amr_bench tts_backend_bench; do
    [ -x "$build/bench/$bench" ] || { echo "$bench: not built (cmake --build $build --target benches)" >&2; continue; }
    "$repo/tests/sandbox/sandbox.sh" "$build/bench/$bench" --benchmark_filter="${TTS_BENCH_FILTER:-.}" \
        --benchmark_repetitions="$reps" --benchmark_format=csv 2>/dev/null |
        awk -F, '/^"BM_/ && $1 !~ /_(mean|median|stddev|cv)"$/ {
                     name = $1; gsub(/"/, "", name)
                     if (!(name in best) || $4 + 0 < best[name]) { best[name] = $4 + 0; unit[name] = $5 }
                     if (!(name in order)) order[name] = ++count
                 }
                 END {
                     for (n in order) list[order[n]] = n
                     for (i = 1; i <= count; i++)
                         printf "%-32s min cpu %10.3f %s\n", list[i], best[list[i]], unit[list[i]]
                 }'
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
