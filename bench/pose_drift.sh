#!/bin/bash
# How far the robot's own pose strayed from the ground truth in kept runs, and what the planner
# then saw: a robot whose pose has drifted cleans floor of its map that lies outside the room.
#
#   bench/pose_drift.sh DIR...
#
# Each DIR is a kept run folder (scripts/run-sim.sh --out) named ROOM-PLANNER-SEED. From
# trace.csv it carries the robot's pose (pose_x_mm, pose_y_mm, pose_theta_cdeg) into the room
# through the frame the pose had against the truth when it was last set (the first packet, and
# every packet where the pose jumps by more than 50 mm or 10 degrees beyond what the robot did:
# the pose set anew off the dock). Per run: the pose's distance from the truth at the end and
# its worst; the share of the packets, of the whole run and of its second half, whose carried
# pose lies more than 150 mm outside the room's size (the room file in DIR/root); and the
# travel the pose counted while the robot neither moved nor turned (its wheels slipping against
# what holds it).
set -euo pipefail

source "$(dirname "$0")/run_folders.sh"

[ $# -gt 0 ] || { echo "usage: bench/pose_drift.sh DIR..." >&2; exit 2; }

for dir in "$@"; do
    dir=${dir%/}
    group=$(run_folder_group "$dir") || exit 2
    IFS=$'\t' read -r room planner <<<"$group"
    if [ ! -f "$dir/trace.csv" ]; then
        echo "pose_drift: $dir has no trace.csv: left out" >&2
        continue
    fi
    size=$(cat "$dir"/root/usr/rcfg/sim/rooms/*.room 2>/dev/null | awk '$1 == "size" { print $2, $3; exit }') || true
    awk -F, -v label="$room $planner seed ${dir##*-}" -v size="$size" '
    function wrap(a) {
        while (a > 180) a -= 360
        while (a <= -180) a += 360
        return a
    }
    # The frame that carries the pose of this packet onto its truth.
    function set_frame() {
        turn = (tt - pt) * rad
        c = cos(turn); s = sin(turn)
        ox = tx - (c * px - s * py); oy = ty - (s * px + c * py)
    }
    BEGIN { rad = atan2(0, -1) / 180; margin = 150; split(size, wh, " "); sized = (wh[1] > 0 && wh[2] > 0) }
    NR == 1 {
        for (i = 1; i <= NF; i++) col[$i] = i
        if (!("pose_x_mm" in col) || !("x_mm" in col)) { print "pose_drift: " FILENAME " lacks the pose or truth columns" > "/dev/stderr"; exit 1 }
        next
    }
    {
        t = $col["t_s"]; tx = $col["x_mm"]; ty = $col["y_mm"]; tt = $col["theta_deg"]
        px = $col["pose_x_mm"]; py = $col["pose_y_mm"]; pt = $col["pose_theta_cdeg"] / 100
        n++
        if (n == 1) {
            set_frame()
        } else {
            truth_step = sqrt((tx - ltx) ^ 2 + (ty - lty) ^ 2)
            pose_step = sqrt((px - lpx) ^ 2 + (py - lpy) ^ 2)
            turn_gap = wrap((pt - lpt) - (tt - ltt))
            if (pose_step - truth_step > 50 || turn_gap > 10 || turn_gap < -10) {
                set_frame()
            } else if (truth_step < 0.5 && wrap(tt - ltt) < 0.1 && wrap(tt - ltt) > -0.1) {
                standing += pose_step
            }
        }
        X = ox + c * px - s * py; Y = oy + s * px + c * py
        err = sqrt((X - tx) ^ 2 + (Y - ty) ^ 2)
        if (err > worst) worst = err
        time[n] = t
        out[n] = sized && (X < -margin || Y < -margin || X > wh[1] + margin || Y > wh[2] + margin)
        ltx = tx; lty = ty; ltt = tt; lpx = px; lpy = py; lpt = pt
    }
    END {
        if (n == 0) { print "pose_drift: " FILENAME " holds no packet" > "/dev/stderr"; exit 1 }
        half = time[n] / 2
        for (i = 1; i <= n; i++) {
            all += out[i]
            if (time[i] >= half) { late++; late_out += out[i] }
        }
        if (sized)
            where = sprintf("outside the room %.0f %% of the run, %.0f %% of its second half", 100 * all / n, 100 * late_out / late)
        else
            where = "outside the room unknown (no room size)"
        printf "%s: pose %.2f m off at the end (worst %.2f m); %s; %.2f m counted standing\n", label, err / 1000, worst / 1000, where, standing / 1000
    }' "$dir/trace.csv"
done
