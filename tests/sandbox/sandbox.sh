#!/bin/sh
# Runs one test program in a sandbox of its own: a fresh robot root (CLEANER_ROOT) and IPC
# prefix (CLEANER_IPC_PREFIX), and, where the machine allows it, private IPC, mount, PID and network
# namespaces with a tmpfs on /dev/shm, so that parallel tests never meet and no process,
# named object or file outlives the test. Usage: sandbox.sh program [arguments...]
set -u
[ $# -ge 1 ] || { echo "usage: sandbox.sh program [arguments...]" >&2; exit 2; }

root=$(mktemp -d "${TMPDIR:-/tmp}/cleaner-root.XXXXXX") || exit 1
prefix="/ct$$_"
trap 'rm -rf "$root"' EXIT
trap 'exit 143' TERM INT
export CLEANER_ROOT="$root" CLEANER_IPC_PREFIX="$prefix"
# In a sanitizer build (CLEANER_SANITIZER_REPORTS) every process of the test writes its reports
# into the root; one report fails the test, also from a service process that ends with _exit.
reports=""
if [ -n "${CLEANER_SANITIZER_REPORTS:-}" ]; then
    reports="$root/sanitizer-report"
    for tool in ASAN UBSAN TSAN; do
        eval "options=\${${tool}_OPTIONS:-}"
        export "${tool}_OPTIONS=${options:+$options:}log_path=$reports"
    done
fi
# The simulated sound devices of the build (CLEANER_ALSA_PLUGINS): ALSA in the root sees only those.
if [ -n "${CLEANER_ALSA_PLUGINS:-}" ]; then
    "$(dirname "$0")/../../sim/audio/asound-conf.sh" "$root" "$CLEANER_ALSA_PLUGINS" || exit 1
fi

inner='mount -t tmpfs -o mode=1777 tmpfs /dev/shm && mount -t mqueue mqueue /dev/mqueue 2>/dev/null; exec "$@"'
# A network namespace of its own with only loopback up: the robot's fixed ports (4000-4005, the
# web server's 4471) of one test never meet another test's, and nothing leaves the machine.
net=""
if unshare --net true 2>/dev/null && command -v ip >/dev/null; then
    net="--net"
    inner="ip link set lo up && $inner"
fi
if [ "${CLEANER_SANDBOX:-ns}" = ns ] && unshare --ipc --mount --pid --fork --kill-child true 2>/dev/null; then
    unshare --ipc --mount --pid $net --fork --kill-child --mount-proc sh -c "$inner" sandbox "$@"
    status=$?
else
    # No namespaces here: the prefix alone keeps this test apart; sweep what it left.
    "$@"
    status=$?
    name=${prefix#/}
    rm -f /dev/shm/"$name"* /dev/shm/sem."$name"* /dev/mqueue/"$name"* 2>/dev/null
fi
if [ -n "$reports" ]; then
    for report in "$reports".*; do
        [ -e "$report" ] || continue
        # A refused allocation is announced as a warning; the allocator's callers expect null.
        grep -v -e 'AddressSanitizer failed to allocate' -e '^$' "$report" >/dev/null || continue
        echo "sandbox: sanitizer report of process ${report##*.}:" >&2
        cat "$report" >&2
        status=1
    done
fi
exit $status
