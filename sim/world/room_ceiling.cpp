/*
 * Reads the arguments of a ceiling or tabletop line into one room's ceiling record. The entry
 * point at the end picks the parser by word, and both parsers hand their trailing key=value
 * options to a shared reader that writes through pointers. Failure travels back as a reason text.
 * Calls build on the same record: a second ceiling line is refused after a successful one, while
 * table tops add up.
 */
#include "world/room_ceiling.h"

#include <map>

#include "world/text_fields.h"

namespace {

constexpr double kMaxHeight = 10000.0;
constexpr double kMaxCoordinate = 60000.0;
constexpr int kMaxCount = 200;

// Where an option's number goes and the inclusive range it must lie in.
struct Option_t {
    double* pdValue;
    double dMin;
    double dMax;
};

// key=value options into the numbers they name; every key must be known.
std::string ReadOptions(const std::vector<std::string>& args, size_t first,
                        std::map<std::string, Option_t> known) {
    for (size_t i = first; i < args.size(); ++i) {
        std::string key, text;
        double value = 0.0;
        if (!SIMTEXT_KeyValue(args[i], &key, &text)) {
            return "expected key=value, not \"" + args[i] + "\"";
        }
        auto it = known.find(key);
        if (it == known.end()) {
            return "unknown option \"" + key + "\"";
        }
        // Each value is stored as soon as it passes, so options ahead of a bad one have already
        // been written when the reason is returned.
        if (!SIMTEXT_Number(text, &value) || value < it->second.dMin || value > it->second.dMax) {
            return "bad value \"" + text + "\" for \"" + key + "\"";
        }
        *it->second.pdValue = value;
        // The map is the function's own copy; erasing the entry makes a repeated option fail as
        // unknown.
        known.erase(it);
    }
    return "";
}

std::string Ceiling(const std::vector<std::string>& args, RoomCeiling_t* ceiling) {
    static const std::map<std::string, eCeilingFinish_t> finishes = {{"plaster", eCEILING_PLASTER},
                                                                     {"boards", eCEILING_BOARDS},
                                                                     {"tiles", eCEILING_TILES},
                                                                     {"blank", eCEILING_BLANK}};
    if (ceiling->m_bPresent) {
        return "second ceiling";
    }
    if (args.empty() || finishes.count(args[0]) == 0) {
        return "expected plaster, boards, tiles or blank";
    }
    ceiling->m_eFinish = finishes.at(args[0]);
    // A blank ceiling starts with no lamps, the others with the automatic count; a lamps option
    // overrides either.
    ceiling->m_nLamps = ceiling->m_eFinish == eCEILING_BLANK ? 0 : -1;
    // Options can only point at doubles, so the counts are read into these and cut to whole
    // numbers afterwards: vents=2.7 gives 2.
    double lamps = ceiling->m_nLamps, vents = 0.0, beams = 0.0;
    const std::string reason = ReadOptions(args, 1,
                                           {{"height", {&ceiling->m_dHeight, 500.0, kMaxHeight}},
                                            {"angle", {&ceiling->m_dAngle, -360.0, 360.0}},
                                            {"light", {&ceiling->m_dLight, 0.01, 100.0}},
                                            {"lamps", {&lamps, -1.0, kMaxCount}},
                                            {"vents", {&vents, 0.0, kMaxCount}},
                                            {"beams", {&beams, 0.0, kMaxCount}}});
    if (!reason.empty()) {
        return reason;
    }
    ceiling->m_nLamps = static_cast<int>(lamps);
    ceiling->m_nVents = static_cast<int>(vents);
    ceiling->m_nBeams = static_cast<int>(beams);
    // Set last, so a line that failed does not count as the room's ceiling.
    ceiling->m_bPresent = true;
    return "";
}

std::string TableTop(const std::vector<std::string>& args, RoomCeiling_t* ceiling) {
    RoomTableTop_t top = {0.0, 0.0, 0.0, 0.0, 720.0};
    // Lists the corner fields in argument order, so one loop can read and check them.
    double* corners[4] = {&top.m_dX0, &top.m_dY0, &top.m_dX1, &top.m_dY1};
    if (args.size() < 4) {
        return "expected x0 y0 x1 y1 [h=H]";
    }
    for (int i = 0; i < 4; ++i) {
        if (!SIMTEXT_Number(args[static_cast<size_t>(i)], corners[i]) || *corners[i] < -kMaxCoordinate ||
            *corners[i] > kMaxCoordinate) {
            return "bad coordinate \"" + args[static_cast<size_t>(i)] + "\"";
        }
    }
    // Corners may come in either order; only a rectangle without width or depth is refused.
    if (top.m_dX0 == top.m_dX1 || top.m_dY0 == top.m_dY1) {
        return "empty rectangle";
    }
    const std::string reason = ReadOptions(args, 4, {{"h", {&top.m_dHeight, 100.0, kMaxHeight}}});
    // The table top is added only once its options have passed, so a bad line leaves the list as
    // it was.
    if (reason.empty()) {
        ceiling->m_asTableTops.push_back(top);
    }
    return reason;
}

}  // namespace

std::string ROOMCEIL_Parse(const std::string& word, const std::vector<std::string>& args,
                           RoomCeiling_t* ceiling) {
    // Any word other than "ceiling" is read as a table top, so the caller has to filter the words
    // first.
    return word == "ceiling" ? Ceiling(args, ceiling) : TableTop(args, ceiling);
}
