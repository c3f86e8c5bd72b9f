#!/bin/bash
# Docking success from the twenty seeded start poses (within 2.5 m of the dock and 60 degrees of
# its axis): each pose is one run of the docking-pose test program in the sandbox; prints each
# pose's outcome and the count that ended on the charging contacts within three simulated minutes.
#
#   bench/docking_poses.sh [BUILD_DIR]
set -uo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${BUILD_DIR:-$repo/build}}
program="$build/tests/navigation/navigation_docking_pose_run"
[ -x "$program" ] || { echo "docking_poses: $program is not built" >&2; exit 1; }

docked=0
for pose in $(seq 0 19); do
    log=$(DOCKING_POSE=$pose "$repo/tests/sandbox/sandbox.sh" "$program" 2>&1)
    status=$?
    line=$(grep -o 'docking pose [0-9]*: .*' <<<"$log" || true)
    case "$line" in
        *", docked, "*) docked=$((docked + 1)); echo "pose $pose: docked (${line#*: })" ;;
        "") echo "pose $pose: the run failed (exit $status): $(grep -m1 -o 'Failure.*\|error:.*' <<<"$log" || true)" ;;
        *) echo "pose $pose: not docked (${line#*: })" ;;
    esac
done
echo "docking success: $docked of 20 poses"
