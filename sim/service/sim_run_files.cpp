/*
 * Keeps the output folder of a run: an event log and a trace that grow by appending, and small
 * files that are replaced whole. Open must succeed before rows and events are kept; until then
 * adding them does nothing. Whole files are written either on the caller's thread or by a
 * background thread that starts on first use. Close finishes the queued files before it closes the
 * streams.
 */
#include "service/sim_run_files.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "osal/host.h"

namespace {

// Each name ends in its unit: s, mm, deg (degrees), cdeg (hundredths of a degree), mm_s (mm per
// second), deg_s (degrees per second), ms, pct (percent); "bits" are sensor words, "side" the
// bumper contact (0 none, 1 front, 2 rear, 3 both), "flags" the SIMTRACE_ bits in hex.
const char kTraceHeader[] =
    "t_s,tick,x_mm,y_mm,theta_deg,odo_x_mm,odo_y_mm,odo_theta_cdeg,pose_x_mm,pose_y_mm,pose_theta_cdeg,"
    "acc_theta_cdeg,distance_mm,v_cmd_mm_s,w_cmd_deg_s,wheel_l_mm_s,wheel_r_mm_s,latency_ms,floor_l_bits,"
    "floor_c_bits,floor_r_bits,uss_l_mm,uss_r_mm,uss_state_l,uss_state_r,psd_l_mm,psd_r_mm,ir0_bits,ir1_bits,"
    "ir2_bits,ir3_bits,contact_side,battery_pct,flags\n";

// Writes beside the target and renames over it, so a reader of the path finds the old text or the
// new one, not a half-written file.
int WriteFileWhole(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".part";
    FILE* file = std::fopen(temporary.c_str(), "w");
    if (file == nullptr) {
        return -1;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose comes first so that the file is closed even after a short write. It also flushes, so
    // its failure means that text may be lost.
    if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return -1;
    }
    return 0;
}

FILE* OpenForAppending(const std::string& path, std::string* error) {
    FILE* file = std::fopen(path.c_str(), "a");
    if (file == nullptr) {
        *error = path + ": " + std::strerror(errno);
    }
    return file;
}

}  // namespace

// The queue and thread behind WriteWholeAside. m_oLock guards the queue and both flags; m_bWriting
// covers the time when a file has left the queue but is not yet finished.
struct CSimRunFiles::Aside_t {
    std::mutex m_oLock;
    std::condition_variable m_oChanged;
    std::vector<std::pair<std::string, std::string>> m_asWaiting;  // path, text
    bool m_bWriting = false;
    bool m_bStop = false;
    std::thread m_oThread;

    void Run() {
        std::unique_lock<std::mutex> lock(m_oLock);
        for (;;) {
            m_oChanged.wait(lock, [this] { return m_bStop || !m_asWaiting.empty(); });
            // The wait ends with an empty queue only on a stop, so files queued before the stop
            // are still written.
            if (m_asWaiting.empty()) {
                return;
            }
            std::pair<std::string, std::string> file = std::move(m_asWaiting.front());
            m_asWaiting.erase(m_asWaiting.begin());
            m_bWriting = true;
            // The disk is written without the lock, so a caller can queue the next text meanwhile.
            lock.unlock();
            WriteFileWhole(file.first, file.second);
            lock.lock();
            m_bWriting = false;
            // Wakes DrainAside, which waits on the same condition.
            m_oChanged.notify_all();
        }
    }
};

// Constructor and destructor are defined here, where Aside_t is a complete type, as its owning
// pointer needs.
CSimRunFiles::CSimRunFiles() = default;

CSimRunFiles::~CSimRunFiles() {
    Close();
}

// Closes the files of an earlier run first. Returns -1 with the reason in error, which must not be
// null.
int CSimRunFiles::Open(const std::string& robotFolder, std::string* error) {
    Close();
    char resolved[PATH_MAX];
    if (HOST_ResolvePath(robotFolder.c_str(), resolved, sizeof(resolved)) == nullptr) {
        *error = robotFolder + ": path too long";
        return -1;
    }
    m_strFolder = resolved;
    std::error_code failure;
    std::filesystem::create_directories(m_strFolder, failure);
    if (failure) {
        *error = m_strFolder + ": " + failure.message();
        return -1;
    }
    m_pEvents = OpenForAppending(Path("events.jsonl"), error);
    m_pTrace = m_pEvents != nullptr ? OpenForAppending(Path("trace.csv"), error) : nullptr;
    // Covers both failures: without the event log the trace is not tried, and Close releases the
    // log if only the trace failed.
    if (m_pTrace == nullptr) {
        Close();
        return -1;
    }
    // Lines of the event log go out whole, one write each.
    std::setvbuf(m_pEvents, nullptr, _IOLBF, 4096);
    // The position after opening for append is not fixed by the C standard, hence the seek. Only
    // an empty file gets the header, so reopening a folder does not repeat it.
    std::fseek(m_pTrace, 0, SEEK_END);
    if (std::ftell(m_pTrace) == 0) {
        std::fputs(kTraceHeader, m_pTrace);
    }
    return 0;
}

