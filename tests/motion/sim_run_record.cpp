/*
 * Turns the three files a simulated run leaves behind into a record that tests can query. The
 * trace becomes a vector indexed by tick, the event log yields the wheel commands of "/Motion" and
 * the tick at which it subscribed to "Sensor", and the summary is split into numbers and texts by
 * key. Reading stops at the first file that fails and leaves the reason in the error string. After
 * that the accessors only look up or copy, and a missing number comes back as NaN.
 */
#include "motion/sim_run_record.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <sstream>

#include "supervisor/cleanerd_run.h"

namespace {

// Marks a number that is absent. NaN equals nothing, so a test expecting a summary figure to be
// 0.0 fails when the key is missing instead of passing by accident.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// A missing key and a value of another type both give an empty string, because cJSON's type checks
// accept null. The text is copied, so it outlives the parsed tree.
std::string Text(const cJSON* object, const char* key) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    return cJSON_IsString(item) ? item->valuestring : "";
}

double Number(const cJSON* object, const char* key) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, key);
    return cJSON_IsNumber(item) ? item->valuedouble : kNaN;
}

// The columns of the trace that the checks read, by their header names.
class CTraceColumns {
public:
    // Stores the position of each wanted column in the order of kNames, so the file may reorder
    // its columns or add others. Indices are appended and not cleared, so call it once per object.
    bool Find(const std::string& header, std::string* error) {
        const std::vector<std::string> names = SIMRUN_Split(header, ',');
        for (const char* wanted : kNames) {
            size_t i = 0;
            while (i < names.size() && names[i] != wanted)
                ++i;
            if (i == names.size()) {
                *error = std::string("trace.csv lacks the column ") + wanted;
                return false;
            }
            m_vecIndex.push_back(i);
        }
        return true;
    }

    bool Row(const std::string& line, SimTraceTick_t* row) const {
        const std::vector<std::string> f = SIMRUN_Split(line, ',');
        // Checks every needed index first, since the lambdas below index the fields unchecked.
        for (size_t index : m_vecIndex) {
            if (index >= f.size())
                return false;
        }
        auto field = [&](int column) -> const std::string& { return f[m_vecIndex[column]]; };
        auto integer = [&](int column) { return std::atoi(field(column).c_str()); };
        row->nTick = integer(eTICK);
        row->dX = std::atof(field(eX).c_str());
        row->dY = std::atof(field(eY).c_str());
        row->dTheta = std::atof(field(eTHETA).c_str());
        row->nV = integer(eV);
        row->nW = integer(eW);
        // An empty latency means the packet got no answer. It has to become NaN, as atof would
        // turn it into 0 and the packet would look answered at once.
        row->dLatencyMs = field(eLATENCY).empty() ? kNaN : std::atof(field(eLATENCY).c_str());
        // Relies on the left, centre and right enumerators being consecutive; the same holds for
        // the two pairs below.
        for (int i = 0; i < 3; ++i)
            row->anFloor[i] = integer(eFLOOR_L + i);
        for (int i = 0; i < 2; ++i) {
            row->anUltrasonic[i] = integer(eUSS_L + i);
            row->anPSD[i] = integer(ePSD_L + i);
        }
        row->nContact = integer(eCONTACT);
        // Base 0 lets the prefix decide: 0x10 reads as 16, and so does plain 16.
        row->nFlags = static_cast<uint32_t>(std::strtoul(field(eFLAGS).c_str(), nullptr, 0));
        return true;
    }

private:
    // Each enumerator is an index into kNames and m_vecIndex, so a new column must go in at the
    // same place in both lists.
    enum eColumn_t {
        eTICK,
        eX,
        eY,
        eTHETA,
        eV,
        eW,
        eLATENCY,
        eFLOOR_L,
        eFLOOR_C,
        eFLOOR_R,
        eUSS_L,
        eUSS_R,
        ePSD_L,
        ePSD_R,
        eCONTACT,
        eFLAGS,
    };
    static constexpr const char* kNames[] = {"tick",         "x_mm",         "y_mm",         "theta_deg",
                                             "v_cmd_mm_s",   "w_cmd_deg_s",  "latency_ms",   "floor_l_bits",
                                             "floor_c_bits", "floor_r_bits", "uss_l_mm",     "uss_r_mm",
                                             "psd_l_mm",     "psd_r_mm",     "contact_side", "flags"};
    std::vector<size_t> m_vecIndex;
};

}  // namespace

std::vector<std::string> SIMRUN_Split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, separator);)
        fields.push_back(field);
    // getline yields no field after a trailing separator. "1,2," would give two fields and a row
    // whose last column is empty would be rejected as too short; this adds the third.
    if (!line.empty() && line.back() == separator)
        fields.emplace_back();
    return fields;
}

bool CSimRunRecord::Read(const CCleanerdRun& run, const std::string& folder, std::string* error) {
    return ReadTrace(run.ReadFile(folder + "/trace.csv"), error) &&
           ReadEvents(run.ReadFile(folder + "/events.jsonl"), error) &&
           ReadSummary(run.ReadFile(folder + "/summary.json"), error);
}

