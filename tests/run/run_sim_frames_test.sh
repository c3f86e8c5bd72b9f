#!/bin/bash
# The ceiling camera's frames of a run of the planner alone: with --frames, one row of frames.csv per delivered frame
# with the columns scripts rely on, one frames/NNNNNN.pgm (320 x 240 luma) per row, a contact
# sheet frames.png, frames about every 300 mm travelled, and the pose of each row is the true
# pose of the trace at that tick.
# shellcheck source=tests/run/run_sim_test_support.sh
. "$(dirname "$0")/run_sim_test_support.sh"

out="$work/run"
"$run_sim" --room r0 --no-app --seed 2 --limit 40 --frames --out "$out" >"$work/run.log" 2>&1 ||
    fail "the run failed: $(tail -5 "$work/run.log")"
header="frame,tick,t,x,y,theta,sensor,exposure,gain,frame_rate,mean_luma"
[ "$(head -1 "$out/frames.csv")" = "$header" ] || fail "frames.csv header: $(head -1 "$out/frames.csv")"
rows=$(($(wc -l <"$out/frames.csv") - 1))
[ "$rows" -ge 10 ] || fail "only $rows frames in 40 s"
[ "$(find "$out/frames" -name '*.pgm' | wc -l)" = "$rows" ] || fail "not one picture per frame"
[ "$(head -c 15 "$out/frames/000001.pgm" | tr '\n' ' ')" = "P5 320 240 255 " ] || fail "000001.pgm is no 320 x 240 picture"
[ "$(head -c 4 "$out/frames.png" | tail -c 3)" = PNG ] || fail "frames.png is no PNG"
# Consecutive frames lie about 300 mm of travel apart (straight lanes, then turns).
awk -F, 'NR > 2 && p != "" { d = sqrt(($4 - px)^2 + ($5 - py)^2); if (d > 450) bad++ }
         NR > 1 { p = 1; px = $4; py = $5 } END { exit bad > 0 }' "$out/frames.csv" ||
    fail "frames more than 450 mm apart"
# The true pose of a frame's tick in the trace.
ticks=$(head -1 "$out/trace.csv" | tr ',' '\n' | grep -n -x -e tick -e x_mm -e y_mm | cut -d: -f1 | tr '\n' ' ')
read -r tick_col x_col y_col <<<"$ticks"
if [ -n "${y_col:-}" ]; then
    awk -F, -v t="$tick_col" -v x="$x_col" -v y="$y_col" '
        FNR == NR { if (FNR > 1) { tx[$t] = $x; ty[$t] = $y }; next }
        FNR > 1 && ($2 in tx) { n++; if ((tx[$2] - $4)^2 + (ty[$2] - $5)^2 > 4) bad++ }
        END { exit (n == 0 || bad > 0) }' "$out/trace.csv" "$out/frames.csv" ||
        fail "a frame's pose is not the trace's true pose at its tick"
else
    fail "trace.csv lacks tick, x_mm or y_mm: $(head -1 "$out/trace.csv")"
fi
finish
