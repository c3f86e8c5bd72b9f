#!/bin/bash
# Builds the fuzz targets of tests/fuzz with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) into a build folder of their own and runs each for a fixed number of
# inputs, starting from a few seed inputs of the repository (rooms, configuration files).
# Usage: scripts/fuzz.sh [--runs N] [target...]   (default 2000 inputs each, every target)
# Environment: BUILD_DIR (default build-fuzz), JOBS (default: number of cores).
# Without clang it says so and ends with 0: the fuzz runs are not part of CI's default run.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build-fuzz}
jobs=${JOBS:-$(nproc)}
runs=2000
targets=()
while [ $# -gt 0 ]; do
    case "$1" in
        --runs)
            [ $# -ge 2 ] || { echo "fuzz.sh: --runs needs a number" >&2; exit 2; }
            runs=$2
            shift 2
            ;;
        -h | --help)
            sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'
            exit 0
            ;;
        *)
            targets+=("$1")
            shift
            ;;
    esac
done
[[ "$runs" =~ ^[0-9]+$ ]] || { echo "fuzz.sh: --runs needs a number, not $runs" >&2; exit 2; }
all=(fuzz_room_world fuzz_grid_map_file fuzz_frame_check fuzz_xml_reader fuzz_serial_receive fuzz_web_request
     fuzz_link_frames fuzz_text_normaliser fuzz_morph_word fuzz_tag_sentence fuzz_lp_ebook)
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

if ! command -v clang >/dev/null || ! command -v clang++ >/dev/null; then
    echo "fuzz.sh: clang is not installed; no fuzz run" >&2
    exit 0
fi

CC=clang CXX=clang++ cmake -S "$repo" -B "$build" -G Ninja -DCLEANER_FUZZ=ON >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

# A root and IPC prefix of the run's own, removed at the end.
work=$(mktemp -d "${TMPDIR:-/tmp}/cleaner-fuzz.XXXXXX")
trap 'rm -rf "$work"; rm -f /dev/shm/fz$$_* /dev/shm/sem.fz$$_* 2>/dev/null' EXIT
export CLEANER_ROOT="$work/root" CLEANER_IPC_PREFIX="/fz$$_"
mkdir -p "$CLEANER_ROOT/dev"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Seed inputs: what the repository holds of each kind, and the inputs of faults found before
# (tests/fuzz/seeds/<target>), so that each run checks them again.
seeds() {
    local corpus="$work/seed-$1"
    mkdir -p "$corpus"
    cp "$repo/tests/fuzz/seeds/$1"/* "$corpus/" 2>/dev/null || true
    case "$1" in
        fuzz_room_world) cp "$repo"/sim/rooms/*.room "$corpus/" 2>/dev/null || true ;;
        fuzz_xml_reader) cp "$repo"/config/sim/portmap.xml "$repo"/config/sim/params/*.xml "$corpus/" 2>/dev/null || true ;;
    esac
    echo "$corpus"
}

status=0
for target in "${targets[@]}"; do
    corpus="$work/corpus-$target"
    mkdir -p "$corpus"
    echo "fuzz.sh: $target, $runs inputs"
    if ! "$build/tests/fuzz/$target" -runs="$runs" -max_len=4096 -timeout=10 \
        -artifact_prefix="$work/" "$corpus" "$(seeds "$target")" >"$work/$target.log" 2>&1; then
        echo "fuzz.sh: $target FAILED; its log:" >&2
        tail -n 60 "$work/$target.log" >&2
        mkdir -p "$build/crashes"
        cp "$work"/crash-* "$work"/timeout-* "$work"/leak-* "$build/crashes/" 2>/dev/null || true
        echo "fuzz.sh: the failing input is kept in $build/crashes" >&2
        status=1
    fi
done
exit $status
