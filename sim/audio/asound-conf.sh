#!/bin/sh
# Writes ROOT/usr/rcfg/sim/asound.conf: the ALSA configuration of the simulated robot's sound
# devices and nothing else (the machine's own configuration and cards are never named), with
# absolute paths into ROOT and to the plugins built in PLUGIN_DIR. Makes the devices' folder
# ROOT/usr/data/sim/audio.
#   asound-conf.sh ROOT PLUGIN_DIR [--overrun DEVICE:FRAME]... [--omit ELEMENT] [--live]
# --overrun   capture device DEVICE overruns once when its source reaches frame FRAME
# --live      the microphones hear the simulated room (the run's live source) instead of their files
#             and the loudspeaker plays on its clock
# --omit      the mixer leaves out ELEMENT ("Speaker Playback Off" or "Playback Volume")
set -eu
[ $# -ge 2 ] || { echo "usage: asound-conf.sh ROOT PLUGIN_DIR [--overrun DEVICE:FRAME]... [--omit ELEMENT] [--live]" >&2; exit 2; }
root=$(cd "$1" && pwd)
plugins=$(cd "$2" && pwd)
shift 2
overrun=""
omit=""
live=0
while [ $# -gt 0 ]; do
    case "$1" in
        --overrun)
            [ $# -ge 2 ] || { echo "asound-conf.sh: --overrun needs DEVICE:FRAME" >&2; exit 2; }
            device=${2%%:*} frame=${2#*:}
            case "$device$frame" in *[!0-9]*|"") echo "asound-conf.sh: bad --overrun $2" >&2; exit 2 ;; esac
            overrun="$overrun $device $frame"
            shift 2 ;;
        --omit)
            [ $# -ge 2 ] || { echo "asound-conf.sh: --omit needs an element" >&2; exit 2; }
            case "$2" in *[\"\\]*) echo "asound-conf.sh: bad element name" >&2; exit 2 ;; esac
            omit="omit \"$2\""
            shift 2 ;;
        --live) live=1; shift ;;
        *) echo "asound-conf.sh: unknown option $1" >&2; exit 2 ;;
    esac
done

folder="$root/usr/data/sim/audio"
mkdir -p "$root/usr/rcfg/sim" "$folder"
cat >"$root/usr/rcfg/sim/asound.conf.new" <<CONF
# The simulated robot's sound devices (written by sim/audio/asound-conf.sh).
pcm_type.cleaner_sim { lib "$plugins/libasound_module_pcm_cleaner_sim.so" }
ctl_type.cleaner_sim { lib "$plugins/libasound_module_ctl_cleaner_sim.so" }

# The microphones: "plughw:0,0" (two channels), "plughw:0,1" and "plughw:0,2" (one each).
pcm.plughw {
    @args [ CARD DEV ]
    @args.CARD { type string default "0" }
    @args.DEV { type integer default 0 }
    type plug
    slave.pcm { type cleaner_sim device \$DEV folder "$folder" live $live overrun { $overrun } }
}
# The loudspeaker.
pcm.default {
    type plug
    slave.pcm { type cleaner_sim device 0 folder "$folder" live $live overrun { $overrun } }
}
ctl.default { type cleaner_sim folder "$folder" $omit }
CONF
mv "$root/usr/rcfg/sim/asound.conf.new" "$root/usr/rcfg/sim/asound.conf"
