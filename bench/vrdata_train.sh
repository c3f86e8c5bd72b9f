#!/bin/bash
# The recogniser's trained phone models: how long one training over the data set's
# audio/train takes on two cores, the score cache's hit rate when the same frames are scored a
# second time within its rows, the frame classification of a validation split of the training
# voices (where the trainer's settings are chosen) and the held-out frame classification per
# speaker and noise kind.
#
#   bench/vrdata_train.sh            (BUILD_DIR = build; the data set of the build tree)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build}
set_dir=$build/speech/data/vrdata/set
vrdata=$build/speech/data/vrdata/vrdata
vrtool=$build/speech/recognizer/tools/vrtool
for program in "$vrdata" "$vrtool" "$build/speech/data/vrdata/vrdata_am_test"; do
    [ -x "$program" ] || { echo "vrdata_train.sh: $program is not built" >&2; exit 1; }
done
[ -f "$set_dir/done" ] || { echo "vrdata_train.sh: no data set in $set_dir" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
start=$(date +%s.%N)
times=$( { /usr/bin/time -f "%U %S" taskset -c 0,1 "$vrdata" train "$set_dir" "$out/am" >/dev/null; } 2>&1)
end=$(date +%s.%N)
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v s="$start" -v e="$end" -v t="$times" 'BEGIN { split(t, c, " ");
    printf "vrdata train over audio/train on 2 cores: %.1f s wall clock, %.1f s processor time\n", e - s, c[1] + c[2] }'

# One utterance's frames twice in a row: the second copy is all hits when the rows hold the first.
"$vrtool" feat --config "$set_dir/cfg/fe.cfg" "$set_dir/audio/test/0000.raw" "$out/once.htk"
frames=$("$vrtool" htk "$out/once.htk" | tail -n +2 | wc -l)
once=$("$vrtool" amscore --cache "$frames" "$set_dir/am/models.gmirb" "$out/once.htk" | tail -2 | cut -d' ' -f2 | tr '\n' ' ')
python3 - "$out/once.htk" "$out/twice.htk" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
n, period, size, kind = struct.unpack('>iihh', data[:12])
open(sys.argv[2], 'wb').write(struct.pack('>iihh', 2 * n, period, size, kind) + data[12:] + data[12:])
PY
twice=$("$vrtool" amscore --cache "$frames" "$set_dir/am/models.gmirb" "$out/twice.htk" | tail -2 | cut -d' ' -f2 | tr '\n' ' ')
awk -v o="$once" -v t="$twice" -v f="$frames" 'BEGIN { split(o, a, " "); split(t, b, " ");
    printf "score cache, %d frames twice within %d rows: first pass %d scored %d hits; second pass %.1f %% reused\n",
        f, f, a[1], a[2], 100 * (b[2] - a[2]) / (a[1] + a[2]) }'

if [ -x "$build/bench/vrdata_am_choice" ]; then
    echo "training voices without ko+m4 and ko+f3, $("$build/bench/vrdata_am_choice" | tail -1)"
fi
"$build/speech/data/vrdata/vrdata_am_test" --gtest_filter='*HeldOut*' | grep '^frame classification'
