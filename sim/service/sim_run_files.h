#pragma once
// The files of one simulated run in its output folder: the trace (one CSV row per tick), the
// event log (one JSON object per line: events sent, commands received, what "/Tester" saw),
// and the files written whole (progress, summary, picture, the "done" marker). The folder is a
// robot path, resolved under the root like every path of the robot.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "catalog/das_records.h"
#include "world/sim_world.h"

class CSimRunFiles {
public:
    CSimRunFiles();
    ~CSimRunFiles();
    CSimRunFiles(const CSimRunFiles&) = delete;
    CSimRunFiles& operator=(const CSimRunFiles&) = delete;

    // Makes the folder and opens the trace and the event log, appending to what is there;
    // 0, or -1 with the reason.
    int Open(const std::string& robotFolder, std::string* error);
    void Close();
    bool IsOpen() const { return m_pTrace != nullptr; }

    // The path on this machine of a file of the folder.
    std::string Path(const char* name) const { return m_strFolder + "/" + name; }

    // One line of the event log, on the disk when the call returns.
    void AddEvent(const std::string& json);
    // `latencyMs` NaN: no wheel command answered the packet.
    void AddTraceRow(double seconds, uint32_t tick, const SensorData_t& sensor, const SimTraceRow_t& row,
                     double latencyMs);
    void FlushTrace();
    // Writes beside the file, then renames it, so a reader never sees half of it; 0 or -1.
    // Whatever was handed to WriteWholeAside is written first.
    int WriteWhole(const char* name, const std::string& text);
    // The same on the files' own thread, for the files the packet loop refreshes while the run
    // goes: the rename waits for the file system's journal, which a busy machine's write-back holds
    // for seconds, and a realtime run's clock would lose that time. A text not yet written gives
    // way to a newer one of the same name.
    void WriteWholeAside(const char* name, const std::string& text);
    // Waits until everything handed aside is written.
    void DrainAside();

private:
    struct Aside_t;
    void StopAside();

    std::string m_strFolder;
    FILE* m_pTrace = nullptr;
    FILE* m_pEvents = nullptr;
    std::unique_ptr<Aside_t> m_poAside;
};
