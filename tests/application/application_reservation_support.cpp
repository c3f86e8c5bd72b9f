/*
 * Presses remote control keys through the simulated robot, and reads or moves the run's robot
 * clock. That clock is this process's host time plus a signed offset in microseconds, kept as
 * decimal text in a file under the run's root. SetRobotClock works the offset out and RobotClock
 * adds it back, reading the file afresh on each call.
 */
#include "application/application_reservation_support.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <cstdio>
#include <fstream>

#include "osal/host.h"
#include "service/sim_das_request.h"

namespace app_reservation {

namespace {

constexpr const char* kOffsetFile = "/usr/tmp/.clock_offset";
constexpr long long kMicrosPerSecond = 1000000;

long long NowUs() {
    struct timeval now = {};
    HOST_GetTimeOfDay(&now);
    return static_cast<long long>(now.tv_sec) * kMicrosPerSecond + now.tv_usec;
}

long long OffsetUs(const CApplicationRun& run) {
    // A missing or unreadable file counts as offset 0, the state of a run whose clock was never
    // set.
    std::ifstream in(run.HostRoot() + kOffsetFile);
    long long offset = 0;
    return in >> offset ? offset : 0;
}

}  // namespace

bool PressRemote(int code, int holdMs) {
    CSimDasRequest request("/Probe");
    return request.SendRemoteCode(code, -1, holdMs) >= 0;
}

struct tm RobotClock(const CApplicationRun& run) {
    const time_t seconds = static_cast<time_t>((NowUs() + OffsetUs(run)) / kMicrosPerSecond);
    struct tm local = {};
    localtime_r(&seconds, &local);
    return local;
}

bool SetRobotClock(const CApplicationRun& run, int hour, int minute, int second) {
    const long long now = NowUs();
    const time_t seconds = static_cast<time_t>(now / kMicrosPerSecond);
    struct tm target = {};
    localtime_r(&seconds, &target);
    target.tm_hour = hour;
    target.tm_min = minute;
    target.tm_sec = second;
    // With -1 mktime works out daylight saving for the new hour itself, as the flag filled in by
    // localtime_r belongs to the present moment.
    target.tm_isdst = -1;
    const long long targetUs = static_cast<long long>(mktime(&target)) * kMicrosPerSecond;
    const std::string folder = run.HostRoot() + "/usr/tmp";
    mkdir((run.HostRoot() + "/usr").c_str(), 0775);
    mkdir(folder.c_str(), 0775);
    // Replaced whole, as the run's own writer does: its readers see a new file.
    const std::string temporary = folder + "/.clock_offset.test";
    {
        std::ofstream out(temporary);
        out << targetUs - now << "\n";
        if (!out)
            return false;
    }
    return std::rename(temporary.c_str(), (run.HostRoot() + kOffsetFile).c_str()) == 0;
}

}  // namespace app_reservation
