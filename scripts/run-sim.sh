#!/bin/bash
# The main job: a whole cleaning run of the simulated robot in a simulated room, from the dock
# and back, as a user starts it.
#
#   scripts/run-sim.sh [room] [--mode zigzag|sector|spot] [--start dock|floor] [--speed X]
#                      [--lockstep | --realtime] [--idle] [--no-app] [--out DIR] [--room FILE]
#                      [--seed N] [--limit S] [--frames] [--sound T,DIST,BEARING,FILE[,DB]]... [--mics]
#                      [--voice home|shop]
#
# room / --room   a room file, or the name of one in sim/rooms ("r1", "r1_lshape"); default
#                 r1_lshape, the furnished flat with its dock
# --mode M        the cleaning mode: "zigzag" (default), "sector" (sector-based) or "spot"; the
#                 mode key is pressed before the start key to select it (spot only off the dock)
# --start S       where the robot starts: "dock" (default in a room with a dock) or "floor" (the
#                 room's own floor start, or 1 m in front of the dock)
# --speed X       the robot clock's time scale, CLEANER_TIME_SCALE (default 2; realtime runs X
#                 times faster than the wall clock; in lockstep it scales only time-outs)
# --lockstep      (the default) send each sensor packet once the program has settled after the
#                 one before: as fast as the machine allows, and the same seed gives the same run
#                 bit for bit (trace.csv, but for its latency_ms column); the robot clock and the
#                 timers of "/time" follow the packets
# --realtime      pace the sensor packets on the robot clock, to watch the run live; it depends
#                 on the machine's load (the default of --idle)
# --idle          start the robot and leave it waiting for its user: the keys of the room's
#                 "keys" lines, the phone link (ports 4000-4005) and webhostd (port 4471, when it
#                 is built) run it; no time limit, until Ctrl-C; in lockstep the packets then keep
#                 to the time scale as well, so that the user's phone and pages keep up
# --no-app        leave "/App" out: the scenario driver sends "/Navi" the planner's cleaning
#                 command itself, and the run ends at plan complete (--planner P: as --mode)
# --out DIR       where the run's files go (default build/sim-runs/<room>-<time>)
# --seed N        seed of all noise of the run (default 1)
# --limit S       simulated seconds before the run ends, 0 for none; default "auto": ten times
#                 the room's lower bound of the cleaning time (at least 600 s), so that a run
#                 ends by itself, charging on the dock (or at plan complete with --no-app); a
#                 charge in the middle of the run (the robot leaves the dock again) is not counted
# --frames        keep each ceiling camera frame's luma as DIR/frames/NNNNNN.pgm
# --sound T,DIST,BEARING,FILE[,DB]
#                 play FILE (a 16 kHz mono 16-bit WAV) from simulated time T at a point DIST m from
#                 the robot horizontally, BEARING degrees counter-clockwise from its front at that
#                 moment, 1.2 m above its microphones, fixed in the room from then on; DB its level
#                 at 1 m (dB SPL, default 65); repeatable. The microphones then hear the room: the
#                 sounds, the robot's own noise and the noise floor, rendered as the robot moves
# --mics          the same, and keep DIR/mics.wav: the four microphone channels as the capture
#                 devices deliver them, one frame per 1/16000 s of robot time from the start
# --voice V       the user's voice recognition setting, switched on 4 s in as the user does: "home"
#                 (touch key 1) or "shop" (the remote's shop-voice key held); voice commands are on
#                 ("Voice_Command" of "/Event") only when the program has "/Sound" and "/Keyword",
#                 else the setting is left off
#
# The start key is pressed 5 s in (the mode key at 2-3 s); the robot backs off the dock, cleans,
# homes, docks and charges; the run ends once it reports charging on the dock — unless the charge
# is one a low battery forced in the middle of the run, which the robot resumes once full.
# Writes DIR/summary.json (its fields: README, "Simulated runs"), DIR/run.png, DIR/trace.csv and
# DIR/events.jsonl (with a "sound" line per sound and its place in the room), DIR/frames.csv and
# DIR/frames.png (the ceiling camera's frames: one row per frame, a contact sheet), DIR/sound.wav
# (what the loudspeaker played, 16 kHz mono), keeps the robot root DIR/root, and prints the figures.
# Exit status: 0 when the run went as asked (what the robot achieved is a figure), 1 when it
# could not run or ended early, 2 for bad arguments, 130 when interrupted (INT or TERM: the run
# is stopped, its files written with "interrupted": true, and nothing of it is left running).
#
# Sets up what is missing and builds cleanerd with the simulated robot (cleanerd_sim; a program
# named by the environment's CLEANER_SIM_PROGRAM is used as it is instead, and webhostd then only
# when CLEANER_WEB_PROGRAM names it). Makes a fresh robot root holding config/sim (port map and
# parameters), the room and the stand-in programs of sim/bin, and starts the node "/Sim": the
# time service, the collector, the stand-ins of the outside computers ("/DAS" the simulated
# robot, "/Watchdog", the loggers, "/Tester" the scenario driver) and every service of the robot
# program that is built. Shows the simulated time, the robot's state and the cleaned share while
# the run goes.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build}

