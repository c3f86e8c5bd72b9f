#!/bin/bash
# The same seed gives the same run: two lockstep runs of the planner alone (without the
# application, whose timers follow the wall clock) in the room with the dock, seed 1, give the
# same trace bit for bit but for the wall-clock latency column, and say they are reproducible.
# shellcheck source=tests/run/run_sim_test_support.sh
. "$(dirname "$0")/run_sim_test_support.sh"

for n in 1 2; do
    "$run_sim" --room r3 --no-app --seed 1 --limit 30 --out "$work/run$n" >"$work/run$n.log" 2>&1 ||
        fail "run $n failed: $(tail -5 "$work/run$n.log")"
    [ "$(jq -r .reproducible "$work/run$n/summary.json" 2>/dev/null)" = true ] || fail "run $n is not reproducible"
    # Every column but latency_ms.
    column=$(head -1 "$work/run$n/trace.csv" | tr ',' '\n' | grep -n '^latency' | cut -d: -f1)
    [ -n "$column" ] || fail "run $n: trace.csv has no latency column"
    cut -d, -f"1-$((column - 1)),$((column + 1))-" "$work/run$n/trace.csv" >"$work/trace$n.csv"
done
[ "$(wc -l <"$work/trace1.csv")" -gt 1000 ] || fail "the trace is too short to compare: $(wc -l <"$work/trace1.csv") lines"
if ! cmp -s "$work/trace1.csv" "$work/trace2.csv"; then
    fail "the traces differ from line $(cmp "$work/trace1.csv" "$work/trace2.csv" | grep -o 'line [0-9]*')"
fi
finish
