#!/bin/bash
# The main job: a cleaning run of the simulated robot in a simulated room.
#
#   scripts/run-sim.sh [room]
#   scripts/run-sim.sh --out DIR [--room FILE] [--seed N] [--speed X] [--limit SECONDS] [--mode MODE]
#                      [--planner zigzag|sector]
#
# room / --room   a room file, or the name of one in sim/rooms ("r1", "r1_lshape"); default r3_dock
# --out DIR       where the run's files go (default build/sim-runs/<room>-<time>)
# --seed N        seed of all noise of the run (default 1)
# --speed X       the robot clock's time scale, CLEANER_TIME_SCALE (default 2)
# --limit S       simulated seconds before the run ends, 0 for none (default 600)
# --mode M        "realtime" (default) or "lockstep" pace of the sensor packets
# --planner P     the planner the scenario driver starts: "zigzag" (default) or "sector"
#
# Sets up what is missing and builds cleanerd with the simulated robot (cleanerd_sim). Makes a
# fresh robot root DIR/root holding config/sim (port map and parameters), the room and the
# stand-in programs of sim/bin, and starts the node "/Sim": the time service, the collector,
# the stand-ins of the outside computers ("/DAS" the simulated robot, "/Watchdog", the loggers,
# "/Tester" the scenario driver) and every service of the robot program that is built. Shows
# the simulated time, the robot's state and the cleaned share while the run goes; the run ends
# at the time limit, when the robot has docked, or, while no application takes the start key and
# the scenario driver starts the zigzag planner in its place, at the planner's plan complete.
# Then writes DIR/summary.json, DIR/run.png, DIR/trace.csv and DIR/events.jsonl, keeps DIR/root
# and prints the figures.
# Exit status: 0 when the run went as asked (what the robot achieved is a figure), 1 when it
# could not run or ended early, 130 when interrupted.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build}

usage() {
    sed -n '4,14p' "$0" | sed 's/^# \{0,1\}//'
    exit "${1:-2}"
}
fail() {
    echo "run-sim: $*" >&2
    exit 1
}

room_arg=r3_dock out="" seed=1 speed=2 limit=600 mode=realtime planner=zigzag
while [ $# -gt 0 ]; do
    case "$1" in
        --out) out=${2:?--out needs a folder}; shift 2 ;;
        --room) room_arg=${2:?--room needs a file}; shift 2 ;;
        --seed) seed=${2:?--seed needs a number}; shift 2 ;;
        --speed) speed=${2:?--speed needs a number}; shift 2 ;;
        --limit) limit=${2:?--limit needs seconds}; shift 2 ;;
        --mode) mode=${2:?--mode needs realtime or lockstep}; shift 2 ;;
        --planner) planner=${2:?--planner needs zigzag or sector}; shift 2 ;;
        -h | --help) usage 0 ;;
        -*) echo "run-sim: unknown option $1" >&2; usage ;;
        *) room_arg=$1; shift ;;
    esac
done
[[ $seed =~ ^[0-9]+$ ]] || fail "--seed must be a whole number, not \"$seed\""
[[ $speed =~ ^[0-9]*\.?[0-9]+$ ]] && awk "BEGIN{exit !($speed > 0)}" || fail "--speed must be a positive number"
[[ $limit =~ ^[0-9]*\.?[0-9]+$ ]] || fail "--limit must be a number of seconds"
[ "$mode" = realtime ] || [ "$mode" = lockstep ] || fail "--mode must be realtime or lockstep"
[ "$planner" = zigzag ] || [ "$planner" = sector ] || fail "--planner must be zigzag or sector"

# A file, or a room of sim/rooms by its file name or its leading code ("r1" -> r1_lshape.room).
find_room() {
    local name=$1 candidate
    if [ -f "$name" ]; then
        echo "$(cd "$(dirname "$name")" && pwd)/$(basename "$name")"
        return 0
    fi
    name=${name,,}
    for candidate in "$repo/sim/rooms/$name" "$repo/sim/rooms/$name.room" "$repo"/sim/rooms/"$name"_*.room; do
        [ -f "$candidate" ] && { echo "$candidate"; return 0; }
    done
    return 1
}
room_file=$(find_room "$room_arg") || fail "no room \"$room_arg\" (a file, or one of: $(cd "$repo/sim/rooms" && echo *.room))"
room_name=$(basename "$room_file")

"$repo/scripts/deps.sh"
command -v jq >/dev/null || fail "jq is missing (scripts/deps.sh installs it as root)"
cmake -S "$repo" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target cleanerd_sim
cleanerd="$build/cleanerd_sim"

