/*
 * Reads a room description line by line into a CRoom and collects a message for each refused line.
 * CRoomReader::Parse builds a CLineParser per line, whose first word selects a handler; handlers
 * return a reason, with an empty string for success. The room is the state shared between lines,
 * and its marks for size, dock and start reveal repeats. Checks that need the whole room wait
 * until the lines have parsed without error, so lines may come in any order, and the actions are
 * sorted by time at the end. After a failure the room may be partly filled, so use it only when
 * the result is 0.
 */
#include "world/room_reader.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "world/text_fields.h"

namespace {

// The raster of a larger room would take hundreds of megabytes.
constexpr double MAX_ROOM_MM = 30000.0;
// Shapes may reach past the room's outline, but no further than this (mm either way): the raster
// works in whole cells, and a far-away value would overflow them and vanish or cover everything.
constexpr double MAX_COORDINATE_MM = 2.0 * MAX_ROOM_MM;
// Ten full turns either way; headings are bounded here but not reduced to one turn.
constexpr double MAX_HEADING_DEGREES = 3600.0;
// Event times and hold times, seconds: a day of simulated time is far beyond any run.
constexpr double MAX_EVENT_SECONDS = 86400.0;
// A sound's level at 1 m, dB SPL: the default of a recording played in the room, and the loudest.
constexpr double DEFAULT_SOUND_DB = 65.0;
constexpr double MAX_SOUND_DB = 130.0;
constexpr double MAX_RT60_SECONDS = 10.0;

// For messages: the stream's default of six significant digits shows 1234567 as 1.23457e+06.
std::string Number(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// An empty reason when every value lies within [-limit, limit].
std::string Within(const std::vector<double>& values, size_t first, size_t count, double limit,
                   const char* what) {
    // The range also stops at the end of values, so asking for more than there are is allowed.
    for (size_t i = first; i < first + count && i < values.size(); ++i) {
        // Negated so that NaN, which fails any comparison, is refused as well.
        if (!(std::fabs(values[i]) <= limit)) {
            return std::string(what) + " " + Number(values[i]) + " is beyond +-" + Number(limit);
        }
    }
    return "";
}

// x y heading: a coordinate pair and a heading in degrees.
std::string PoseWithin(const std::vector<double>& values) {
    std::string reason = Within(values, 0, 2, MAX_COORDINATE_MM, "coordinate");
    return reason.empty() ? Within(values, 2, 1, MAX_HEADING_DEGREES, "heading") : reason;
}

// Points on the outline count as inside: x = 3000 passes in a room 3000 mm wide.
bool InsideRoom(const CRoom& room, double x, double y) {
    return x >= 0.0 && y >= 0.0 && x <= room.m_dWidth && y <= room.m_dHeight;
}

// Parses one line; an empty reason means success.
class CLineParser {
public:
    // Lives for one line and does not own the room. The line number goes into shapes, the dock and
    // actions, so that later messages can point back to it.
    CLineParser(CRoom* room, int line) : m_poRoom(room), m_nLine(line) {}

    std::string Parse(const std::vector<std::string>& tokens, const std::string& text);

private:
    // Splits the arguments into numbers (positional) and key=value options.
    std::string Split(const std::vector<std::string>& args, std::vector<double>* numbers,
                      std::map<std::string, std::string>* options);
    std::string Option(std::map<std::string, std::string>* options, const char* key, double dDefault,
                       double dMin, double dMax, double* value);
    // A door's "shut=seconds" and "side=any|left|right".
    std::string DoorShut(std::map<std::string, std::string>* options, RoomShape_t* door);
    std::string NoOptionsLeft(const std::map<std::string, std::string>& options);
    std::string Shape(eRoomShape_t kind, const std::vector<std::string>& args);
    std::string Dock(const std::vector<std::string>& args);
    std::string Start(const std::vector<std::string>& args);
    std::string Event(const std::string& text);
    std::string Action(const std::vector<std::string>& tokens, bool keys);
    std::string Robot(const std::vector<std::string>& args);
    // "sound DIST BEARING FILE [DB]" of an event.
    std::string Sound(const std::vector<std::string>& args, SimAction_t* a);
    std::string Acoustics(const std::vector<std::string>& args);

    CRoom* m_poRoom;
    int m_nLine;
};

// Sorts "100 200 thick=50" into the numbers 100 and 200 and the option thick with the text "50".
// Option values stay text until their handler reads them.
std::string CLineParser::Split(const std::vector<std::string>& args, std::vector<double>* numbers,
                               std::map<std::string, std::string>* options) {
    for (const std::string& a : args) {
        std::string key, value;
        if (SIMTEXT_KeyValue(a, &key, &value)) {
            if (options->count(key)) {
                return "option \"" + key + "\" given twice";
            }
            (*options)[key] = value;
            continue;
        }
        // Numbers must come before options, so a bare word after one is refused without being read
        // as a number.
        if (!options->empty()) {
            return "number \"" + a + "\" after the options";
        }
        double v;
        if (!SIMTEXT_Number(a, &v)) {
            return "bad number \"" + a + "\"";
        }
        numbers->push_back(v);
    }
    return "";
}

// Reads one option and removes it from the map, so that whatever remains at the end is unknown to
// the handler. The default is not checked against the range, which lets callers pass a value
// outside it, such as -1 with a minimum of 0, to mean "not given".
std::string CLineParser::Option(std::map<std::string, std::string>* options, const char* key, double dDefault,
                                double dMin, double dMax, double* value) {
    *value = dDefault;
    auto it = options->find(key);
    if (it == options->end()) {
        return "";
    }
    double v;
    // Both limits are allowed values. On a refusal the output holds the default, and the option
    // stays in the map.
    if (!SIMTEXT_Number(it->second, &v) || v < dMin || v > dMax) {
        return "bad value \"" + it->second + "\" for \"" + key + "\"";
    }
    *value = v;
    options->erase(it);
    return "";
}

// Without "shut" the time becomes -1, which cannot be typed since the minimum is 0. Without "side"
// the door keeps the side it was created with.
std::string CLineParser::DoorShut(std::map<std::string, std::string>* options, RoomShape_t* door) {
    std::string reason = Option(options, "shut", -1.0, 0.0, MAX_EVENT_SECONDS, &door->m_dShutAt);
    auto it = options->find("side");
    if (!reason.empty() || it == options->end()) {
        return reason;
    }
    static const std::map<std::string, eDoorSide_t> sides = {
        {"any", eDOORSIDE_ANY}, {"left", eDOORSIDE_LEFT}, {"right", eDOORSIDE_RIGHT}};
    auto side = sides.find(it->second);
    if (side == sides.end()) {
        return "bad value \"" + it->second + "\" for \"side\" (any, left or right)";
    }
    door->m_eShutSide = side->second;
    // Removed like the options read by Option, or NoOptionsLeft would report "side" as unknown.
    options->erase(it);
    return "";
}

// Call it after the known options have been taken out. The map is sorted, so of several leftovers
// the alphabetically first is named, not the first on the line.
std::string CLineParser::NoOptionsLeft(const std::map<std::string, std::string>& options) {
    if (options.empty()) {
        return "";
    }
    return "unknown option \"" + options.begin()->first + "\"";
}

// Builds the shape locally and adds it to the room after the last check, so a refused line leaves
// no partial shape behind.
std::string CLineParser::Shape(eRoomShape_t kind, const std::vector<std::string>& args) {
    std::vector<double> n;
    std::map<std::string, std::string> options;
    std::string reason = Split(args, &n, &options);
    if (!reason.empty()) {
        return reason;
    }
    // What m_dValue means depends on the kind: thickness for walls, glass and doors, radius for
    // legs and plates, free height for an overhang, depth for a cliff and height for a sill.
    RoomShape_t shape{kind, {}, 0.0, m_nLine};
    switch (kind) {
        case eROOMSHAPE_WALL:
        case eROOMSHAPE_GLASS:
        case eROOMSHAPE_DOOR:
            if (n.size() != 4) {
                return "expected x0 y0 x1 y1";
            }
            // The raster divides by the segment's length, so it must not be zero.
            if (n[0] == n[2] && n[1] == n[3]) {
                return "segment of zero length";
            }
            reason = Option(&options, "thick", 50.0, 1.0, MAX_ROOM_MM, &shape.m_dValue);
            if (reason.empty() && kind == eROOMSHAPE_DOOR) {
                reason = DoorShut(&options, &shape);
            }
            break;
        case eROOMSHAPE_POLY:
            // Six numbers make three points. The last point need not repeat the first, since the
            // raster joins them itself.
            if (n.size() < 6 || n.size() % 2 != 0) {
                return "expected at least three points x y";
            }
            break;
        case eROOMSHAPE_LEG:
        case eROOMSHAPE_PLATE:
            if (n.size() != 3) {
                return "expected x y radius";
            }
            if (n[2] <= 0.0) {
                return "radius must be positive";
            }
            if (n[2] > MAX_ROOM_MM) {
                return "radius " + Number(n[2]) + " is beyond " + Number(MAX_ROOM_MM);
            }
            shape.m_dValue = n[2];
            // Drops the radius, so that the coordinate check and the loop over pairs below see
            // just x and y.
            n.resize(2);
            if (kind == eROOMSHAPE_PLATE) {
                reason = Option(&options, "h", 30.0, 1.0, MAX_ROOM_MM, &shape.m_dHeight);
            }
            break;
        // Boxes, carpets and dark areas come here too, with no options of their own, so any option
        // on them is refused below. The two corners may be given in either order.
        default:
            if (n.size() != 4) {
                return "expected x0 y0 x1 y1";
            }
            if (n[0] == n[2] || n[1] == n[3]) {
                return "empty rectangle";
            }
            if (kind == eROOMSHAPE_OVERHANG) {
                reason = Option(&options, "clear", 0.0, 0.0, MAX_ROOM_MM, &shape.m_dValue);
            } else if (kind == eROOMSHAPE_CLIFF) {
                reason = Option(&options, "drop", 200.0, 1.0, MAX_ROOM_MM, &shape.m_dValue);
            } else if (kind == eROOMSHAPE_SILL) {
                reason = Option(&options, "h", 15.0, 1.0, MAX_ROOM_MM, &shape.m_dValue);
            }
            break;
    }
    if (reason.empty()) {
        // Runs after the kind's own options were removed, and keeps an earlier reason if there is
        // one.
        reason = NoOptionsLeft(options);
    }
    if (reason.empty()) {
        reason = Within(n, 0, n.size(), MAX_COORDINATE_MM, "coordinate");
    }
    if (!reason.empty()) {
        return reason;
    }
    for (size_t i = 0; i + 1 < n.size(); i += 2) {
        shape.m_asPoints.push_back({n[i], n[i + 1]});
    }
    m_poRoom->m_asShapes.push_back(shape);
    return "";
}

std::string CLineParser::Dock(const std::vector<std::string>& args) {
    // Options are written straight into the room's dock. m_bPresent is set last, so a refused dock
    // line does not count as the first dock.
    RoomDock_t& dock = m_poRoom->m_sDock;
    if (dock.m_bPresent) {
        return "second dock (first on line " + std::to_string(dock.m_nLine) + ")";
    }
    std::vector<double> n;
    std::map<std::string, std::string> options;
    std::string reason = Split(args, &n, &options);
    if (!reason.empty()) {
        return reason;
    }
    if (n.size() != 3) {
        return "expected x y heading";
    }
    reason = PoseWithin(n);
    if (!reason.empty()) {
        return reason;
    }
    // The map yields the keys in alphabetical order, not in the order of the line. The result does
    // not depend on it, because each key writes fields of its own.
    for (auto& [key, value] : options) {
        double v[4];
        if (key == "centre") {
            if (!SIMTEXT_NumberList(value, 3, v) || v[0] <= 0.0 || v[0] > 180.0 || v[1] <= 0.0 ||
                v[2] < v[1] || v[2] > MAX_COORDINATE_MM) {
                return "\"centre\" needs half-angle,near,far with 0 < near <= far";
            }
            // Beam 1 is the centre one, with no sideways offset and no aim angle; beams 0 and 2
            // are the side pair.
            dock.m_asBeam[1] = {0.0, 0.0, v[0], v[1], v[2]};
        } else if (key == "side") {
            if (!SIMTEXT_NumberList(value, 4, v) || std::fabs(v[0]) > 180.0 || v[1] <= 0.0 || v[1] > 180.0 ||
                v[2] <= 0.0 || v[3] < v[2] || v[3] > MAX_COORDINATE_MM) {
                return "\"side\" needs aim,half-angle,near,far with 0 < near <= far";
            }
            // The pair is mirrored: side=20,10,100,500 aims beam 0 at 20 and beam 2 at -20, both
            // with half-angle 10 and reach 100 to 500. Their offsets are carried over, as the
            // "offset" option sets them separately.
            dock.m_asBeam[0] = {dock.m_asBeam[0].m_dOffset, v[0], v[1], v[2], v[3]};
            dock.m_asBeam[2] = {dock.m_asBeam[2].m_dOffset, -v[0], v[1], v[2], v[3]};
        } else if (key == "offset") {
            // Negative offsets are refused; the sign is added below, so offset=50 puts the beams
            // at 50 and -50.
            if (!SIMTEXT_Number(value, &v[0]) || v[0] < 0.0 || v[0] > MAX_ROOM_MM) {
                return "bad value \"" + value + "\" for \"offset\"";
            }
            dock.m_asBeam[0].m_dOffset = v[0];
            dock.m_asBeam[2].m_dOffset = -v[0];
        } else if (key == "contact") {
            if (!SIMTEXT_NumberList(value, 3, v) || v[0] < 0.0 || v[1] < 0.0 || v[2] < 0.0 ||
                v[0] > MAX_ROOM_MM || v[1] > MAX_ROOM_MM || v[2] > 180.0) {
                return "\"contact\" needs gap,offset,heading";
            }
            dock.m_dContactGap = v[0];
            dock.m_dContactOffset = v[1];
            dock.m_dContactHeading = v[2];
        } else {
            return "unknown option \"" + key + "\"";
        }
    }
    // Set together after the last check. The line number serves the messages for a second dock and
    // for a dock outside the room.
    dock.m_bPresent = true;
    dock.m_sPose = {n[0], n[1], n[2]};
    dock.m_nLine = m_nLine;
    return "";
}

std::string CLineParser::Start(const std::vector<std::string>& args) {
    if (m_poRoom->m_bHasStart) {
        return "second start";
    }
    // Checked before Split, which would refuse the word as a bad number. The dock line may still
    // follow, so its presence is checked after the last line.
    if (args.size() == 1 && args[0] == "dock") {
        m_poRoom->m_bStartOnDock = true;
    } else {
        std::vector<double> n;
        std::map<std::string, std::string> options;
        std::string reason = Split(args, &n, &options);
        if (!reason.empty()) {
            return reason;
        }
        if (n.size() != 3 || !options.empty()) {
            return "expected x y heading, or \"dock\"";
        }
        reason = PoseWithin(n);
        if (!reason.empty()) {
            return reason;
        }
        m_poRoom->m_sStart = {n[0], n[1], n[2]};
    }
    m_poRoom->m_bHasStart = true;
    return "";
}

// Serves both line types: with keys set it accepts touch and remote, otherwise sound, lift, place,
// inject and uss. The tokens are t=seconds, the kind and its arguments.
std::string CLineParser::Action(const std::vector<std::string>& tokens, bool keys) {
    if (tokens.size() < 2) {
        return "expected t=seconds and an action";
    }
    SimAction_t a{};
    a.m_nLine = m_nLine;
    // -1 stands for "not given" here and in the two state words below, where 0 is a valid value.
    a.m_nReceiver = -1;
    a.m_anUssState[0] = a.m_anUssState[1] = -1;
    a.m_dHold = 0.1;
    std::string key, value;
    if (!SIMTEXT_KeyValue(tokens[0], &key, &value) || key != "t" || !SIMTEXT_Number(value, &a.m_dTime) ||
        a.m_dTime < 0.0) {
        return "expected t=seconds first, not \"" + tokens[0] + "\"";
    }
    if (a.m_dTime > MAX_EVENT_SECONDS) {
        return "time " + Number(a.m_dTime) + " is beyond " + Number(MAX_EVENT_SECONDS) + " s";
    }
    const std::string& kind = tokens[1];
    std::vector<std::string> args(tokens.begin() + 2, tokens.end());
    // Sound is handled before Split because its file name is not a number.
    if (!keys && kind == "sound") {
        return Sound(args, &a);
    }
    // Caught before Split for the same reason. Both state words stay at -1, which tells "auto"
    // from the typed values 0 to 2.
    if (!keys && kind == "uss" && args.size() == 1 && args[0] == "auto") {
        a.m_eKind = eSIMACTION_USS_STATE;
        m_poRoom->m_asActions.push_back(a);
        return "";
    }
    std::vector<double> n;
    std::map<std::string, std::string> options;
    std::string reason = Split(args, &n, &options);
    if (!reason.empty()) {
        return reason;
    }
    if (keys && (kind == "touch" || kind == "remote")) {
        a.m_eKind = (kind == "touch") ? eSIMACTION_TOUCH : eSIMACTION_REMOTE;
        // The range is checked before the conversion, because converting a double that does not
        // fit uint32_t is undefined. A fraction is dropped: 7.9 becomes code 7.
        if (n.size() != 1 || n[0] < 0.0 || n[0] > (kind == "touch" ? 0xFFFFFFFF : 0xFF)) {
            return "\"" + kind + "\" needs one code";
        }
        a.m_nCode = static_cast<uint32_t>(n[0]);
        reason = Option(&options, "hold", 0.1, 0.0, MAX_EVENT_SECONDS, &a.m_dHold);
        double rx = -1.0;
        if (reason.empty() && kind == "remote") {
            // The limit is wide on purpose, so that rx=5 gets the clearer message about 0 to 3.
            // Without the option, rx stays -1 and so does the receiver.
            reason = Option(&options, "rx", -1.0, 0.0, MAX_COORDINATE_MM, &rx);
            if (reason.empty() && rx > 3.0) {
                reason = "\"rx\" is 0 to 3";
            }
            a.m_nReceiver = static_cast<int>(rx);
        }
    } else if (!keys && kind == "lift") {
        a.m_eKind = eSIMACTION_LIFT;
        if (!n.empty()) {
            return "\"lift\" takes no values";
        }
    } else if (!keys && kind == "place") {
        a.m_eKind = eSIMACTION_PLACE;
        // With no values m_bHasPose stays false, and the later check that the place lies inside
        // the room skips this action.
        if (n.size() == 3) {
            reason = PoseWithin(n);
            if (!reason.empty()) {
                return reason;
            }
            a.m_bHasPose = true;
            a.m_sPose = {n[0], n[1], n[2]};
        } else if (!n.empty()) {
            return "\"place\" takes nothing or x y heading";
        }
    } else if (!keys && kind == "inject") {
        a.m_eKind = eSIMACTION_INJECT;
        if (n.size() != 2 || n[0] < 0.0 || n[1] < 0.0 || n[0] > 0xFFFFFFFF || n[1] > 0xFFFFFFFF) {
            return "\"inject\" needs a code and bits";
        }
        a.m_nCode = static_cast<uint32_t>(n[0]);
        a.m_nBits = static_cast<uint32_t>(n[1]);
    } else if (!keys && kind == "uss") {
        a.m_eKind = eSIMACTION_USS_STATE;
        if (n.size() != 2 || n[0] < 0 || n[1] < 0 || n[0] > 2 || n[1] > 2) {
            return "\"uss\" needs two state words 0-2, or \"auto\"";
        }
        // Fractions are dropped here too, so 1.5 becomes state 1.
        a.m_anUssState[0] = static_cast<int>(n[0]);
        a.m_anUssState[1] = static_cast<int>(n[1]);
    } else {
        // Also reached by a known kind on the wrong line type: "touch" on an event line is
        // reported as an unknown event.
        return "unknown " + std::string(keys ? "key action" : "event") + " \"" + kind + "\"";
    }
    if (reason.empty()) {
        reason = NoOptionsLeft(options);
    }
    if (reason.empty()) {
        // The action joins the list only without a reason, so a bad option does not leave a
        // half-read action.
        m_poRoom->m_asActions.push_back(a);
    }
    return reason;
}

// Takes the distance in metres, unlike the mm used for coordinates, then the bearing in degrees,
// the file and an optional level. The default level is set first and stays when the fourth
// argument is absent.
std::string CLineParser::Sound(const std::vector<std::string>& args, SimAction_t* a) {
    a->m_eKind = eSIMACTION_SOUND;
    a->m_dDb = DEFAULT_SOUND_DB;
    // The count is tested first, which keeps the indexing that follows within the arguments.
    if (args.size() < 3 || args.size() > 4 || !SIMTEXT_Number(args[0], &a->m_dDistance) ||
        !SIMTEXT_Number(args[1], &a->m_dBearing) ||
        (args.size() == 4 && !SIMTEXT_Number(args[3], &a->m_dDb))) {
        return "\"sound\" needs DIST BEARING FILE [DB]";
    }
    // The limit is 30000 / 1000 = 30 m. The comparison is negated so that NaN is refused too.
    if (!(a->m_dDistance >= 0.0 && a->m_dDistance <= MAX_ROOM_MM / 1000.0)) {
        return "sound distance " + Number(a->m_dDistance) + " is not 0 to " + Number(MAX_ROOM_MM / 1000.0) +
               " m";
    }
    if (!(std::fabs(a->m_dBearing) <= MAX_HEADING_DEGREES)) {
        return "sound bearing " + Number(a->m_dBearing) + " is beyond +-" + Number(MAX_HEADING_DEGREES);
    }
    if (!(a->m_dDb >= 0.0 && a->m_dDb <= MAX_SOUND_DB)) {
        return "sound level " + Number(a->m_dDb) + " is not 0 to " + Number(MAX_SOUND_DB) + " dB";
    }
    // The name is stored as written; the file is not opened here, so a missing one is not noticed
    // while reading the room.
    a->m_strFile = args[2];
    m_poRoom->m_asActions.push_back(*a);
    return "";
}

std::string CLineParser::Acoustics(const std::vector<std::string>& args) {
    std::vector<double> n;
    std::map<std::string, std::string> options;
    std::string reason = Split(args, &n, &options);
    if (reason.empty() && !n.empty()) {
        reason = "expected rt60=S";
    }
    // The current value is passed as the default, so a line without rt60 changes nothing and a
    // later line replaces an earlier one. Using the same field for input and output works because
    // the default is passed by value.
    if (reason.empty()) {
        reason = Option(&options, "rt60", m_poRoom->m_sAcoustics.m_dRt60, 0.0, MAX_RT60_SECONDS,
                        &m_poRoom->m_sAcoustics.m_dRt60);
    }
    return reason.empty() ? NoOptionsLeft(options) : reason;
}

std::string CLineParser::Event(const std::string& text) {
    // Several actions may share the line, separated by ';'.
    std::stringstream parts(text);
    std::string part;
    // Each part needs its own time: "t=1 lift; t=3 place 100 200 0" adds two actions. A ';' as the
    // very last character adds no empty part, but a blank part between two separators is refused.
    // Parts before a bad one are already in the room by then.
    while (std::getline(parts, part, ';')) {
        std::string reason = Action(SIMTEXT_Tokens(part), false);
        if (!reason.empty()) {
            return reason;
        }
    }
    return "";
}

std::string CLineParser::Robot(const std::vector<std::string>& args) {
    if (args.empty()) {
        return "expected key=value";
    }
    // Keys take effect one by one in the order written. The raster reads the robot's height when
    // it compiles, so a robot line may stand after the overhangs that depend on it.
    for (const std::string& a : args) {
        std::string key, value, reason;
        if (!SIMTEXT_KeyValue(a, &key, &value)) {
            return "expected key=value, not \"" + a + "\"";
        }
        if (m_poRoom->m_oRobot.SetKey(key, value, &reason) != 0) {
            return reason;
        }
    }
    return "";
}

// Needs at least one token, which the caller ensures by skipping lines without any. The full text
// is passed along as well because event lines are split at ';' rather than by token.
std::string CLineParser::Parse(const std::vector<std::string>& tokens, const std::string& text) {
    const std::string& word = tokens[0];
    const std::vector<std::string> args(tokens.begin() + 1, tokens.end());
    static const std::map<std::string, eRoomShape_t> shapes = {
        {"wall", eROOMSHAPE_WALL},   {"glass", eROOMSHAPE_GLASS}, {"box", eROOMSHAPE_BOX},
        {"poly", eROOMSHAPE_POLY},   {"leg", eROOMSHAPE_LEG},     {"overhang", eROOMSHAPE_OVERHANG},
        {"cliff", eROOMSHAPE_CLIFF}, {"sill", eROOMSHAPE_SILL},   {"carpet", eROOMSHAPE_CARPET},
        {"dark", eROOMSHAPE_DARK},   {"door", eROOMSHAPE_DOOR},   {"plate", eROOMSHAPE_PLATE},
    };
    if (word == "size") {
        std::vector<double> n;
        std::map<std::string, std::string> options;
        std::string reason = Split(args, &n, &options);
        if (!reason.empty()) {
            return reason;
        }
        if (n.size() != 2 || !options.empty()) {
            return "expected width height";
        }
        // A positive width marks the size as already read; this works because smaller sizes than
        // 10 are refused below.
        if (m_poRoom->m_dWidth > 0.0) {
            return "second size";
        }
        // The lower limit is one raster cell.
        if (n[0] < 10.0 || n[1] < 10.0 || n[0] > MAX_ROOM_MM || n[1] > MAX_ROOM_MM) {
            return "size must be 10 to 30000 mm";
        }
        m_poRoom->m_dWidth = n[0];
        m_poRoom->m_dHeight = n[1];
        return "";
    }
    auto shape = shapes.find(word);
    if (shape != shapes.end()) {
        return Shape(shape->second, args);
    }
    if (word == "dock") {
        return Dock(args);
    }
    if (word == "start") {
        return Start(args);
    }
    if (word == "event") {
        // The raw line may still carry a trailing comment, so it is cut at '#'. Without one, find
        // returns npos and substr keeps the whole line.
        const std::string content = text.substr(0, text.find('#'));
        // Skips the five letters of the keyword: "event t=2 lift # up" leaves " t=2 lift ".
        return Event(content.substr(content.find("event") + 5));
    }
    // A keys line holds a single action, as it is not split at ';'.
    if (word == "keys") {
        return Action(args, true);
    }
    if (word == "robot") {
        return Robot(args);
    }
    if (word == "acoustics") {
        return Acoustics(args);
    }
    if (word == "ceiling" || word == "tabletop") {
        // The keyword goes along with the arguments, since one function serves both line types.
        return ROOMCEIL_Parse(word, args, &m_poRoom->m_sCeiling);
    }
    return "unknown keyword \"" + word + "\"";
}

}  // namespace

// The path doubles as the name at the front of each message. If the file cannot be opened, the
// room is left untouched.
int CRoomReader::ReadFile(const char* path, CRoom* room, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = std::string(path) + ": cannot open";
        return -1;
    }
    std::stringstream text;
    // An empty file gives empty text, which Parse then refuses for having no size line.
    text << in.rdbuf();
    return Parse(text.str(), path, room, error);
}

