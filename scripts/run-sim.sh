#!/bin/bash
# The main job: a cleaning run of the simulated robot in a simulated room.
# Sets up what is missing and builds; the run itself needs the robot program and the simulated
# robot, which are not built yet (see README.md).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build}

"$repo/scripts/deps.sh"
cmake -S "$repo" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$(nproc)"

# The application, navigation and planning services that would clean are not built yet.
echo "run-sim: the application, navigation and planning services are not built yet; no cleaning run is possible." >&2
exit 2
