#!/bin/bash
# Figures of webhostd beside busybox httpd (Debian's busybox) serving the same files, on loopback,
# each figure from the same client for both servers: requests per second and the 99th percentile
# of the latency for a static file at 1, 10 and 100 concurrent connections, each request on a
# new connection (bench/web_load.cpp, which closes every connection itself after its answer) and
# on kept connections (Debian's wrk); then sustained churn (new connections for a while) and the
# rate and memory after it; the worker's memory after 20,000 connections more; and the status
# page (placeholders filled for every request). Runs in the test sandbox (its own robot root);
# every load is bounded in time.
# Usage: bench/web_bench.sh <build folder>
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${BUILD_DIR:-$repo/build}}
program=$build/webhostd/webhostd
client=$build/bench/web_load
seconds=${WEB_BENCH_SECONDS:-5}
for tool in wrk busybox curl; do
    command -v "$tool" >/dev/null || { echo "web bench: $tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
done
[ -x "$client" ] || { echo "web bench: $client is not built (cmake --build $build --target benches)" >&2; exit 1; }

if [ -z "${WEB_BENCH_INSIDE:-}" ]; then
    WEB_BENCH_INSIDE=1 exec "$repo/tests/sandbox/sandbox.sh" "$0" "$build"
fi

root=$CLEANER_ROOT
htdocs=$root/usr/data/htdocs
mkdir -p "$htdocs" "$root/usr/data/blackbox"
head -c 4096 /dev/zero | tr '\0' 'x' > "$htdocs/static.css"
cat > "$htdocs/status.html" <<'PAGE'
<html><body><p>${JSON:ROBOT_STATE} ${JSON:BATTPERC}% ${JSON:MODE}</p>
<p>${CPU:USAGE} % busy, ${WEBHOSTD:MEMUSAGE}, pid ${WEBHOSTD:PID}, ${WEBHOSTD:NUMHTTP} requests</p>
<p>${SYS:DATE-Y/M/D} ${SYS:TIME-H:M:S} ${TIMER:MONDAY} ${BLKFILE:0} ${CLREC:LAST_CLEAN.DateTime}</p></body></html>
PAGE

free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}
web_port=$(free_port)
box_port=$(free_port)
"$program" -port "$web_port" -fg >"$root/webhostd.log" 2>&1 &
web_pid=$!
busybox httpd -f -p "127.0.0.1:$box_port" -h "$htdocs" >"$root/busybox.log" 2>&1 &
box_pid=$!
trap 'kill $web_pid $box_pid 2>/dev/null; wait $web_pid $box_pid 2>/dev/null || true' EXIT
for port in "$web_port" "$box_port"; do
    for _ in $(seq 100); do
        curl -s -o /dev/null "http://127.0.0.1:$port/static.css" && break
        sleep 0.05
    done
done

rss() {
    awk '/VmRSS/ {print $2 " " $3}' "/proc/$1/status"
}
start_rss=$(rss "$web_pid")
# The figures of one load: "requests/s p99 requests".
load() {
    local port=$1 connections=$2 duration=$3 close=$4 path=${5:-static.css}
    if [ "$close" = close ]; then
        "$client" "$port" "$path" "$connections" "$duration" | awk '{printf "%s %s %s", $1, $2, $3}'
        return
    fi
    local threads=$((connections < 2 ? 1 : 2))
    wrk -t"$threads" -c"$connections" -d"${duration}s" --latency "http://127.0.0.1:$port/$path" |
        awk '/Requests\/sec/ {rate = $2} / 99% / {p99 = $2} /requests in/ {count = $1}
             END {printf "%s %s %s", rate, p99, count}'
}
row() {
    local label=$1 connections=$2 close=$3
    read -r web_rate web_p99 _ <<<"$(load "$web_port" "$connections" "$seconds" "$close")"
    read -r box_rate box_p99 _ <<<"$(load "$box_port" "$connections" "$seconds" "$close")"
    printf "%-26s %4d   %9s %9s   %9s %9s   %5.2f\n" "$label" "$connections" "$web_rate" "$web_p99" \
        "$box_rate" "$box_p99" "$(awk -v a="$web_rate" -v b="$box_rate" 'BEGIN {print (b > 0 ? a / b : 0)}')"
}

# Memory after the first 20,000 connections (one request each, ten at a time).
total=0
while [ "$total" -lt 20000 ]; do
    read -r _ _ count <<<"$(load "$web_port" 10 1 close)"
    total=$((total + ${count:-0}))
    [ "${count:-0}" -gt 0 ] || break
done
echo "worker memory: RSS $start_rss at start, $(rss "$web_pid") after its first $total connections"

echo "static file (4 KB), ${seconds} s a load      webhostd              busybox httpd"
printf "%-26s %4s   %9s %9s   %9s %9s   %5s\n" "" "conn" "req/s" "p99" "req/s" "p99" "ratio"
for connections in 1 10 100; do
    row "new connection a request" "$connections" close
done
for connections in 1 10 100; do
    row "kept connections" "$connections" keep
done

# Sustained churn: new connections for three times as long, then the same load as before it.
churn=$((3 * seconds))
read -r churn_rate _ churn_count <<<"$(load "$web_port" 100 "$churn" close)"
read -r after_rate _ _ <<<"$(load "$web_port" 10 "$seconds" close)"
echo "churn: ${churn} s of new connections at 100: $churn_rate req/s ($churn_count connections); after it at 10: $after_rate req/s"
echo "worker memory after the churn: RSS $(rss "$web_pid")"

read -r status_rate status_p99 _ <<<"$(load "$web_port" 8 "$seconds" keep status.html)"
echo "status page (placeholders), 8 kept connections: $status_rate req/s, p99 $status_p99"
