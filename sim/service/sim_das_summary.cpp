/*
 * Reports a run as text: a full JSON summary, a one-line JSON progress record and a picture
 * caption, along with readable names for state codes and motions. The three reports are built
 * afresh from the run's facts and the world's ground truth, and nothing is carried from one call
 * to the next. They count bumps through the same helper, so they agree for the same world. The
 * summary also works without a world, while progress and caption need one.
 */
#include "service/sim_das_summary.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "service/sim_json.h"
#include "world/sim_world.h"

namespace {

constexpr uint32_t kBumpBits = SIMBUMP_FRONT | SIMBUMP_REAR | SIMBUMP_WHEEL_CURRENT | SIMBUMP_SLAM |
                               SIMBUMP_ACCELERATION | SIMBUMP_FLOOR_SENSOR | SIMBUMP_GYRO;
constexpr uint32_t kWheelDropBits = SIMBUMP_LEFT_DROPPED | SIMBUMP_RIGHT_DROPPED;

// Bump events (each repeat of a pushed bumper counts) and wheel drops of the ground truth.
std::pair<int, int> CountMarks(const CSimWorld& world) {
    int bumps = 0;
    int drops = 0;
    for (const SimMark_t& mark : world.Truth().Bumps()) {
        // A mark counts once per group however many of its bits are set; one with a front bump and
        // a left drop adds 1 to both counts.
        bumps += (mark.m_nBits & kBumpBits) != 0 ? 1 : 0;
        drops += (mark.m_nBits & kWheelDropBits) != 0 ? 1 : 0;
    }
    return {bumps, drops};
}

// Builds the object as text, with members in the order of the calls. The first Add writes the
// opening brace and later ones a comma, so Text needs at least one Add before it.
class CJsonObject {
public:
    // The value is pasted as it stands and must already be JSON. Plain text therefore goes through
    // AddText, and a bool through AddBool, since the int overload would print 1 or 0.
    void Add(const char* key, const std::string& value) {
        m_strText += (m_strText.empty() ? "{\n  " : ",\n  ") + SIMJSON_String(key) + ": " + value;
    }
    void Add(const char* key, double value, int decimals) { Add(key, SIMJSON_Number(value, decimals)); }
    void Add(const char* key, int value) { Add(key, std::to_string(value)); }
    void AddText(const char* key, const std::string& text) { Add(key, SIMJSON_String(text)); }
    void AddBool(const char* key, bool value) { Add(key, std::string(value ? "true" : "false")); }
    std::string Text() const { return m_strText + "\n}\n"; }

private:
    std::string m_strText;
};

}  // namespace

// Searches a short table in which 0x11 is 17, the code after 16. A code without an entry keeps its
// number, as in "state 1".
std::string SIM_RobotStateName(int state) {
    static const std::vector<std::pair<int, const char*>> names = {
        {2, "standby"},    {3, "working"},   {4, "homing"},     {5, "paused"},
        {6, "charging"},   {11, "error"},    {12, "recovery"},  {13, "display off"},
        {14, "diagnosis"}, {15, "greeting"}, {16, "power off"}, {0x11, "listening"},
    };
    for (const auto& name : names) {
        if (name.first == state) {
            return name.second;
        }
    }
    return "state " + std::to_string(state);
}

// The order of the tests sets the priority: a lifted robot is "lifted" even with a bumper pressed.
// Driving an arc (v > 0, w not 0) counts as "forward"; "turning" needs v = 0.
std::string SIM_RobotActivity(int v, int w, int contactSide, bool lifted, bool onContacts) {
    if (lifted) {
        return "lifted";
    }
    if (onContacts) {
        return "on the dock";
    }
    if (contactSide != 0) {
        return "bumping";
    }
    if (v == 0) {
        return w == 0 ? "stopped" : "turning";
    }
    return v > 0 ? "forward" : "backward";
}

