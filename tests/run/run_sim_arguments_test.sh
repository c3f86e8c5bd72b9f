#!/bin/bash
# What run-sim says about bad arguments: each case's exit status and a line of its message. The
# output folder, the cleaning mode and the start are checked before anything is set up or built
# (--mode names the cleaning mode; the pace it once named is --lockstep or --realtime), and so
# is the voice setting; a bad room names the user's file and every bad line.
# shellcheck source=tests/run/run_sim_test_support.sh
. "$(dirname "$0")/run_sim_test_support.sh"

touch "$work/a-file"
printf 'size 3000 3000\nwall 0 0 1e12 0\nstart 500 500 0\nleg 1 1 -4\n' >"$work/bad.room"
# No program given: a run that got past the checks would set up and build into $work/build.
cases=(
    "2|run-sim: --out needs a value|--out"
    "2|run-sim: --out needs a value|--out --room r0"
    "1|run-sim: --out \"$work/a-file\" is not a folder|--out $work/a-file"
    "1|run-sim: no room \"nowhere\"|nowhere --out $work/x"
    "2|run-sim: unknown option --fast|--fast"
    "2|the pace is --lockstep|--mode lockstep"
    "2|the pace is --realtime|--room r0 --mode realtime"
    "1|run-sim: --mode must be zigzag, sector or spot|--mode circles"
    "1|run-sim: --start must be dock or floor|--start sofa"
    "1|run-sim: --start dock: r0_empty.room has no dock|r0 --start dock"
    "1|run-sim: spot cleaning starts off the dock|r3 --mode spot --start dock"
    "1|run-sim: --idle waits for a user of the application|--idle --no-app"
    "1|run-sim: spot cleaning is the application's|r0 --mode spot --no-app"
    "2|run-sim: --voice must be home or shop, not \"office\"|--voice office"
    "2|run-sim: --voice needs a value|--voice --room r0"
)
for case in "${cases[@]}"; do
    IFS='|' read -r want message args <<<"$case"
    # shellcheck disable=SC2086
    output=$(env -u CLEANER_SIM_PROGRAM BUILD_DIR="$work/build" "$run_sim" $args 2>&1)
    status=$?
    [ "$status" = "$want" ] || fail "$args: exit status $status, not $want"
    grep -qF -- "$message" <<<"$output" || fail "$args: no \"$message\" in: $output"
done
[ ! -e "$work/build" ] || fail "a bad argument still set up or built"

# A bad room: reported with the user's file and each bad line, after the run could not start.
output=$("$run_sim" --room "$work/bad.room" --out "$work/bad" 2>&1)
status=$?
[ "$status" = 1 ] || fail "bad room: exit status $status, not 1"
for line in "$work/bad.room:2: coordinate 1e+12 is beyond +-60000" "$work/bad.room:4: radius must be positive"; do
    grep -qF -- "$line" <<<"$output" || fail "bad room: no \"$line\" in: $output"
done
finish
