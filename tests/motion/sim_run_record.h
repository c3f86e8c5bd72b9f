#pragma once
// What the simulated robot recorded of a run in its output folder: trace.csv (one row per
// tick, with the ground truth), the wheel commands of events.jsonl and summary.json.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CCleanerdRun;

// The fields of one line of a record's text files (a trailing separator ends an empty field).
std::vector<std::string> SIMRUN_Split(const std::string& line, char separator);

struct SimTraceTick_t {
    int nTick;
    double dX;  // true pose, mm
    double dY;
    double dTheta;  // degrees
    int nV;         // the wheel command in force during the tick, mm/s and degrees/s
    int nW;
    double dLatencyMs;  // of the command that answered the tick's packet; NaN: none before the next
    int anFloor[3];     // floor-sensor words left, centre, right
    int anUltrasonic[2];
    int anPSD[2];
    int nContact;  // bumper contact: 0 none
    uint32_t nFlags;
};

struct SimWheelCommand_t {
    int nTick;  // the latest packet when the command arrived
    int nV;
    int nW;
    double dLatencyMs;  // NaN: it answered no packet before the next one went out
};

class CSimRunRecord {
public:
    // Reads the files of the run's output folder (a robot path); false with the reason.
    bool Read(const CCleanerdRun& run, const std::string& folder, std::string* error);

    const std::vector<SimTraceTick_t>& Trace() const { return m_vecTrace; }
    // The trace row of a tick; null when the run has none.
    const SimTraceTick_t* Tick(int tick) const;
    int LastTick() const { return m_vecTrace.empty() ? -1 : m_vecTrace.back().nTick; }

    // The wheel commands of "/Motion", in the order they arrived.
    const std::vector<SimWheelCommand_t>& Commands() const { return m_vecCommands; }
    std::vector<int> CommandedV() const;
    std::vector<int> CommandedW() const;
    // The latest packet when "/Motion"'s "Sensor" subscription arrived: it gets every later one.
    int MotionSubscribedTick() const { return m_nMotionSubscribedTick; }
    // "/Motion" answers each packet it gets with one command, in order: the packet that
    // command `index` answers.
    int AnsweredTick(size_t index) const { return m_nMotionSubscribedTick + 1 + static_cast<int>(index); }
    // The trace row of the packet that command `index` answers; null when the run has none.
    const SimTraceTick_t* AnsweredRow(size_t index) const { return Tick(AnsweredTick(index)); }

    // A number of summary.json (NaN when missing or null) and a text (empty when missing).
    double Summary(const std::string& key) const;
    std::string SummaryText(const std::string& key) const;

private:
    bool ReadTrace(const std::string& text, std::string* error);
    bool ReadEvents(const std::string& text, std::string* error);
    bool ReadSummary(const std::string& text, std::string* error);

    std::vector<SimTraceTick_t> m_vecTrace;
    std::vector<SimWheelCommand_t> m_vecCommands;
    int m_nMotionSubscribedTick = 0;
    std::map<std::string, double> m_mapNumbers;
    std::map<std::string, std::string> m_mapTexts;
};
