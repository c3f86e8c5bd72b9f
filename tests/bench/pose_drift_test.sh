#!/bin/bash
# bench/pose_drift.sh on a made-up run: the pose set anew once the robot has backed 100 mm (a
# jump, not drift), a drive, wheels slipping for 400 mm against what holds the robot, a drive on
# until the drifted pose lies beyond the far wall, and a turn on the spot whose pose creeps (not
# standing). The same run without its room file, a folder without a trace and a folder not
# named as a run.
set -euo pipefail
drift=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Packet I: the truth X Y THETA and the pose PX PY PTHETA (hundredths of a degree).
packet() { printf '%d.%02d,%s,%s,%s,%s,%s,%s\n' $(($1 / 50)) $((($1 % 50) * 2)) "${@:2}"; }

run=$work/r9-zigzag-2
mkdir -p "$run/root/usr/rcfg/sim/rooms"
printf 'size 4000 2800\ndock 2000 120 90\n' >"$run/root/usr/rcfg/sim/rooms/r9_small.room"
{
    echo "t_s,x_mm,y_mm,theta_deg,pose_x_mm,pose_y_mm,pose_theta_cdeg"
    for ((i = 0; i < 10; i++)); do packet $i 2000 $((200 + 10 * i)) 90 $((10 * i)) 0 0; done
    for ((i = 10; i < 110; i++)); do packet $i 2000 $((300 + 10 * (i - 10))) 90 $((10 * (i - 10))) 0 0; done
    for ((i = 110; i < 160; i++)); do packet $i 2000 1290 90 $((990 + 8 * (i - 109))) 0 0; done
    for ((i = 160; i < 300; i++)); do packet $i 2000 $((1290 + 10 * (i - 159))) 90 $((1390 + 10 * (i - 159))) 0 0; done
    for ((i = 300; i < 310; i++)); do packet $i 2000 2690 $((90 + i - 299)) $((2790 + i - 299)) 0 $((100 * (i - 299))); done
} >"$run/trace.csv"
bare=$work/r9-sector-2
mkdir -p "$bare"
cp "$run/trace.csv" "$bare/"
mkdir -p "$work/r9-zigzag-3"

output=$("$drift" "$run" "$bare" "$work/r9-zigzag-3" 2>"$work/err")
want="r9 zigzag seed 2: pose 0.41 m off at the end (worst 0.41 m); outside the room 8 % of the run, 15 % of its second half; 0.40 m counted standing
r9 sector seed 2: pose 0.41 m off at the end (worst 0.41 m); outside the room unknown (no room size); 0.40 m counted standing"
if [ "$output" != "$want" ]; then
    echo "pose_drift_test: got"$'\n'"$output"$'\n'"want"$'\n'"$want" >&2
    exit 1
fi
grep -q "r9-zigzag-3 has no trace.csv: left out" "$work/err" || {
    echo "pose_drift_test: a folder without trace.csv is not named: $(cat "$work/err")" >&2
    exit 1
}
status=0
"$drift" "$work/notarun" 2>/dev/null || status=$?
[ "$status" = 2 ] || { echo "pose_drift_test: a folder not named ROOM-PLANNER-SEED gave $status, not 2" >&2; exit 1; }
echo "pose_drift_test: ok"
