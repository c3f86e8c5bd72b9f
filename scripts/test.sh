#!/bin/bash
# Sets up what is missing, configures, builds and runs every test with ctest.
# Usage: scripts/test.sh [--sanitize | --tsan]
#   --sanitize   builds with AddressSanitizer and UndefinedBehaviorSanitizer into a build folder of
#                its own (build-sanitize) and runs the suite there: any fault fails its test.
#   --tsan       the same with ThreadSanitizer (build-tsan): any race report fails its test.
# Environment: BUILD_DIR (default build, build-sanitize or build-tsan), JOBS (default: number of
# cores), TEST_JOBS (default: twice JOBS), CI=true adds -Werror.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
form=plain
case "${1:-}" in
    "") ;;
    --sanitize) form=sanitize ;;
    --tsan) form=tsan ;;
    -h | --help)
        sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    *)
        echo "test.sh: unknown option $1 (try --help)" >&2
        exit 2
        ;;
esac
case $form in
    plain) build=${BUILD_DIR:-$repo/build} options="" ;;
    sanitize) build=${BUILD_DIR:-$repo/build-sanitize} options="-DCLEANER_SANITIZE=ON -DCLEANER_TSAN=OFF" ;;
    tsan) build=${BUILD_DIR:-$repo/build-tsan} options="-DCLEANER_SANITIZE=OFF -DCLEANER_TSAN=ON" ;;
esac
jobs=${JOBS:-$(nproc)}
# Most of the suite's time is simulated runs and servers waiting on the clock, not on a core: two
# tests a core finish sooner than one (16.6 minutes become about 12 on two cores), and every test
# is written to pass on a loaded machine.
test_jobs=${TEST_JOBS:-$((jobs * 2))}

"$repo/scripts/deps.sh"

werror=OFF
[ "${CI:-}" = true ] && werror=ON
# shellcheck disable=SC2086 # the options are separate words
cmake -S "$repo" -B "$build" -G Ninja -DCLEANER_WERROR=$werror $options >/dev/null
cmake --build "$build" -j "$jobs"

if [ $form = sanitize ]; then
    # Every report ends its program with a failure. Leak checking stays off: service processes
    # end with _exit by design, and the leak report could not tell those ends from real leaks.
    # A refused allocation returns null, as the program's allocator expects and its tests check.
    export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=0:strict_string_checks=1:allocator_may_return_null=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi
if [ $form = tsan ]; then
    # A race in a service process or a worker thread ends no program, and a service ends with
    # _exit: the sandbox collects every report of a test's processes and fails the test on one.
    # A refused allocation returns null here too.
    export TSAN_OPTIONS=${TSAN_OPTIONS:-second_deadlock_stack=1:history_size=4:allocator_may_return_null=1}
fi
if [ $form != plain ]; then
    export CLEANER_SANITIZER_REPORTS=1
fi

# Nothing of the project may be left in /dev/shm after the suite: compare before and after.
shm_before=$(ls /dev/shm 2>/dev/null | sort)
status=0
(cd "$build" && ctest -j "$test_jobs" --output-on-failure) || status=$?
shm_after=$(ls /dev/shm 2>/dev/null | sort)
left=$(comm -13 <(echo "$shm_before") <(echo "$shm_after") | grep -E '^(sem\.)?ct[0-9]+_' || true)
if [ -n "$left" ]; then
    echo "test.sh: tests left named objects in /dev/shm:" >&2
    echo "$left" >&2
    status=1
fi
exit $status
