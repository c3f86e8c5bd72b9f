#!/bin/bash
# The recogniser on the data set's text-to-speech set (audio/tts, the robot's own voice) through
# today's `vrtool decode --grammar-section`: the command phrases through "grammar_commands" (right
# when the words, blanks removed, are the transcript's) and every utterance through the free loop
# "grammar_words" (word errors by edit distance), overall and per speed of the engine, on its clean
# recordings. One line.
#   bench/vrdata_tts_set.sh [SET [VRTOOL]]   (defaults: the build tree's)
set -euo pipefail
export LC_ALL=C
set_dir=${1:-build/speech/data/vrdata/set}
vrtool=${2:-build/speech/recognizer/tools/vrtool}
tts=$set_dir/audio/tts
[ -s "$tts/list.txt" ] || { echo "vrdata_tts_set: no $tts/list.txt" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Reference lines "FILE<TAB>SPEED<TAB>words", and the command phrases without blanks.
while IFS=$'\t' read -r name _ _ speed _ noise _; do
    [ "$noise" = none ] || continue  # the clean recordings; the engine bench reads the noisy ones
    printf '%s\t%s\t%s\n' "$tts/$name.raw" "$speed" "$(tr -d '\n' <"$tts/$name.txt")"
done <"$tts/list.txt" >"$work/references"
tr -d ' ' <"$set_dir/phrases.txt" >"$work/phrases"
awk -F'\t' 'NR == FNR { phrase[$0] = 1; next } { t = $3; gsub(/ /, "", t); if (t in phrase) print $1 }' \
    "$work/phrases" "$work/references" >"$work/commands"
mapfile -t commands <"$work/commands"
mapfile -t all < <(cut -f1 "$work/references")
"$vrtool" decode --config "$set_dir/cfg/engine.cfg" --grammar-section grammar_commands "${commands[@]}" \
    >"$work/commands.out"
"$vrtool" decode --config "$set_dir/cfg/engine.cfg" --grammar-section grammar_words "${all[@]}" >"$work/words.out"

awk -F'\t' '
    function errors(ref, hyp,    r, h, n, m, i, j, d, prev, cur, best) {
        n = split(ref, r, " "); m = split(hyp, h, " ")
        for (j = 0; j <= m; ++j) prev[j] = j
        for (i = 1; i <= n; ++i) {
            cur[0] = i
            for (j = 1; j <= m; ++j) {
                best = prev[j - 1] + (r[i] != h[j])
                if (prev[j] + 1 < best) best = prev[j] + 1
                if (cur[j - 1] + 1 < best) best = cur[j - 1] + 1
                cur[j] = best
            }
            for (j = 0; j <= m; ++j) prev[j] = cur[j]
        }
        words += n; bywords[speedof] += n
        return prev[m]
    }
    FILENAME ~ /references$/ { speed[$1] = $2; reference[$1] = $3; next }
    FILENAME ~ /commands.out$/ {
        a = reference[$1]; b = $2; gsub(/ /, "", a); gsub(/ /, "", b)
        ++said; right += a == b; ++saidby[speed[$1]]; rightby[speed[$1]] += a == b; next
    }
    {
        speedof = speed[$1]; e = errors(reference[$1], $2); wrong += e; wrongby[speedof] += e
    }
    END {
        line = sprintf("tts set: commands %d/%d right (%.1f %%) through grammar_commands, free-loop word error rate %.1f %% of %d words through grammar_words; by speed",
                       right, said, said ? 100 * right / said : 0, words ? 100 * wrong / words : 0, words)
        for (s = 0; s in saidby; ++s)
            line = line sprintf(" %d: %.1f %% right, %.1f %% WER;", s, 100 * rightby[s] / saidby[s],
                                bywords[s] ? 100 * wrongby[s] / bywords[s] : 0)
        sub(/;$/, "", line)
        print line
    }' "$work/references" "$work/commands.out" "$work/words.out"