# The lines of the head comment above that show how to use the script.
help_text() {
    sed -n '5,59p' "$0" | sed 's/^# \{0,1\}//'
}
usage() {
    help_text >&2
    exit 2
}
fail() {
    echo "run-sim: $*" >&2
    exit 1
}
# The value of an option: present and not another option.
value() {
    if [ "$#" -lt 2 ] || [ -z "$2" ] || [[ $2 == -* && ! $2 =~ ^-[0-9] ]]; then
        echo "run-sim: $1 needs a value" >&2
        usage
    fi
}

room_arg=r1_lshape out="" seed=1 speed=2 limit="" pace="" clean_mode=zigzag start_at="" keep_frames=0 app=1 idle=0
sounds=() keep_mics=0 voice=""
while [ $# -gt 0 ]; do
    case "$1" in
        --out) value "$@"; out=$2; shift 2 ;;
        --room) value "$@"; room_arg=$2; shift 2 ;;
        --seed) value "$@"; seed=$2; shift 2 ;;
        --speed) value "$@"; speed=$2; shift 2 ;;
        --limit) value "$@"; limit=$2; shift 2 ;;
        --mode | --planner) value "$@"; clean_mode=$2; shift 2 ;;
        --start) value "$@"; start_at=$2; shift 2 ;;
        --lockstep) pace=lockstep; shift ;;
        --realtime) pace=realtime; shift ;;
        --idle) idle=1; shift ;;
        --app) app=1; shift ;;
        --no-app) app=0; shift ;;
        --frames) keep_frames=1; shift ;;
        --sound) value "$@"; sounds+=("$2"); shift 2 ;;
        --mics) keep_mics=1; shift ;;
        --voice) value "$@"; voice=$2; shift 2 ;;
        -h | --help) help_text; exit 0 ;;
        -*) echo "run-sim: unknown option $1" >&2; usage ;;
        *) room_arg=$1; shift ;;
    esac
done
# --mode once named the pace: say where it went rather than run the wrong thing.
if [ "$clean_mode" = lockstep ] || [ "$clean_mode" = realtime ]; then
    echo "run-sim: --mode is the cleaning mode (zigzag, sector or spot); the pace is --$clean_mode" >&2
    usage
fi
[ -n "$pace" ] || { [ "$idle" = 1 ] && pace=realtime || pace=lockstep; }
[ -n "$limit" ] || { [ "$idle" = 1 ] && limit=0 || limit=auto; }
[[ $seed =~ ^[0-9]+$ ]] || fail "--seed must be a whole number, not \"$seed\""
[[ $speed =~ ^[0-9]*\.?[0-9]+$ ]] && awk "BEGIN{exit !($speed > 0)}" || fail "--speed must be a positive number"
[ "$limit" = auto ] || [[ $limit =~ ^[0-9]*\.?[0-9]+$ ]] || fail "--limit must be a number of seconds or auto"
case "$clean_mode" in zigzag | sector | spot) ;; *) fail "--mode must be zigzag, sector or spot" ;; esac
case "$start_at" in "" | dock | floor) ;; *) fail "--start must be dock or floor" ;; esac
case "$voice" in "" | home | shop) ;; *) echo "run-sim: --voice must be home or shop, not \"$voice\"" >&2; usage ;; esac