bool CSimRunRecord::ReadTrace(const std::string& text, std::string* error) {
    std::stringstream in(text);
    std::string line;
    CTraceColumns columns;
    if (!std::getline(in, line) || !columns.Find(line, error)) {
        // Find writes its own reason, so an error that is still empty means there was no header
        // line. This needs the string to be empty on entry.
        if (error->empty())
            *error = "trace.csv is empty";
        return false;
    }
    m_vecTrace.clear();
    while (std::getline(in, line)) {
        SimTraceTick_t row = {};
        // Ticks must start at 0 and have no gaps: after rows 0, 1 and 2 only tick 3 is accepted.
        // Tick() depends on this to use the tick as an index.
        if (!columns.Row(line, &row) || row.nTick != static_cast<int>(m_vecTrace.size())) {
            *error = "trace.csv: row " + std::to_string(m_vecTrace.size()) + " is not the next tick: " + line;
            return false;
        }
        m_vecTrace.push_back(row);
    }
    return true;
}

// Expects one JSON value per line, so a blank line fails the read too. Commands keep the order of
// the log, and their place in it is what the checks use to pair them with packets.
bool CSimRunRecord::ReadEvents(const std::string& text, std::string* error) {
    std::stringstream in(text);
    bool subscribed = false;
    m_vecCommands.clear();
    for (std::string line; std::getline(in, line);) {
        JsonPtr event(cJSON_Parse(line.c_str()), cJSON_Delete);
        if (event == nullptr) {
            *error = "events.jsonl: not JSON: " + line;
            return false;
        }
        const std::string kind = Text(event.get(), "kind");
        const int tick = static_cast<int>(Number(event.get(), "tick"));
        if (kind == "command" && Text(event.get(), "name") == "WheelVelocity" &&
            Text(event.get(), "from") == "/Motion") {
            m_vecCommands.push_back({tick, static_cast<int>(Number(event.get(), "v")),
                                     static_cast<int>(Number(event.get(), "w")),
                                     Number(event.get(), "latency_ms")});
        } else if (kind == "framework" && Text(event.get(), "frame") == "subscribe" &&
                   Text(event.get(), "topic") == "Sensor" && Text(event.get(), "by") == "/Motion" &&
                   !subscribed) {
            // Only the first subscription counts, because packets are counted from this tick and a
            // later one would shift the start.
            subscribed = true;
            m_nMotionSubscribedTick = tick;
        }
    }
    if (!subscribed)
        *error = "events.jsonl: /Motion never subscribed to Sensor";
    return subscribed;
}

bool CSimRunRecord::ReadSummary(const std::string& text, std::string* error) {
    JsonPtr summary(cJSON_Parse(text.c_str()), cJSON_Delete);
    // Also catches text that does not parse, as cJSON_IsObject is false for null.
    if (!cJSON_IsObject(summary.get())) {
        *error = "summary.json is missing or not a JSON object";
        return false;
    }
    const cJSON* item = nullptr;
    // Takes top-level entries only; nested objects, arrays and nulls are skipped. Booleans join
    // the numbers as 1 or 0.
    cJSON_ArrayForEach(item, summary.get()) {
        if (cJSON_IsString(item))
            m_mapTexts[item->string] = item->valuestring;
        else if (cJSON_IsNumber(item))
            m_mapNumbers[item->string] = item->valuedouble;
        else if (cJSON_IsBool(item))
            m_mapNumbers[item->string] = cJSON_IsTrue(item) ? 1.0 : 0.0;
    }
    return true;
}

const SimTraceTick_t* CSimRunRecord::Tick(int tick) const {
    if (tick < 0 || tick >= static_cast<int>(m_vecTrace.size()))
        return nullptr;
    // Points into the trace vector, so it is valid only until the trace is read again or the
    // record goes away.
    return &m_vecTrace[static_cast<size_t>(tick)];
}

// Position i here is command i of the record, and likewise in CommandedW, so one index serves both
// series.
std::vector<int> CSimRunRecord::CommandedV() const {
    std::vector<int> values;
    for (const SimWheelCommand_t& command : m_vecCommands)
        values.push_back(command.nV);
    return values;
}

std::vector<int> CSimRunRecord::CommandedW() const {
    std::vector<int> values;
    for (const SimWheelCommand_t& command : m_vecCommands)
        values.push_back(command.nW);
    return values;
}

double CSimRunRecord::Summary(const std::string& key) const {
    const auto it = m_mapNumbers.find(key);
    return it == m_mapNumbers.end() ? kNaN : it->second;
}

// An absent key and an empty text look the same to the caller.
std::string CSimRunRecord::SummaryText(const std::string& key) const {
    const auto it = m_mapTexts.find(key);
    return it == m_mapTexts.end() ? std::string() : it->second;
}