int CRoomReader::Parse(const std::string& text, const std::string& name, CRoom* room, std::string* error) {
    *room = CRoom();
    error->clear();
    room->m_strName = name;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    int startLine = 0;
    while (std::getline(in, line)) {
        // Counted before blank lines are skipped, so the numbers match the lines of the file.
        ++number;
        const std::vector<std::string> tokens = SIMTEXT_Tokens(line);
        if (tokens.empty()) {
            continue;
        }
        // Kept here for the checks after the loop, as the start itself is stored without its line
        // number.
        if (tokens[0] == "start") {
            startLine = number;
        }
        CLineParser parser(room, number);
        const std::string reason = parser.Parse(tokens, line);
        if (!reason.empty()) {
            // Every bad line is reported, so that one pass over the file mends them all.
            *error += (error->empty() ? "" : "\n") + name + ":" + std::to_string(number) + ": " + reason;
        }
    }
    // Stops before the whole-room checks. Otherwise a badly written size line would also be
    // reported as missing, and that message would replace the collected ones.
    if (!error->empty()) {
        return -1;
    }
    // The room was reset above, so a width of zero means that no size line was accepted.
    if (room->m_dWidth <= 0.0) {
        *error = name + ": no size line";
        return -1;
    }
    if (room->m_bStartOnDock && !room->m_sDock.m_bPresent) {
        *error = name + ":" + std::to_string(startLine) + ": start on the dock, but the room has no dock";
        return -1;
    }
    if (!room->m_bHasStart) {
        *error = name + ": no start line";
        return -1;
    }
    const SimPose_t& s = room->m_sStart;
    // A start on the dock has no pose of its own to check; the dock's position is checked just
    // below.
    if (!room->m_bStartOnDock && !InsideRoom(*room, s.m_dX, s.m_dY)) {
        *error = name + ":" + std::to_string(startLine) + ": start outside the room";
        return -1;
    }
    const RoomDock_t& dock = room->m_sDock;
    if (dock.m_bPresent && !InsideRoom(*room, dock.m_sPose.m_dX, dock.m_sPose.m_dY)) {
        *error = name + ":" + std::to_string(dock.m_nLine) + ": dock outside the room";
        return -1;
    }
    for (const SimAction_t& action : room->m_asActions) {
        if (action.m_bHasPose && !InsideRoom(*room, action.m_sPose.m_dX, action.m_sPose.m_dY)) {
            *error = name + ":" + std::to_string(action.m_nLine) + ": place outside the room";
            return -1;
        }
    }
    // Event and keys lines share one list. The stable sort keeps the file's order for equal times,
    // so with "t=1 lift; t=1 place" the lift stays first.
    std::stable_sort(room->m_asActions.begin(), room->m_asActions.end(),
                     [](const SimAction_t& a, const SimAction_t& b) { return a.m_dTime < b.m_dTime; });
    return 0;
}
