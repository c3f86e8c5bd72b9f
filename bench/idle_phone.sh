#!/bin/bash
# The robot left on its dock for its user for two robot hours (scripts/run-sim.sh --idle,
# lockstep) with a phone on the control port that says {"SESSION":"ALIVE"} every 5 robot seconds:
# how many answers it heard of how many it asked for (all, when the link and "/time" keep up).
# The test run_sim_idle_phone_test is its short form (and drives by joystick besides).
#
#   bench/idle_phone.sh [ROBOT_SECONDS] [TIME_SCALE]      (default 7200 and 30)
#
# The phone keeps to the robot clock by the run's progress file: at a time scale of 30 the 2 robot
# seconds between its ALIVE and the link's alive time-out are 67 ms of the machine's time, so run
# it on a machine that is not loaded, or with a smaller scale.
# BUILD_DIR as for scripts/run-sim.sh (its run_sim_phone_test and cleanerd_sim are used). The
# run goes in a network namespace of its own (the robot's fixed ports), so it needs the rights to
# make one (root); the run's files are removed unless it fails.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build}
seconds=${1:-7200}
scale=${2:-30}
[[ $seconds =~ ^[0-9]+$ ]] && [[ $scale =~ ^[0-9]+$ ]] && [ "$scale" -gt 0 ] || {
    echo "usage: bench/idle_phone.sh [ROBOT_SECONDS] [TIME_SCALE]" >&2
    exit 2
}
cmake --build "$build" --target run_sim_phone_test cleanerd_sim >/dev/null
CLEANER_SIM_PROGRAM="$build/cleanerd_sim" CLEANER_IDLE_ROBOT_SECONDS=$seconds CLEANER_IDLE_SPEED=$scale \
    "$repo/tests/link/netns.sh" "$build/tests/run/run_sim_phone_test" --gtest_filter='RunSimIdle.APhoneSayingAlive*'
