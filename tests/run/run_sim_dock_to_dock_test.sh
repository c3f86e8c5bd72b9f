#!/bin/bash
# The main job as a user sees it, in the small room: run-sim with no options but the room starts
# the robot on its dock, presses the start key, and the robot backs off, cleans, homes, docks and
# charges with no further input. The run ends on its own, docked and charging, with no fall and
# no penetration, the robot's display went through working, homing and charging in that order,
# the floor was cleaned (the cleaning itself ending at the plan complete, before the docking),
# and the picture and figures are there.
# shellcheck source=tests/run/run_sim_test_support.sh
. "$(dirname "$0")/run_sim_test_support.sh"

out="$work/run"
"$run_sim" r9 --out "$out" >"$work/run.log" 2>&1 || fail "the run failed: $(tail -5 "$work/run.log")"
summary="$out/summary.json"
checks=(
    '.end_reason == "docked"|ended by: \(.end_reason)'
    '.docked|not docked'
    '.final_state == "charging"|final state: \(.final_state)'
    '.falls == 0|falls: \(.falls)'
    '.penetrations == 0|penetrations: \(.penetrations)'
    '.coverage_brush >= 0.7|cleaned only \(.coverage_brush) of the floor'
    '.docked_seconds > 30|docked at \(.docked_seconds) s: it never left'
    '.plan_seconds > 0 and .plan_seconds < .docked_seconds|cleaning ended at \(.plan_seconds) s, docked at \(.docked_seconds) s'
)
for check in "${checks[@]}"; do
    IFS='|' read -r condition message <<<"$check"
    jq -e "$condition" "$summary" >/dev/null 2>&1 || fail "$(jq -r "\"$message\"" "$summary" 2>/dev/null || echo "no summary")"
done
# The robot's own states on its display, as the simulated board received them.
states=$(jq -r 'select(.name == "Dashboard") | .state_name' "$out/events.jsonl" | uniq | tr '\n' ' ')
grep -Eq '(^| )working .*homing .*charging $' <<<"$states" || fail "display states out of order: $states"
grep -q "the start key at 5 s starts the zigzag run from the dock" "$work/run.log" || fail "run-sim did not say how the run starts"
grep -q "^  docked              yes" "$work/run.log" || fail "the figures do not say the robot docked"
[ "$(head -c 4 "$out/run.png" | tail -c 3)" = PNG ] || fail "run.png is no PNG"
finish