std::string SIM_SummaryJson(const SimRunFacts_t& facts, const CSimWorld* world) {
    // Stands for figures the run cannot give, which keeps them apart from a true zero.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double simSeconds = world != nullptr ? world->Ticks() * CSimWorld::TICK_SECONDS : 0.0;
    // A negative time means not docked, and 0 counts as docked; docked_seconds below gets NaN
    // instead of the negative marker.
    const bool docked = facts.m_dDockedSeconds >= 0.0;
    // A charge in the middle of the run is not cleaning time.
    const double cleaningSeconds = (docked ? facts.m_dDockedSeconds : simSeconds) - facts.m_dRechargeSeconds;
    const double lowerBound = world != nullptr ? world->Truth().LowerBoundSeconds() : nan;
    // The cleaning itself: from the start to the plan complete, without the way home and docking.
    const double planSeconds = facts.m_dPlanCompleteSeconds >= 0.0
                                   ? facts.m_dPlanCompleteSeconds - facts.m_dRechargeBeforePlanComplete
                                   : nan;
    const std::pair<int, int> marks = world != nullptr ? CountMarks(*world) : std::make_pair(0, 0);

    CJsonObject json;
    json.AddText("room", facts.m_strRoom);
    json.Add("seed", std::to_string(facts.m_nSeed));
    json.AddText("mode", facts.m_strMode);
    json.Add("time_scale", facts.m_dTimeScale, 3);
    json.Add("sim_seconds", simSeconds, 2);
    json.Add("wall_seconds", facts.m_dWallSeconds, 3);
    json.Add("ticks", world != nullptr ? static_cast<int>(world->Ticks()) : 0);
    json.AddText("end_reason", facts.m_strEndReason);
    if (!facts.m_strError.empty()) {
        json.AddText("error", facts.m_strError);
    }
    json.Add("coverage_brush", world != nullptr ? world->Truth().Coverage(eSIMCOVERAGE_BRUSH) : 0.0, 4);
    json.Add("coverage_lane", world != nullptr ? world->Truth().Coverage(eSIMCOVERAGE_LANE) : 0.0, 4);
    json.Add("coverage_body", world != nullptr ? world->Truth().Coverage(eSIMCOVERAGE_BODY) : 0.0, 4);
    json.Add("reachable_m2", world != nullptr ? world->Truth().ReachableAreaMM2() / 1e6 : nan, 3);
    json.Add("t_lb_seconds", lowerBound, 1);
    // Docking at 1300 s with 100 s of recharge and a bound of 800 s gives (1300 - 100) / 800 =
    // 1.5. A zero or NaN bound fails the comparison, so neither ratio divides by it.
    json.Add("time_ratio", lowerBound > 0.0 ? cleaningSeconds / lowerBound : nan, 3);
    json.Add("plan_seconds", planSeconds, 2);
    json.Add("plan_time_ratio", lowerBound > 0.0 ? planSeconds / lowerBound : nan, 3);
    json.Add("bumps", marks.first);
    // Comes from the run's facts, not from the marks behind "bumps", so the two numbers need not
    // match.
    json.Add("collisions", facts.m_nCollisions);
    json.Add("wheel_drops", marks.second);
    json.Add("falls", world != nullptr ? static_cast<int>(world->Truth().Falls().size()) : 0);
    json.Add("penetrations", world != nullptr ? world->Truth().Penetrations() : 0);
    json.AddBool("docked", docked);
    json.Add("docked_seconds", docked ? facts.m_dDockedSeconds : nan, 2);
    json.Add("recharge_seconds", facts.m_dRechargeSeconds, 2);
    json.AddText("final_state", facts.m_strFinalState);
    json.Add("wheel_commands", facts.m_nCommands);
    json.Add("latency_p50_ms", facts.m_oLatency.Percentile(50.0), 3);
    json.Add("latency_p99_ms", facts.m_oLatency.Percentile(99.0), 3);
    json.Add("latency_max_ms", facts.m_oLatency.Max(), 3);
    json.Add("missed_ticks", facts.m_oLatency.Missed());
    json.Add("lockstep_misses", facts.m_nLockstepMisses);
    json.Add("pace_restarts", facts.m_nPaceRestarts);
    json.AddBool("reproducible", facts.m_bReproducible);
    json.AddBool("interrupted", facts.m_bInterrupted);
    json.Add("watchdog_stops", world != nullptr ? world->WatchdogStops() : 0);
    json.Add("battery_percent", world != nullptr ? world->BatteryPercent() : nan, 2);
    json.Add("battery_used_percent", world != nullptr ? world->BatteryUsedPercent() : nan, 2);
    return json.Text();
}

// State and activity are copied from the facts, so they are only as current as the caller keeps
// them. The marks are counted again from the first one at each call.
std::string SIM_ProgressJson(const SimRunFacts_t& facts, const CSimWorld& world) {
    return "{\"t\": " + SIMJSON_Number(world.Ticks() * CSimWorld::TICK_SECONDS, 1) +
           ", \"state\": " + SIMJSON_String(facts.m_strFinalState) +
           ", \"activity\": " + SIMJSON_String(facts.m_strActivity) +
           ", \"coverage_brush\": " + SIMJSON_Number(world.Truth().Coverage(eSIMCOVERAGE_BRUSH), 4) +
           ", \"bumps\": " + std::to_string(CountMarks(world).first) +
           ", \"battery_percent\": " + SIMJSON_Number(world.BatteryPercent(), 1) + "}\n";
}

RunPictureCaption_t SIM_PictureCaption(const SimRunFacts_t& facts, const CSimWorld& world) {
    const std::string& room = facts.m_strRoom;
    const std::pair<int, int> marks = CountMarks(world);
    RunPictureCaption_t caption;
    // Only the part after the last slash is shown, so "flats/small" gives "small". Without a slash
    // rfind returns npos, and npos + 1 wraps to 0, which keeps the whole name.
    caption.m_strTitle = room.substr(room.rfind('/') + 1) + "  seed " + std::to_string(facts.m_nSeed) + "  " +
                         (facts.m_strPlanner.empty() ? "no planner" : facts.m_strPlanner) + "  " +
                         facts.m_strMode;
    // A docked run goes on while the loudspeaker finishes: its line says when the robot docked.
    const bool dockedEnd = facts.m_strEndReason == "docked" && facts.m_dDockedSeconds >= 0.0;
    // Docking at 1300 s in a run that stops at 1304 s reads "docked at 1300.0 s"; with another end
    // reason the world's time is shown, even if the robot had docked.
    const double endSeconds = dockedEnd ? facts.m_dDockedSeconds : world.Ticks() * CSimWorld::TICK_SECONDS;
    caption.m_strResult = facts.m_strEndReason + " at " + SIMJSON_Number(endSeconds, 1) +
                          " s: " + SIMJSON_Number(world.Truth().Coverage(eSIMCOVERAGE_BRUSH) * 100.0, 1) +
                          " % cleaned, " + std::to_string(marks.first) + " bumps, " +
                          std::to_string(world.Truth().Falls().size()) + " falls";
    return caption;
}
