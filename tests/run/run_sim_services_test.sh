#!/bin/bash
# The main job starts every service that the port map lists for its node "/Sim" and the program
# can create: the services its run's summary lists, and the supervisor's process table, are the
# port map's, "/time" among them; without the application (--no-app) "/App" alone stays out.
# "/Event" takes voice commands only when "/Sound" and "/Keyword" are both built.
# shellcheck source=tests/run/run_sim_test_support.sh
. "$(dirname "$0")/run_sim_test_support.sh"

# The port map's services (all of node "/Sim") whose class the program can create, in the map's
# order, each on a line.
classes=$("$CLEANER_SIM_PROGRAM" --list-classes) || fail "--list-classes failed"
map_services=$(grep -o '<service name="[^"]*" class="[^"]*"' "$repo/config/sim/portmap.xml" |
    sed 's/.*name="\([^"]*\)" class="\([^"]*\)"/\1 \2/' |
    while read -r name class; do
        grep -qx "$class" <<<"$classes" && echo "$name"
    done)
for service in /time /DAS /Tester /App /SmartControl; do
    grep -qx "$service" <<<"$map_services" || fail "the program lacks $service"
done

# Voice commands are on exactly when the program has both the coordinator and the keyword service.
voice=0
grep -qx CSoundService <<<"$classes" && grep -qx CKeywordService <<<"$classes" && voice=1

for form in app no-app; do
    out="$work/$form"
    arguments=(--room r9 --limit 20 --out "$out")
    expected=$map_services
    if [ "$form" = no-app ]; then
        arguments+=(--no-app)
        expected=$(grep -vx /App <<<"$map_services")
    fi
    "$run_sim" "${arguments[@]}" >"$work/$form.log" 2>&1
    status=$?
    [ "$status" = 0 ] || fail "$form: exit status $status: $(tail -5 "$work/$form.log")"
    ran=$(jq -r '.services[]' "$out/summary.json" 2>/dev/null)
    [ "$ran" = "$expected" ] || fail "$form: services ran: $(echo $ran); the port map's: $(echo $expected)"
    table=$(sed -n 's/^[0-9]* : [0-9]* - \(\/.*\)$/\1/p' "$out/cleanerd.log" | awk '!seen[$0]++')
    [ "$table" = "$expected" ] || fail "$form: the process table: $(echo $table)"
    grep -q "services: .*/time" "$work/$form.log" || fail "$form: the run's first lines do not name /time"
    grep -q "name=\"Voice_Command\" value=\"$voice\"" "$out/root/usr/rcfg/sim/params/Event.xml" ||
        fail "$form: Voice_Command is not $voice"
done
finish
