# The per-run half of bench/time_budget.sh: reads one run's trace.csv (field separator ",") with
# its events in the file `events` and prints the run's line (see time_budget.sh). Variables:
# events, limit (the seconds counted), tlb, room, planner, seed.

function hexbyte(text, at) {
    return index("0123456789abcdef", tolower(substr(text, at, 1))) * 16 - 16 + \
           index("0123456789abcdef", tolower(substr(text, at + 1, 1))) - 1
}

function emergency(motion) { return motion >= 11 && motion <= 15 }

# A motion state: a line following that starts anew (not one resuming after an emergency
# motion) begins at its head; a wall across its line (state 5) turns it to its tail.
function motion_state(payload,    motion, state) {
    motion = hexbyte(payload, 1) + 256 * hexbyte(payload, 3)
    state = hexbyte(payload, 9)
    if (motion == 6) {
        if (state == 5) {
            segment = "tail"
        } else if (current != 6 && !(emergency(current) && before == 6 && segment != "")) {
            segment = "head"
        } else if (current == 6 && last_state >= 7) {
            segment = "head"
        }
    }
    if (motion != current) {
        if (!emergency(motion)) segment = motion == 6 ? segment : ""
        before = current
        current = motion
    }
    last_state = state
}

function apply(kind, value) {
    if (kind == "M") {
        motion_state(value)
    } else if (kind == "A") {
        app = value + 0
        if (app == 3) working = 1
        if (app != 4) home_reached = 0
    } else if (kind == "P" && app == 4 && value + 0 == 8) {
        home_reached = 1
    }
}

function abs(x) { return x < 0 ? -x : x }

# What the wheels were told: standing, turning on the spot or nearly so, creeping straight,
# backing or driving.
function wheel_kind(v, w) {
    if (v == 0 && w == 0) return "standing"
    if (v < 0) return "backing"
    if (v <= 40) return abs(w) > 5 ? "turning" : "creeping"
    return "driving"
}

function classify(v, w) {
    if (has_working && !working) return "start"
    if (has_working && app == 4) return home_reached ? "docking" : "homing"
    if (has_working && app != 3) return "app_other"
    if (emergency(current)) return "escape"
    if (current == 5) return "wall"
    if (current == 6) {
        if (segment == "head" && v > 40 && abs(w) <= 5) segment = "body"
        if (segment == "body" && v == 40 && w == 0) segment = "tail"
        if (segment == "body") return last_state >= 1 && last_state <= 3 ? "detour" : "lane"
        if (v == 0 && w == 0) return "waiting_in_lane"
        return "lane_end"
    }
    if (current == 7 || current == 2) return "travel"
    if (current <= 0) return "waiting"
    return "other"
}

BEGIN {
    events_count = 0
    while ((getline line < events) > 0) {
        split(line, cell, "\t")
        event_tick[events_count] = cell[1] + 0
        event_kind[events_count] = cell[2]
        event_value[events_count] = cell[3]
        if (cell[2] == "A" && cell[3] + 0 == 3) has_working = 1
        events_count++
    }
    close(events)
    next_event = 0
    current = -1
    before = -1
    segment = ""
    last_state = 0
    app = -1
    ticks = 0
}

FNR == 1 {
    for (i = 1; i <= NF; i++) column[$i] = i
    next
}

{
    if ($column["t_s"] > limit + 1e-6) next
    tick = $column["tick"] + 0
    while (next_event < events_count && event_tick[next_event] <= tick) {
        apply(event_kind[next_event], event_value[next_event])
        next_event++
    }
    v = $column["v_cmd_mm_s"] + 0
    w = $column["w_cmd_deg_s"] + 0
    category[ticks] = classify(v, w)
    speed[ticks] = v
    turn[ticks] = w
    ticks++
}

# A part of a run of ticks: "lane", "lane_end" or another.
function lane_side(what) { return what == "lane" || what == "detour" ? "lane" : what == "lane_end" ? "end" : "" }

END {
    # Standing still inside a line following, and stops and waits between two lanes, belong to
    # the lane end when a lane end lies on at least one side and a lane or lane end on the other.
    for (i = 0; i < ticks;) {
        what = category[i]
        if (what != "waiting" && what != "waiting_in_lane") { i++; continue }
        for (j = i; j < ticks && (category[j] == "waiting" || category[j] == "waiting_in_lane"); j++) {}
        left = i > 0 ? lane_side(category[i - 1]) : ""
        right = j < ticks ? lane_side(category[j]) : ""
        to_end = left != "" && right != "" && (left == "end" || right == "end")
        for (k = i; k < j; k++) {
            if (to_end) category[k] = "lane_end"
            else if (category[k] == "waiting_in_lane") category[k] = "waiting"
        }
        i = j
    }
    split("start lane detour lane_end wall escape travel other waiting homing docking app_other", names, " ")
    split("lane_end escape travel", episodic, " ")
    split("standing turning creeping backing driving", kinds, " ")
    for (i = 0; i < ticks; i++) {
        what = category[i]
        seconds[what] += 0.02
        if (i == 0 || category[i - 1] != what) episodes[what]++
        made[what, wheel_kind(speed[i], turn[i])] += 0.02
    }
    printf "%s\t%s\t%s\t%.2f\t%s", room, planner, seed, ticks * 0.02, tlb
    for (n = 1; n <= length(names); n++) printf "\t%.2f", seconds[names[n]]
    for (e = 1; e <= 3; e++) {
        printf "\t%d", episodes[episodic[e]]
        for (k = 1; k <= 5; k++) printf "\t%.2f", made[episodic[e], kinds[k]]
    }
    printf "\n"
}
