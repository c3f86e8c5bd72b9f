#!/bin/bash
# Time from the end of a spoken keyword to its detection (0x1105 on "Keyword") in a lockstep run of
# run-sim.sh: the robot standing in shop mode (--idle, --voice shop), each phrase of
# speech/data/keyword/keyword_phrases.txt said by ko+f5 (a voice no model was trained on) through
# voice_record, ROUNDS times over, one every 6 s from 10 s on, 1.5 m away. A phrase ends at its
# last sound (sox: above 1 % of full scale, read from its end); its time in the run is the
# "sound" line of events.jsonl plus that length, and a detection belongs to the last phrase begun
# before it. The run keeps the microphones' sound (--mics), and kws_run runs the same front end
# and spotter over its listening channel 3 from 4 s on (where the run's own listening starts):
# the input the spotter had taken when it reported the keyword in the audio the robot heard. So
# each found phrase's latency splits into the spotter's (phrase end to that report: the models,
# the front end's look-ahead, the room's reverberation) and the chain's (that report to the 0x1105
# in events.jsonl: capture, the rings, the jobs' polls, the publication). Prints one line per
# phrase and the median and worst latency of those found, with the two parts' medians.
#
#   bench/keyword_latency.sh [BUILD_DIR] [ROUNDS]     (default build, 2)
#
# The run goes in a network namespace of its own (the robot's fixed ports): it needs the rights to
# make one (root).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
rounds=${2:-2}
[[ $rounds =~ ^[0-9]+$ ]] && [ "$rounds" -ge 1 ] || {
    echo "usage: bench/keyword_latency.sh [BUILD_DIR] [ROUNDS]" >&2
    exit 2
}
if [ -z "${CLEANER_KEYWORD_LATENCY_INSIDE:-}" ]; then
    CLEANER_KEYWORD_LATENCY_INSIDE=1 exec "$repo/tests/link/netns.sh" "$0" "$@"
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/keyword_latency.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/phrases"
"$build/speech/data/voice/voice_record" --voice ko+f5 "$repo/speech/data/keyword/keyword_phrases.txt" \
    "$work/phrases" >/dev/null
sounds=() t=10
: >"$work/ends"
for ((round = 0; round < rounds; ++round)); do
    for raw in "$work"/phrases/*.raw; do
        wav="${raw%.raw}.wav"
        [ -f "$wav" ] || sox -t raw -r 16000 -e signed -b 16 -c 1 "$raw" "$wav"
        [ -f "$wav.end" ] || sox "$wav" "$wav.end.wav" reverse silence 1 0.005 1% reverse
        end=$(soxi -D "$wav.end.wav")
        echo "$t $end $(sed -n "$((10#$(basename "$raw" .raw) + 1))p" "$repo/speech/data/keyword/keyword_phrases.txt")" >>"$work/ends"
        sounds+=(--sound "$t,1.5,90,$wav,65")
        t=$((t + 6))
    done
done
CLEANER_SIM_PROGRAM="$build/cleanerd_sim" "$repo/scripts/run-sim.sh" r0 --idle --lockstep --speed 10 \
    --voice shop --limit $((t + 4)) --mics "${sounds[@]}" --out "$work/run" >"$work/run.log" 2>&1 ||
    { tail -5 "$work/run.log" >&2; exit 1; }
jq -r 'select(.kind == "publication" and .topic == "Keyword" and .id == "0x1105") | "\(.t) \(.keyword)"' \
    "$work/run/events.jsonl" >"$work/found"
sox "$work/run/mics.wav" "$work/listening.wav" remix 4 trim 4
"$build/kws_run" --root "$build/speech/data/keyword/VRDB" --setup /keyword/kiosk/kws_setup.txt \
    "$work/listening.wav" 2>/dev/null | awk '{ print $NF + 4 }' >"$work/reported"
awk 'function sort(a, k,   i, j, x) {
         for (i = 1; i <= k; ++i) for (j = i + 1; j <= k; ++j) if (a[j] < a[i]) { x = a[i]; a[i] = a[j]; a[j] = x } }
    FILENAME == ARGV[1] { found[++n] = $1; next }
    FILENAME == ARGV[2] { reported[++r] = $1; next }
    { start = $1; end = start + $2; phrase = $3 " " $4; latency = ""; spotter = ""
      for (i = 1; i <= n; ++i)
          if (found[i] >= start && found[i] < start + 6 && latency == "") { latency = (found[i] - end) * 1000; at = found[i] }
      for (i = 1; i <= r; ++i)
          if (reported[i] >= start && reported[i] < start + 6 && spotter == "") spotter = (reported[i] - end) * 1000
      if (latency == "") { printf "  %5.1f s %-16s not found\n", start, phrase; ++missed }
      else {
          l[++m] = latency
          if (spotter == "") printf "  %5.1f s %-16s found %.0f ms after its end (kws_run finds it not in the heard audio)\n", start, phrase, latency
          else { printf "  %5.1f s %-16s found %.0f ms after its end: the spotter %.0f ms, the chain %.0f ms\n", start, phrase, latency, spotter, latency - spotter
                 s[++k] = spotter; c[k] = latency - spotter }
      }
      ++total }
    END {
      sort(l, m); sort(s, k); sort(c, k)
      if (m == 0) printf "keyword latency: none of %d phrases found (shop mode, 1.5 m, ko+f5)\n", total
      else printf "keyword latency: %d of %d phrases found; median %.0f ms, worst %.0f ms after the phrase ends (asked: 300 ms)\n",
          m, total, l[int((m + 1) / 2)], l[m]
      if (k > 0) printf "  of which the spotter on the heard audio median %.0f ms, the chain after it median %.0f ms (worst %.0f)\n",
          s[int((k + 1) / 2)], c[int((k + 1) / 2)], c[k] }' "$work/found" "$work/reported" "$work/ends"
