#!/bin/bash
# The main job as a user sees it, in the small room: run-sim with no options but the room starts
# the robot on its dock, presses the start key, and the robot backs off, cleans, homes, docks and
# charges with no further input. The run ends on its own, docked and charging, with no fall and
# no penetration, the robot's display went through working, homing and charging in that order,
# the floor was cleaned (the cleaning itself ending at the plan complete, before the docking),
# and the picture and figures are there. What the loudspeaker played is sound.wav (16 kHz mono),
# and every begin of a sound on "PlaybackState" is followed by its done (but for a sound still
# playing at the end).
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
# RIFF, WAVE, a 16-byte PCM format of one channel at 16000 Hz (32000 bytes a second, 2 a frame,
# 16 bits), the data: the tape of the simulated loudspeaker.
raw="$out/root/usr/data/sim/audio/played.raw"
tape_bytes=0
[ -f "$raw" ] && tape_bytes=$(stat -c %s "$raw")
header=$(head -c 44 "$out/sound.wav" 2>/dev/null | od -An -tx1 -v | tr -d ' \n')
le32hex() { printf %08x "$1" | sed 's/\(..\)\(..\)\(..\)\(..\)/\4\3\2\1/'; }
expected_header="52494646$(le32hex $((36 + tape_bytes)))57415645666d7420100000000100010080"
expected_header+="3e0000007d00000200100064617461$(le32hex "$tape_bytes")"
[ "$header" = "$expected_header" ] || fail "sound.wav has the header $header, not $expected_header"
[ "$(stat -c %s "$out/sound.wav" 2>/dev/null)" = $((44 + tape_bytes)) ] || fail "sound.wav is not the tape of $tape_bytes bytes"
mapfile -t notices < <(jq -r 'select(.topic == "PlaybackState") | "\(.tick):\(.id)"' "$out/events.jsonl")
# Two have no pair in the record: a done at start-up whose begin came before the scenario driver
# (started last) had subscribed, and the begin of a sound still playing when the run ended.
if [ ${#notices[@]} -gt 0 ] && [ "${notices[0]}" = "-1:0xA03" ]; then
    notices=("${notices[@]:1}")
fi
if [ ${#notices[@]} -gt 0 ] && [[ ${notices[-1]} == *:0xA04 ]]; then
    unset 'notices[-1]'
fi
plays=""
[ ${#notices[@]} -eq 0 ] || plays=$(printf '%s\n' "${notices[@]#*:}" | tr '\n' ' ')
grep -Eq '^(0xA04 0xA03 )*$' <<<"$plays" || fail "begins and dones on PlaybackState out of pairs: $plays"
if compgen -G "$out/root/usr/SNDDATA0/*.snd" >/dev/null; then
    [ -n "$plays" ] || fail "the robot's prompts were there, but no sound played"
fi
finish