// May be called repeatedly, since each part is skipped once it is gone.
void CSimRunFiles::Close() {
    StopAside();
    if (m_pTrace != nullptr) {
        std::fclose(m_pTrace);
        m_pTrace = nullptr;
    }
    if (m_pEvents != nullptr) {
        std::fclose(m_pEvents);
        m_pEvents = nullptr;
    }
}

void CSimRunFiles::AddEvent(const std::string& json) {
    if (m_pEvents != nullptr) {
        std::fprintf(m_pEvents, "%s\n", json.c_str());
    }
}

void CSimRunFiles::AddTraceRow(double seconds, uint32_t tick, const SensorData_t& s, const SimTraceRow_t& r,
                               double latencyMs) {
    if (m_pTrace == nullptr) {
        return;
    }
    char latency[32] = "";
    // A latency that is not finite leaves its column empty, so the row keeps its number of fields.
    if (std::isfinite(latencyMs)) {
        std::snprintf(latency, sizeof(latency), "%.3f", latencyMs);
    }
    // The order must match kTraceHeader column for column. The first two ultrasonic values are
    // distances, the last two states.
    std::fprintf(
        m_pTrace,
        "%.2f,%u,%.2f,%.2f,%.3f,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%.1f,%.1f,%s,%d,%d,%d,%d,%d,%d,%d,%d,%d,"
        "%u,%u,%u,%u,%d,%.3f,0x%X\n",
        seconds, static_cast<unsigned>(tick), r.m_sTruePose.m_dX, r.m_sTruePose.m_dY, r.m_sTruePose.m_dTheta,
        s.m_nOdometryXmm, s.m_nOdometryYmm, s.m_nOdometryTheta, s.m_nPoseXmm, s.m_nPoseYmm, s.m_nPoseTheta,
        s.m_nAccumulatedTheta, s.m_nDistancemm, r.m_nCommandV, r.m_nCommandW, r.m_adWheelSpeed[0],
        r.m_adWheelSpeed[1], latency, s.m_anFloor[0], s.m_anFloor[1], s.m_anFloor[2], s.m_anUltrasonic[0],
        s.m_anUltrasonic[1], s.m_anUltrasonic[2], s.m_anUltrasonic[3], s.m_anPSDRangemm[0],
        s.m_anPSDRangemm[1], s.m_anDockingSignal[0], s.m_anDockingSignal[1], s.m_anDockingSignal[2],
        s.m_anDockingSignal[3], r.m_nContactSide, r.m_dBatteryPercent, static_cast<unsigned>(r.m_nFlags));
}

// Rows may sit in the stream's buffer until this call or Close.
void CSimRunFiles::FlushTrace() {
    if (m_pTrace != nullptr) {
        std::fflush(m_pTrace);
    }
}

int CSimRunFiles::WriteWhole(const char* name, const std::string& text) {
    if (m_strFolder.empty()) {
        return -1;
    }
    // A queued text for the same name could otherwise land after this one and replace it, and both
    // writers would share one .part file.
    DrainAside();
    return WriteFileWhole(Path(name), text);
}

void CSimRunFiles::WriteWholeAside(const char* name, const std::string& text) {
    if (m_strFolder.empty()) {
        return;
    }
    if (m_poAside == nullptr) {
        m_poAside = std::make_unique<Aside_t>();
        // The thread holds a plain pointer, which stays valid because StopAside joins before it
        // frees the object.
        m_poAside->m_oThread = std::thread([aside = m_poAside.get()] { aside->Run(); });
    }
    const std::string path = Path(name);
    {
        std::lock_guard<std::mutex> lock(m_poAside->m_oLock);
        bool replaced = false;
        // A text still waiting for the same path is overtaken, so the queue holds at most one
        // entry for a path however slow the disk is. A file already being written has left the
        // queue, so its successor is queued and written afterwards.
        for (std::pair<std::string, std::string>& waiting : m_poAside->m_asWaiting) {
            if (waiting.first == path) {
                waiting.second = text;
                replaced = true;
            }
        }
        if (!replaced) {
            m_poAside->m_asWaiting.emplace_back(path, text);
        }
    }
    m_poAside->m_oChanged.notify_all();
}

// Returns once nothing is queued or being written.
void CSimRunFiles::DrainAside() {
    if (m_poAside == nullptr) {
        return;
    }
    std::unique_lock<std::mutex> lock(m_poAside->m_oLock);
    m_poAside->m_oChanged.wait(lock,
                               [this] { return m_poAside->m_asWaiting.empty() && !m_poAside->m_bWriting; });
}

void CSimRunFiles::StopAside() {
    if (m_poAside == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_poAside->m_oLock);
        m_poAside->m_bStop = true;
    }
    m_poAside->m_oChanged.notify_all();
    // The thread writes what is left before it ends, so this may take as long as the disk does.
    // After the reset a later WriteWholeAside starts a new thread.
    m_poAside->m_oThread.join();
    m_poAside.reset();
}