# A 16-bit PCM WAV file at 16 kHz with one channel: its format chunk says so.
wav_16k_mono() {
    local file=$1 at=12 size id
    size=$(stat -c %s -- "$file" 2>/dev/null) || return 1
    [ "$(head -c 4 -- "$file")" = RIFF ] && [ "$(dd if="$file" bs=1 skip=8 count=4 2>/dev/null)" = WAVE ] || return 1
    word() { od -An -t"u$2" -j "$1" -N "$2" -- "$file" | tr -d ' '; }
    while [ $((at + 8)) -le "$size" ]; do
        id=$(dd if="$file" bs=1 skip="$at" count=4 2>/dev/null)
        if [ "$id" = "fmt " ]; then
            [ "$(word $((at + 8)) 2)" = 1 ] && [ "$(word $((at + 10)) 2)" = 1 ] &&
                [ "$(word $((at + 12)) 4)" = 16000 ] && [ "$(word $((at + 22)) 2)" = 16 ]
            return
        fi
        at=$((at + 8 + $(word $((at + 4)) 4)))
        at=$((at + at % 2))
    done
    return 1
}
# Each --sound: numbers where numbers go, a file that is a 16 kHz mono WAV; usage errors (2).
number='^-?[0-9]*\.?[0-9]+$'
for sound in "${sounds[@]}"; do
    IFS=, read -r t dist bearing file db extra <<<"$sound"
    bad() {
        echo "run-sim: --sound $sound: $1" >&2
        exit 2
    }
    [ -z "${extra:-}" ] && [ -n "${file:-}" ] || bad "expected T,DIST,BEARING,FILE[,DB]"
    [[ $t =~ $number ]] && [[ $dist =~ $number ]] && [[ $bearing =~ $number ]] && [[ ${db:-65} =~ $number ]] ||
        bad "T, DIST, BEARING and DB must be numbers"
    awk "BEGIN{exit !($t >= 0 && $dist >= 0 && $dist <= 30 && ${db:-65} >= 0 && ${db:-65} <= 130)}" ||
        bad "T must be at least 0, DIST 0 to 30 m and DB 0 to 130"
    [ -f "$file" ] || bad "no file \"$file\""
    wav_16k_mono "$file" || bad "\"$file\" is not a 16 kHz mono 16-bit WAV file"
done
if [ "$app" = 0 ]; then
    [ "$idle" = 0 ] || fail "--idle waits for a user of the application: not with --no-app"
    [ "$clean_mode" != spot ] || fail "spot cleaning is the application's: not with --no-app"
fi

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

# The room's dock line, "x y heading", or nothing.
room_dock=$(awk '$1 == "dock" { print $2, $3, $4; exit }' "$room_file")
# A run of the application starts where its user leaves the robot: on the dock when there is
# one (spot cleaning starts off it); the scenario driver's run where the room says.
if [ -z "$start_at" ]; then
    if [ "$app" = 0 ]; then
        start_at=room
    elif [ -n "$room_dock" ] && [ "$clean_mode" != spot ]; then
        start_at=dock
    else
        start_at=floor
    fi
fi
[ "$start_at" != dock ] || [ -n "$room_dock" ] || fail "--start dock: $room_name has no dock"
[ "$start_at" != dock ] || [ "$clean_mode" != spot ] || fail "spot cleaning starts off the dock: use --start floor"

# Sets the start of the robot in the run's copy of the room, keeping the line numbers of the
# user's file for its messages: on the dock, or on the floor (the room's own floor start, or 1 m
# in front of the dock, facing the room).
place_start() {
    local copy=$1 line
    if [ "$start_at" = room ]; then
        return 0
    elif [ "$start_at" = dock ]; then
        line="start dock"
    elif grep -Eq '^[[:space:]]*start[[:space:]]+dock([[:space:]]|#|$)' "$copy" ||
        ! grep -Eq '^[[:space:]]*start[[:space:]]' "$copy"; then
        [ -n "$room_dock" ] || return 0
        line=$(awk -v d="$room_dock" 'BEGIN { split(d, p, " "); a = p[3] * atan2(0, -1) / 180
            printf "start %d %d %s", p[1] + 1000 * cos(a), p[2] + 1000 * sin(a), p[3] }')
    else
        return 0
    fi
    if grep -Eq '^[[:space:]]*start[[:space:]]' "$copy"; then
        sed -i -E "s/^[[:space:]]*start[[:space:]].*/$line/" "$copy"
    else
        echo "$line" >>"$copy"
    fi
}

