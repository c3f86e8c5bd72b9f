#!/bin/bash
# Figures of webhostd: requests per second for a static file and for a status page (whose
# placeholders are filled anew for every request), with wrk from Debian as the load, and the
# worker's memory after the load. Runs in the test sandbox (its own robot root).
# Usage: bench/web_bench.sh <build folder>
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${BUILD_DIR:-$repo/build}}
program=$build/webhostd/webhostd
command -v wrk >/dev/null || { echo "web bench: wrk is missing (scripts/deps.sh installs it)" >&2; exit 1; }

if [ -z "${WEB_BENCH_INSIDE:-}" ]; then
    WEB_BENCH_INSIDE=1 exec "$repo/tests/sandbox/sandbox.sh" "$0" "$build"
fi

root=$CLEANER_ROOT
mkdir -p "$root/usr/data/htdocs" "$root/usr/data/blackbox"
head -c 4096 /dev/zero | tr '\0' 'x' > "$root/usr/data/htdocs/static.css"
cat > "$root/usr/data/htdocs/status.html" <<'PAGE'
<html><body><p>${JSON:ROBOT_STATE} ${JSON:BATTPERC}% ${JSON:MODE}</p>
<p>${CPU:USAGE} % busy, ${WEBHOSTD:MEMUSAGE}, pid ${WEBHOSTD:PID}, ${WEBHOSTD:NUMHTTP} requests</p>
<p>${SYS:DATE-Y/M/D} ${SYS:TIME-H:M:S} ${TIMER:MONDAY} ${BLKFILE:0} ${CLREC:LAST_CLEAN.DateTime}</p></body></html>
PAGE

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
"$program" -port "$port" -fg >"$root/webhostd.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null' EXIT
for _ in $(seq 100); do
    curl -s -o /dev/null "http://127.0.0.1:$port/static.css" && break
    sleep 0.05
done

rate() {
    wrk -t2 -c8 -d5s "http://127.0.0.1:$port/$1" | awk '/Requests\/sec/ {print $2}'
}
echo "static file (4 KB)        $(rate static.css) requests/s"
echo "status page (placeholders) $(rate status.html) requests/s"
rss=$(awk '/VmRSS/ {print $2 " " $3}' "/proc/$pid/status")
echo "worker memory             RSS $rss, program break growth $(curl -s "http://127.0.0.1:$port/status.html" | grep -o '[0-9.]* MB')"
