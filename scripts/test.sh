#!/bin/bash
# Sets up what is missing, configures, builds and runs every test with ctest.
# Environment: BUILD_DIR (default build), JOBS (default: number of cores), CI=true adds -Werror.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build}
jobs=${JOBS:-$(nproc)}

"$repo/scripts/deps.sh"

werror=OFF
[ "${CI:-}" = true ] && werror=ON
cmake -S "$repo" -B "$build" -G Ninja -DCLEANER_WERROR=$werror >/dev/null
cmake --build "$build" -j "$jobs"

# Nothing of the project may be left in /dev/shm after the suite: compare before and after.
shm_before=$(ls /dev/shm 2>/dev/null | sort)
status=0
(cd "$build" && ctest -j "$jobs" --output-on-failure) || status=$?
shm_after=$(ls /dev/shm 2>/dev/null | sort)
left=$(comm -13 <(echo "$shm_before") <(echo "$shm_after") | grep -E '^(sem\.)?ct[0-9]+_' || true)
if [ -n "$left" ]; then
    echo "test.sh: tests left named objects in /dev/shm:" >&2
    echo "$left" >&2
    status=1
fi
exit $status