# The robot's link ports, and webhostd's when it runs: a port another program holds (a second
# robot's run, say) would leave this run's link threads retrying it while a phone reaches the
# other one. Checked before anything starts; the program's own retry stays for ports taken later.
# Runs side by side (bench/planner_runs.sh --whole) each take a network namespace of their own.
port_taken() {
    if command -v ss >/dev/null; then
        [ -n "$(ss -Htln "sport = :$1" 2>/dev/null)" ]
    else
        (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
    fi
}
check_ports() {
    local port
    for port in "$@"; do
        port_taken "$port" && fail "port $port is taken by another program (a robot already running?); end it first"
    done
    return 0
}

# The output folder is checked before anything is installed or built.
if [ -n "$out" ]; then
    if [ -e "$out" ] && [ ! -d "$out" ]; then
        fail "--out \"$out\" is not a folder"
    fi
    mkdir -p -- "$out" 2>/dev/null || fail "--out \"$out\": the folder cannot be made"
    [ -w "$out" ] || fail "--out \"$out\": the folder is not writable"
    out=$(cd -- "$out" && pwd)
fi

if [ -n "${CLEANER_SIM_PROGRAM:-}" ]; then
    # A program built already (the tests' own): no set-up, no build.
    cleanerd=$CLEANER_SIM_PROGRAM
    [ -x "$cleanerd" ] || fail "CLEANER_SIM_PROGRAM \"$cleanerd\" is not a program"
    web_program=${CLEANER_WEB_PROGRAM:-}
else
    "$repo/scripts/deps.sh"
    cmake -S "$repo" -B "$build" -G Ninja >/dev/null
    cmake --build "$build" --target cleanerd_sim
    cleanerd="$build/cleanerd_sim"
    # The robot's prompts as the engine speaks them (not made without espeak-ng and sox).
    cmake --build "$build" --target prompt_sets >/dev/null 2>&1 || true
    web_program=""
    if [ "$idle" = 1 ] && cmake --build "$build" --target webhostd >/dev/null 2>&1; then
        web_program="$build/webhostd/webhostd"
    fi
fi
[ "$idle" = 1 ] || web_program=""
[ -z "$web_program" ] || [ -x "$web_program" ] || fail "CLEANER_WEB_PROGRAM \"$web_program\" is not a program"
# The phone link is the application's (without it "/Event" turns the link off).
[ "$app" = 0 ] || check_ports 4000 4001 4002 4003 4004 4005 ${web_program:+4471}
command -v jq >/dev/null || fail "jq is missing (scripts/deps.sh installs it as root)"

if [ -z "$out" ]; then
    out="$build/sim-runs/${room_name%.room}-$(date +%Y%m%d-%H%M%S)"
    mkdir -p "$out"
fi
root="$out/root"
rm -rf "$root"
rm -f "$out"/{summary.json,run.png,trace.csv,events.jsonl,cleanerd.log,frames.csv,frames.png,mics.wav,sound.wav}
rm -rf "$out/frames"
config="$root/usr/rcfg/sim"
mkdir -p "$config/rooms" "$root/bin"
cp "$repo/config/sim/portmap.xml" "$config/"
cp -r "$repo/config/sim/params" "$config/"
room_copy="$config/rooms/$room_name"
cp "$room_file" "$room_copy"
place_start "$room_copy"
# The room's own sounds come with it (files named from its folder, never above it); the options'
# sounds become events of the copy.
while read -r file; do
    case "$file" in /* | *..*) continue ;; esac
    if [ -f "$(dirname "$room_file")/$file" ]; then
        mkdir -p "$config/rooms/$(dirname "$file")"
        cp "$(dirname "$room_file")/$file" "$config/rooms/$file"
    fi
done < <(awk '$1 == "event" { for (i = 2; i <= NF; ++i) if ($i == "sound" && i + 3 <= NF) print $(i + 3) }' "$room_file")
count=0
for sound in "${sounds[@]}"; do
    IFS=, read -r t dist bearing file db <<<"$sound"
    count=$((count + 1))
    # Named by its place in the options and its own name, of characters a room line keeps.
    name="sounds/$count-$(basename -- "$file" | tr -c 'A-Za-z0-9._\n-' _)"
    mkdir -p "$config/rooms/sounds"
    cp -- "$file" "$config/rooms/$name"
    echo "event t=$t sound $dist $bearing $name ${db:-65}" >>"$room_copy"
done
sound_on=$keep_mics
[ ${#sounds[@]} = 0 ] && ! grep -Eq '^[[:space:]]*event([[:space:]].*)?[[:space:]]sound[[:space:]]' "$room_copy" || sound_on=1
cp "$repo"/sim/bin/* "$root/bin/"
# The simulated microphones and loudspeaker (ALSA plugins built beside the program).
audio_plugins="$(dirname "$cleanerd")/sim/audio"
if [ -d "$audio_plugins" ]; then
    "$repo/sim/audio/asound-conf.sh" "$root" "$audio_plugins" $([ "$sound_on" = 1 ] && echo --live)
else
    echo "run-sim: no simulated sound devices in $audio_plugins"
fi
# The prompt sets of the program's build, the link "/usr/SNDDATA" at the first (the catalogue
# switches it); without them the prompts are missing files and the robot stays silent.
prompt_sets="$(dirname "$cleanerd")/speech/data/prompts"
if [ -d "$prompt_sets/SNDDATA0" ] && [ -d "$prompt_sets/SNDDATA1" ]; then
    mkdir -p "$root/usr"
    cp -r "$prompt_sets/SNDDATA0" "$prompt_sets/SNDDATA1" "$root/usr/"
    ln -sfn "$root/usr/SNDDATA0" "$root/usr/SNDDATA"
else
    echo "run-sim: no prompt sets in $prompt_sets: the robot's prompts stay silent"
fi
results="$root/usr/data/sim"
# The text-to-speech data set of "/Playback" (its TTSDBPath), when the build has made it.
tts_data="$(dirname "$cleanerd")/speech/data/tts"
if [ -d "$tts_data" ]; then
    mkdir -p "$root/usr/data/tts"
    cp -r "$tts_data"/. "$root/usr/data/tts/"
fi
# The keyword spotter's models ("/usr/VRDB", read by "/Keyword"), when the build has trained them.
keyword_models="$(dirname "$cleanerd")/speech/data/keyword/VRDB"
if [ -d "$keyword_models" ]; then
    mkdir -p "$root/usr/VRDB"
    cp -r "$keyword_models"/. "$root/usr/VRDB/"
fi

# The services to start: every one of the port map's node "/Sim" whose class cleanerd_sim can
# create, as its class registry lists them (the one list that cannot miss a registration), but
# "/App" unless --app: without the start key it would initialise the services under the
# scenario driver. A service without a node runs on the node of the one before it (port map
# order), "local" is the node started.
port_services=$(awk '
    function attr(key, value) {
        if (!match(tag, "(^| )" key "=\"[^\"]*\""))
            return ""
        value = substr(tag, RSTART, RLENGTH)
        sub(/^ ?[a-z_]+="/, "", value)
        sub(/"$/, "", value)
        return value
    }
    BEGIN { RS = "<service[ \t\r\n]"; node = "" }
    NR > 1 {
        tag = substr($0, 1, index($0, ">"))
        gsub(/[\t\r\n]/, " ", tag)
        if (attr("node") != "") node = attr("node")
        if (node == "local") node = "/Sim"
        if (attr("name") != "" && attr("class") != "" && node == "/Sim") print attr("name"), attr("class")
    }' "$config/portmap.xml")
built_classes=$("$cleanerd" --list-classes 2>/dev/null) || fail "$cleanerd cannot list its classes (--list-classes)"
built_classes=" $(tr '\n' ' ' <<<"$built_classes")"
services=()
while read -r name class; do
    [ "$name" = /App ] && [ "$app" = 0 ] && continue
    if [[ $built_classes == *" $class "* ]]; then
        services+=("$name")
    fi
done <<<"$port_services"
has() {
    local s
    for s in "${services[@]}"; do [ "$s" = "$1" ] && return 0; done
    return 1
}
has /DAS && has /Tester || fail "$cleanerd lacks the simulated robot"

if [ "$app" = 1 ] && ! has /App; then
    [ "$idle" = 0 ] || fail "$cleanerd lacks the application"
    echo "run-sim: $cleanerd lacks the application: the scenario driver starts the planner"
    app=0
fi
docked_end=contacts
if [ "$app" = 1 ] && [ "$idle" = 1 ]; then
    drive=none planner="" caption="waiting for its user" docked_end=never
    echo "run-sim: the robot waits for its user: the room's keys, the phone link (ports 4000-4005)$(
        [ -n "$web_program" ] && echo ", webhostd (port 4471)"); Ctrl-C ends the run"
elif [ "$app" = 1 ]; then
    drive=none planner="$clean_mode" caption="$clean_mode, from the $start_at by the start key" docked_end=charging
    # The keys a person presses, in robot seconds: the mode key steps zigzag to sector-based, then
    # (off the dock) to spot.
    case "$clean_mode" in
        sector) echo "keys t=3 touch 2 hold=0.1" >>"$room_copy" ;;
        spot) printf 'keys t=2 touch 2 hold=0.1\nkeys t=3 touch 2 hold=0.1\n' >>"$room_copy" ;;
    esac
    echo "keys t=5 touch 4 hold=0.1" >>"$room_copy"
    echo "run-sim: the start key at 5 s starts the $clean_mode run from the $start_at; the run ends once the robot charges on its dock"
elif has /Planner && has /Navi && has /Motion; then
    drive=planner planner="$clean_mode" caption="$clean_mode planner"
    echo "run-sim: without the application: the scenario driver sends /Navi the $clean_mode planner's cleaning command, as the start key would; the run ends at plan complete"
elif has /Motion; then
    drive=motion planner="" caption="scripted bounce drive"
    echo "run-sim: no application or planner yet: a scripted bounce drive commands /Motion (MoveByVelocity)"
else
    drive=das planner="" caption="scripted bounce drive"
    echo "run-sim: no application, planner or motion service yet: a scripted bounce drive sends wheel velocities straight to /DAS"
fi

# Voice commands need the coordinator and the keyword service: with both built "/Event" drives
# them; the user's setting (--voice) is the application's, pressed as the user presses it.
if has /Sound && has /Keyword; then
    sed -i 's/name="Voice_Command" value="0"/name="Voice_Command" value="1"/' "$config/params/Event.xml"
    if [ -n "$voice" ] && [ "$app" = 1 ]; then
        case "$voice" in
            home) echo "keys t=4 touch 1 hold=0.1" >>"$room_copy" ;;
            shop) echo "keys t=4 remote 19 hold=0.5" >>"$room_copy" ;;
        esac
        echo "run-sim: voice recognition in $voice mode from 4 s"
    elif [ -n "$voice" ]; then
        echo "run-sim: --voice is the application's setting: not with --no-app"
    fi
elif [ -n "$voice" ]; then
    echo "run-sim: $cleanerd lacks /Sound or /Keyword: no voice commands, --voice $voice left off"
fi

# The phone link is the application's: "/Event" keeps it when "/App" runs to report to it.
if [ "$app" = 1 ] && has /SmartControl; then
    sed -i 's/name="SmartControl_Enable" value="0"/name="SmartControl_Enable" value="1"/' "$config/params/Event.xml"
fi

# Until "/SLAM" runs, the scenario driver asks "/Camera" for the ceiling frames "/SLAM" would take.
camera_every=0
if has /Camera && ! has /SLAM; then
    camera_every=300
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
    <parameter name="MODE" value="$pace"/>
    <parameter name="TIME_LIMIT" value="$limit"/>
    <parameter name="OUTPUT_FOLDER" value="/usr/data/sim"/>
    <parameter name="PLANNER" value="$(xml_escape "$caption")"/>
    <parameter name="DOCKED_END" value="$docked_end"/>
    <parameter name="LOCKSTEP_SERVICES" value="${#services[@]}"/>
    <parameter name="KEEP_TIME" value="$idle"/>
    <parameter name="CAMERA_FRAMES" value="$keep_frames"/>
    <parameter name="SOUND" value="$sound_on"/>
    <parameter name="MICS" value="$keep_mics"/>
  </parameterTable>
</QVRP>
EOF
cat >"$config/params/Tester.xml" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<!-- Written by scripts/run-sim.sh for this run. -->
<QVRP>
  <parameterTable>
    <parameter name="DRIVE" value="$drive"/>
    <parameter name="PLANNER" value="$clean_mode"/>
    <parameter name="SEED" value="$seed"/>
    <parameter name="CAMERA_EVERY_MM" value="$camera_every"/>
  </parameterTable>
</QVRP>
EOF

prefix="/sim$$_"
shm_name=${prefix#/}
export CLEANER_ROOT="$root" CLEANER_IPC_PREFIX="$prefix" CLEANER_TIME_SCALE="$speed"
unset CLEANER_TIME_ORIGIN

# Every named object of the run carries the prefix: removed whatever way the run ends.
remove_objects() {
    rm -f /dev/shm/"$shm_name"* /dev/shm/sem."$shm_name"* /dev/mqueue/"$shm_name"* 2>/dev/null || true
}
remove_objects
if [ "$pace" = lockstep ]; then
    # The counts of frames not yet handled (osal/host_lockstep.h), there before any process starts.
    head -c 8512 /dev/zero >"/dev/shm/${shm_name}lockstep"
fi
if [ "$sound_on" = 1 ]; then
    # The microphones' live source (sim/audio/sim_audio_live.h), there before any device opens.
    head -c 524608 /dev/zero >"/dev/shm/${shm_name}simaudio"
fi

echo "run-sim: $room_name, seed $seed, time scale $speed, limit $limit, $pace; services: ${services[*]}"
echo "run-sim: files in $out"

# From here an interrupt stops the run rather than the script; the stop below does the rest.
interrupted=0
trap 'interrupted=1' INT TERM
# Its own session, so that an interrupt of the terminal's group reaches the script alone.
setsid "$cleanerd" /Sim /usr/rcfg/sim/portmap.xml /usr/rcfg/sim/params "${services[@]}" >"$out/cleanerd.log" 2>&1 &
pid=$!
web_pid=""
if [ -n "$web_program" ]; then
    setsid "$web_program" -fg -port 4471 >"$out/webhostd.log" 2>&1 &
    web_pid=$!
    echo "run-sim: webhostd serves http://127.0.0.1:4471/ (log: $out/webhostd.log)"
fi

# Alive and not yet a zombie waiting to be collected.
running() {
    local stat
    stat=$(cat "/proc/$pid/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [ "${stat%% *}" != Z ]
}

# Ends what is left of a process group: TERM, then KILL after two seconds.
end_group() {
    kill -0 -- "-$1" 2>/dev/null || return 0
    kill -TERM -- "-$1" 2>/dev/null || true
    for _ in $(seq 10); do
        kill -0 -- "-$1" 2>/dev/null || break
        sleep 0.2
    done
    kill -KILL -- "-$1" 2>/dev/null || true
}

# webhostd ends on TERM, with what it started.
stop_web() {
    [ -n "$web_pid" ] || return 0
    end_group "$web_pid"
    wait "$web_pid" 2>/dev/null || true
}

# The final commands end every service (the simulator writes its files if it has not yet), then
# the node; what is left after 30 s, or after a node that ended by itself, is killed.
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
    # The simulator writes the run's files as it stops, and may still be at it when the node's
    # own process has ended: give it the time while its group lives.
    for _ in $(seq 150); do
        [ -f "$results/done" ] && break
        kill -0 -- "-$pid" 2>/dev/null || break
        sleep 0.2
    done
    # A node that ended by itself (the robot's power-off, a crash) may have left services of its
    # group running: they end with it.
    end_group "$pid"
    remove_objects
}

# A run whose simulated time does not move for this long (real seconds) is stuck.
stall_limit=120
set +e
started=$SECONDS
moved=$SECONDS
last_t=""
shown=""
stuck=0
while [ ! -f "$results/done" ] && [ $interrupted = 0 ] && running; do
    if [ -f "$results/progress.json" ]; then
        progress=$(jq -r '"\(.t)\t\(.state)\t\(.activity // "-")\t\((.coverage_brush * 1000 | round) / 10)\t\(.bumps)\t\(.battery_percent)"' \
            "$results/progress.json" 2>/dev/null)
        IFS=$'\t' read -r t state activity cleaned bumps battery <<<"$progress"
        if [ -n "$t" ] && [ "$t" != "$last_t" ]; then
            last_t=$t
            moved=$SECONDS
        fi
        [ "$state" = none ] && state="no application" || state="robot $state"
        line="$t s simulated | $state, wheels: $activity | cleaned $cleaned % | bumps $bumps | battery $battery %"
        if [ -t 1 ]; then
            printf '\r%-110s' "run-sim: $line"
        elif [ "$line" != "$shown" ] && [ $(((SECONDS - started) % 10)) = 0 ]; then
            echo "run-sim: $line"
        fi
        shown=$line
    fi
    if [ $((SECONDS - moved)) -gt $stall_limit ]; then
        stuck=1
        echo >&2
        echo "run-sim: the simulated time has not moved for $stall_limit s; stopping the run" >&2
        break
    fi
    sleep 1
done
[ -t 1 ] && echo
# The stop runs to its end (it ends cleanerd, which runs in a session of its own).
trap '' INT TERM
# The simulator then writes its files as those of an interrupted run.
[ $interrupted = 1 ] && mkdir -p "$results" && : >"$results/interrupted"
stop_web
stop_cleanerd
set -e
[ $interrupted = 1 ] && echo "run-sim: interrupted; the run is stopped" >&2

# What the loudspeaker played, one sound after the other, as a 16 kHz mono 16-bit WAV.
write_sound_wav() {
    local raw="$results/audio/played.raw" bytes=0
    [ -f "$raw" ] && bytes=$(stat -c %s "$raw")
    # A 32-bit little-endian number, byte by byte.
    le32() {
        local shift
        for shift in 0 8 16 24; do printf "\\$(printf %03o $((($1 >> shift) & 255)))"; done
    }
    {
        printf 'RIFF' && le32 $((36 + bytes)) && printf 'WAVEfmt ' && le32 16
        printf '\001\000\001\000' && le32 16000 && le32 32000 && printf '\002\000\020\000'
        printf 'data' && le32 "$bytes"
        [ "$bytes" = 0 ] || cat "$raw"
    } >"$out/sound.wav"
}
write_sound_wav
# The run's files move to the output folder (the robot root keeps its logs).
for f in summary.json run.png trace.csv events.jsonl frames.csv frames.png frames mics.wav; do
    [ -e "$results/$f" ] && mv -f "$results/$f" "$out/"
done
if [ ! -f "$out/summary.json" ]; then
    # A node that refused to start says why in its own lines (a parameter file that does not parse).
    grep -E '^cleanerd : ' "$out/cleanerd.log" 2>/dev/null | sed 's/^/  /' >&2 || true
    echo "run-sim: the run wrote no summary; see $out/cleanerd.log and $root/usr/data/log" >&2
    [ $interrupted = 1 ] && exit 130
    exit 1
fi
# The planner that cleaned, when one did, and the services the node started: the names of the
# supervisor's process table in the node's log.
started=$(awk '/^-- cleanerd pid info --$/ { table = 1; next }
    table && /^-+$/ { exit }
    table && match($0, / - \//) { print substr($0, RSTART + 3) }' "$out/cleanerd.log")
jq --arg planner "$planner" --arg started "$started" \
    '.planner = (if $planner == "" then null else $planner end)
     | .services = ($started | split("\n") | map(select(. != "")))' \
    "$out/summary.json" >"$out/summary.json.part" && mv "$out/summary.json.part" "$out/summary.json"

reason=$(jq -r .end_reason "$out/summary.json")
if [ "$reason" = error ]; then
    # The room's path in the robot root means the user's file.
    echo "run-sim: the run could not start:" >&2
    jq -r .error "$out/summary.json" | sed -e "s|$root/usr/rcfg/sim/rooms/$room_name|$room_file|g" -e 's/^/  /' >&2
    exit 1
fi
jq -r --arg out "$out" '
  def pct: (. * 1000 | round) / 10 | tostring + " %";
  def num(d): if . == null then "-" else (. * d | round) / d | tostring end;
  "run-sim: \(.room | split("/") | last), seed \(.seed): \(.sim_seconds) s simulated in \(.wall_seconds | num(10)) s (\(.mode)\(if .mode == "lockstep" then (if .reproducible then ", reproducible" else ", NOT reproducible: the program never settled" end) else "" end), time scale \(.time_scale))",
  "  ended by            \(.end_reason)",
  "  cleaned             \(.coverage_brush | pct) under the brush (lane strip \(.coverage_lane | pct), body \(.coverage_body | pct)) of \(.reachable_m2 | num(100)) m2",
  (if .end_reason == "plan complete" or .end_reason == "docked" then
     "  time / lower bound  \(.time_ratio | num(100)) (T_lb \(.t_lb_seconds | num(1)) s)\(if .plan_seconds != null and .end_reason == "docked" then "; cleaning to the plan complete \(.plan_time_ratio | num(100)) (\(.plan_seconds | num(1)) s)" else "" end)" else empty end),
  "  bumps               \(.bumps) (\(.collisions) contacts), wheel drops \(.wheel_drops), falls \(.falls), penetrations \(.penetrations)",
  "  docked              \(if .docked then "yes, at \(.docked_seconds) s" else "no" end)\(if (.recharge_seconds // 0) > 0 then ", after \(.recharge_seconds) s of charging in the middle of the run" else "" end)",
  "  final state         \(.final_state)",
  "  command latency     p50 \(.latency_p50_ms | num(100)) ms, p99 \(.latency_p99_ms | num(100)) ms, max \(.latency_max_ms | num(100)) ms; \(.wheel_commands) commands, \(.missed_ticks) packets unanswered",
  "  battery             \(.battery_percent | num(10)) % left, \(.battery_used_percent | num(10)) % used",
  "  picture             \($out)/run.png",
  "  files               \($out)/summary.json, trace.csv, events.jsonl, frames.csv, frames.png, sound.wav; robot root \($out)/root"
' "$out/summary.json"

[ $interrupted = 1 ] && exit 130
[ $stuck = 1 ] && exit 1
case "$reason" in
    "plan complete" | "time limit" | docked | fall) exit 0 ;;
    *)
        echo "run-sim: the run ended early ($reason); see $out/cleanerd.log and $root/usr/data/log" >&2
        exit 1 ;;
esac