[ -n "$out" ] || out="$build/sim-runs/${room_name%.room}-$(date +%Y%m%d-%H%M%S)"
mkdir -p "$out"
out=$(cd "$out" && pwd)
root="$out/root"
rm -rf "$root"
rm -f "$out"/{summary.json,run.png,trace.csv,events.jsonl,cleanerd.log}
config="$root/usr/rcfg/sim"
mkdir -p "$config/rooms" "$root/bin"
cp "$repo/config/sim/portmap.xml" "$config/"
cp -r "$repo/config/sim/params" "$config/"
cp "$room_file" "$config/rooms/$room_name"
cp "$repo"/sim/bin/* "$root/bin/"
results="$root/usr/data/sim"

# The services to start: every one of the port map whose class cleanerd_sim registers.
services=()
while read -r name class; do
    if grep -q -a -P "\\x00${class}\\x00" "$cleanerd"; then
        services+=("$name")
    fi
done < <(grep -o '<service name="[^"]*" class="[^"]*"' "$config/portmap.xml" | sed 's/.*name="\([^"]*\)" class="\([^"]*\)"/\1 \2/')
has() {
    local s
    for s in "${services[@]}"; do [ "$s" = "$1" ] && return 0; done
    return 1
}
has /DAS && has /Tester || fail "$cleanerd lacks the simulated robot"

if has /App; then
    drive=none
    echo "run-sim: the application is built, but pressing its start key is not done yet: the robot stays put"
elif has /Planner && has /Navi && has /Motion; then
    drive=planner
    echo "run-sim: no application yet: the scenario driver sends /Navi the $planner planner's cleaning command, as the start key would; the run ends at plan complete"
elif has /Motion; then
    drive=motion
    echo "run-sim: no application or planner yet: a scripted bounce drive commands /Motion (MoveByVelocity)"
else
    drive=das
    echo "run-sim: no application, planner or motion service yet: a scripted bounce drive sends wheel velocities straight to /DAS"
fi

xml_escape() {
    local text=${1//&/&amp;}
    text=${text//</&lt;}
    text=${text//>/&gt;}
    echo "${text//\"/&quot;}"
}
cat >"$config/params/DAS.xml" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<!-- Written by scripts/run-sim.sh for this run. -->
<QVRP>
  <parameterTable>
    <parameter name="ROOM" value="$(xml_escape "/usr/rcfg/sim/rooms/$room_name")"/>
    <parameter name="SEED" value="$seed"/>
    <parameter name="MODE" value="$mode"/>
    <parameter name="TIME_LIMIT" value="$limit"/>
    <parameter name="OUTPUT_FOLDER" value="/usr/data/sim"/>
  </parameterTable>
</QVRP>
EOF
cat >"$config/params/Tester.xml" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<!-- Written by scripts/run-sim.sh for this run. -->
<QVRP>
  <parameterTable>
    <parameter name="DRIVE" value="$drive"/>
    <parameter name="PLANNER" value="$planner"/>
    <parameter name="SEED" value="$seed"/>
  </parameterTable>
</QVRP>
EOF

prefix="/sim$$_"
export CLEANER_ROOT="$root" CLEANER_IPC_PREFIX="$prefix" CLEANER_TIME_SCALE="$speed"
unset CLEANER_TIME_ORIGIN
echo "run-sim: $room_name, seed $seed, time scale $speed, limit $limit s, $mode; services: ${services[*]}"
echo "run-sim: files in $out"
# Its own session, so that what is left of it can be ended as one group.
setsid "$cleanerd" /Sim /usr/rcfg/sim/portmap.xml /usr/rcfg/sim/params "${services[@]}" >"$out/cleanerd.log" 2>&1 &
pid=$!

# Alive and not yet a zombie waiting to be collected.
running() {
    local stat
    stat=$(cat "/proc/$pid/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [ "${stat%% *}" != Z ]
}

stop_cleanerd() {
    if running; then
        "$cleanerd" /Sim /usr/rcfg/sim/portmap.xml -final -all >>"$out/cleanerd.log" 2>&1 || true
        for _ in $(seq 150); do
            running || break
            sleep 0.2
        done
        if running; then
            echo "run-sim: cleanerd did not end after its final commands; killing it" >&2
            kill -KILL -- "-$pid" 2>/dev/null || true
        fi
    fi
    wait "$pid" 2>/dev/null || true
    local name=${prefix#/}
    rm -f /dev/shm/"$name"* /dev/shm/sem."$name"* /dev/mqueue/"$name"* 2>/dev/null || true
}

interrupted=0
trap 'interrupted=1' INT TERM
# A run that does not end within twice its real duration (plus start-up) is stuck.
if awk "BEGIN{exit !($limit > 0)}"; then
    guard=$(awk "BEGIN{print int($limit / $speed * 2 + 120)}")
else
    guard=0
fi
started=$SECONDS
shown=""
ending=0
while [ ! -f "$results/done" ] && [ $interrupted = 0 ] && running; do
    # The planner's cleaning is over: the simulator ends the run and writes its files.
    if [ "$drive" = planner ] && [ $ending = 0 ] && grep -q "plan complete" "$root/usr/data/log/Tester.log" 2>/dev/null; then
        ending=1
        "$cleanerd" /Sim /usr/rcfg/sim/portmap.xml -final /DAS >>"$out/cleanerd.log" 2>&1 || true
    fi
    if [ "$guard" -gt 0 ] && [ $((SECONDS - started)) -gt "$guard" ]; then
        echo >&2
        echo "run-sim: no end after $guard s; stopping the run" >&2
        break
    fi
    if [ -f "$results/progress.json" ]; then
        line=$(jq -r --arg drive "$drive" --arg planner "$planner" \
            '"\(.t) s simulated | state: \(if .state == "none" then (if $drive == "none" then "none" elif $drive == "planner" then "\($planner) planner" else "scripted drive" end) else .state end) | cleaned \((.coverage_brush * 1000 | round) / 10) % | bumps \(.bumps) | battery \(.battery_percent) %"' \
            "$results/progress.json" 2>/dev/null || true)
        if [ -t 1 ]; then
            printf '\r%-100s' "run-sim: $line"
        elif [ "$line" != "$shown" ] && [ $(((SECONDS - started) % 10)) = 0 ]; then
            echo "run-sim: $line"
        fi
        shown=$line
    fi
    sleep 1
done
[ -t 1 ] && echo
# The stop runs to its end (it ends cleanerd, which runs in a session of its own).
trap '' INT TERM
stop_cleanerd
trap - INT TERM

for f in summary.json run.png trace.csv events.jsonl; do
    [ -f "$results/$f" ] && cp "$results/$f" "$out/"
done
if [ ! -f "$out/summary.json" ]; then
    echo "run-sim: the run wrote no summary; see $out/cleanerd.log and $root/usr/data/log" >&2
    exit 1
fi
# The simulator does not know the planner; the run's summary names it.
jq --arg planner "$planner" '. + {planner: $planner}' "$out/summary.json" >"$out/summary.json.new" &&
    mv "$out/summary.json.new" "$out/summary.json"

reason=$(jq -r .end_reason "$out/summary.json")
if [ "$reason" = error ]; then
    echo "run-sim: the run could not start: $(jq -r .error "$out/summary.json")" >&2
    exit 1
fi
jq -r --arg out "$out" '
  def pct: (. * 1000 | round) / 10 | tostring + " %";
  def num(d): if . == null then "-" else (. * d | round) / d | tostring end;
  "run-sim: \(.room | split("/") | last), seed \(.seed): \(.sim_seconds) s simulated in \(.wall_seconds | num(10)) s (\(.mode), time scale \(.time_scale))",
  "  ended by            \(.end_reason)",
  "  cleaned             \(.coverage_brush | pct) under the brush (lane strip \(.coverage_lane | pct), body \(.coverage_body | pct)) of \(.reachable_m2 | num(100)) m2",
  "  time / lower bound  \(.time_ratio | num(100)) (T_lb \(.t_lb_seconds | num(1)) s)",
  "  bumps               \(.bumps) (\(.collisions) contacts), wheel drops \(.wheel_drops), falls \(.falls), penetrations \(.penetrations)",
  "  docked              \(if .docked then "yes, at \(.docked_seconds) s" else "no" end)",
  "  final state         \(.final_state)",
  "  command latency     p50 \(.latency_p50_ms | num(100)) ms, p99 \(.latency_p99_ms | num(100)) ms, max \(.latency_max_ms | num(100)) ms; \(.wheel_commands) commands, \(.missed_ticks) packets unanswered",
  "  battery             \(.battery_percent | num(10)) % left, \(.battery_used_percent | num(10)) % used",
  "  picture             \($out)/run.png",
  "  files               \($out)/summary.json, trace.csv, events.jsonl; robot root \($out)/root"
' "$out/summary.json"

case "$reason" in
    "time limit" | docked | fall) exit 0 ;;
    finalized)
        [ $interrupted = 1 ] && exit 130
        if [ $ending = 1 ]; then
            echo "run-sim: the $planner planner reported plan complete"
            exit 0
        fi
        echo "run-sim: the run ended early; see $out/cleanerd.log and $root/usr/data/log" >&2
        exit 1 ;;
    *) exit 1 ;;
esac
