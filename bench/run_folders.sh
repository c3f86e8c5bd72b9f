# Sourced by the bench scripts that read kept run folders (scripts/run-sim.sh --out), named
# ROOM-PLANNER-SEED as bench/planner_runs.sh names them.

# Prints "ROOM<tab>PLANNER" for a run folder; fails with a message for any other name.
run_folder_group() {
    local name rest
    name=$(basename "$1")
    rest=${name%-*}
    if [ "$rest" = "$name" ] || [ "${rest%-*}" = "$rest" ]; then
        echo "$(basename "$0"): $1 is not a run folder named ROOM-PLANNER-SEED" >&2
        return 2
    fi
    printf '%s\t%s\n' "${rest%-*}" "${rest##*-}"
}
