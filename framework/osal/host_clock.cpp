#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "osal/debug.h"
#include "osal/host.h"
#include "osal/host_lockstep.h"

namespace {

constexpr int64_t kMicrosPerSecond = 1000000;

void AddUs(clockid_t clock, long long us, struct timespec* deadline) {
    clock_gettime(clock, deadline);
    deadline->tv_sec += static_cast<time_t>(us / kMicrosPerSecond);
    deadline->tv_nsec += static_cast<long>(us % kMicrosPerSecond) * 1000;
    if (deadline->tv_nsec >= 1000000000L) {
        deadline->tv_nsec -= 1000000000L;
        ++deadline->tv_sec;
    }
}

#if !CLEANER_TARGET_BUILD

int64_t ClockUs(clockid_t clock) {
    struct timespec now = {0, 0};
    clock_gettime(clock, &now);
    return static_cast<int64_t>(now.tv_sec) * kMicrosPerSecond + now.tv_nsec / 1000;
}

constexpr const char* kOriginVariable = "CLEANER_TIME_ORIGIN";
constexpr const char* kOffsetFile = "/usr/tmp/.clock_offset";

// The moment the run's clock starts: wall-clock and monotonic microseconds taken together. It is
// kept in the environment as "<wall us>:<monotonic us>" so that every process of the run, forked
// or started later, counts robot time from the same point.
struct Origin {
    int64_t nWallUs;
    int64_t nMonotonicUs;
};

bool ParseInteger(const char* text, char stop, int64_t* value, const char** end) {
    errno = 0;
    char* pcEnd = nullptr;
    const long long n = std::strtoll(text, &pcEnd, 10);
    if (errno != 0 || pcEnd == text || *pcEnd != stop)
        return false;
    *value = n;
    *end = pcEnd;
    return true;
}

Origin TakeOrigin() {
    Origin origin;
    const char* pcText = std::getenv(kOriginVariable);
    const char* pcEnd = nullptr;
    if (pcText != nullptr && ParseInteger(pcText, ':', &origin.nWallUs, &pcEnd) &&
        ParseInteger(pcEnd + 1, '\0', &origin.nMonotonicUs, &pcEnd)) {
        return origin;
    }
    if (pcText != nullptr)
        DEBG_Print(eDEBG_WARN, "%s=\"%s\" is not valid: the clock starts now\n", kOriginVariable, pcText);
    origin.nMonotonicUs = ClockUs(CLOCK_MONOTONIC);
    origin.nWallUs = ClockUs(CLOCK_REALTIME);
    char acText[64];
    snprintf(acText, sizeof(acText), "%lld:%lld", static_cast<long long>(origin.nWallUs),
             static_cast<long long>(origin.nMonotonicUs));
    setenv(kOriginVariable, acText, 1);
    return origin;
}

const Origin& RunOrigin() {
    static const Origin origin = TakeOrigin();
    return origin;
}

// Taken while the program starts, before it makes threads or forks its children.
[[maybe_unused]] const bool g_bOriginTaken = (RunOrigin(), true);

double ReadTimeScale() {
    const char* pcText = std::getenv("CLEANER_TIME_SCALE");
    if (pcText == nullptr || *pcText == '\0')
        return 1.0;
    char* pcEnd = nullptr;
    const double scale = std::strtod(pcText, &pcEnd);
    if (*pcEnd != '\0' || !std::isfinite(scale) || scale <= 0.0) {
        DEBG_Print(eDEBG_WARN, "CLEANER_TIME_SCALE=\"%s\" is not a positive number: using 1\n", pcText);
        return 1.0;
    }
    return scale;
}

const std::string& OffsetFilePath() {
    static const std::string path = [] {
        char acPath[PATH_MAX];
        const char* pcPath = HOST_ResolvePath(kOffsetFile, acPath, sizeof(acPath));
        return std::string(pcPath != nullptr ? pcPath : "");
    }();
    return path;
}

// Robot time before the offset: in a lockstep run the published time of the latest packet, else
// the machine's time since the run's origin, sped up by the scale.
int64_t ScaledNowUs() {
    const Origin& origin = RunOrigin();
    const long long packetUs = HOST_LockstepRobotTime();
    if (packetUs >= 0)
        return origin.nWallUs + packetUs;
    const int64_t elapsed = ClockUs(CLOCK_MONOTONIC) - origin.nMonotonicUs;
    const double scale = HOST_GetTimeScale();
    return origin.nWallUs + (scale == 1.0 ? elapsed : std::llround(static_cast<double>(elapsed) * scale));
}

// The offset written by any process of the run. The file is replaced by rename, with a later
// modification time each time, so an unchanged file means the value read last still holds.
int64_t CurrentOffsetUs() {
    static std::mutex mutex;
    static bool bKnown = false;
    static struct stat known;
    static int64_t nOffsetUs = 0;

    std::lock_guard<std::mutex> lock(mutex);
    struct stat now;
    if (stat(OffsetFilePath().c_str(), &now) != 0) {
        bKnown = false;
        return 0;
    }
    if (bKnown && now.st_ino == known.st_ino && now.st_mtim.tv_sec == known.st_mtim.tv_sec &&
        now.st_mtim.tv_nsec == known.st_mtim.tv_nsec) {
        return nOffsetUs;
    }
    FILE* pFile = std::fopen(OffsetFilePath().c_str(), "r");
    if (pFile == nullptr)
        return 0;
    long long n = 0;
    const bool bRead = std::fscanf(pFile, "%lld", &n) == 1;
    std::fclose(pFile);
    if (!bRead) {
        DEBG_Print(eDEBG_ERROR, "HOST clock: cannot read the offset in %s\n", OffsetFilePath().c_str());
        return 0;
    }
    nOffsetUs = n;
    known = now;
    bKnown = true;
    return nOffsetUs;
}

int WriteOffset(int64_t offsetUs) {
    const std::string& path = OffsetFilePath();
    const std::string folder = path.substr(0, path.rfind('/'));
    // The root may be fresh: make the folders from the root down to the offset file.
    const std::size_t rootLength = std::strlen(HOST_GetRoot());
    for (std::size_t slash = folder.find('/', rootLength > 1 ? rootLength : 1);;
         slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0775) != 0 && errno != EEXIST)
            break;
        if (slash == std::string::npos)
            break;
    }
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(&temporary[0]);
    if (fd < 0) {
        DEBG_Print(eDEBG_ERROR, "HOST clock: cannot write %s: %s\n", path.c_str(), strerror(errno));
        return -1;
    }
    char acText[32];
    const int length = snprintf(acText, sizeof(acText), "%lld\n", static_cast<long long>(offsetUs));
    const bool bWritten = write(fd, acText, length) == length;
    // Readers compare modification times, so each new file must carry a later one than the last,
    // even when two are written within one tick of the file system's clock.
    struct timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    clock_gettime(CLOCK_REALTIME, &times[1]);
    struct stat previous;
    if (stat(path.c_str(), &previous) == 0 &&
        (times[1].tv_sec < previous.st_mtim.tv_sec ||
         (times[1].tv_sec == previous.st_mtim.tv_sec && times[1].tv_nsec <= previous.st_mtim.tv_nsec))) {
        times[1] = previous.st_mtim;
        if (++times[1].tv_nsec == 1000000000L) {
            times[1].tv_nsec = 0;
            ++times[1].tv_sec;
        }
    }
    futimens(fd, times);
    if (close(fd) != 0 || !bWritten || rename(temporary.c_str(), path.c_str()) != 0) {
        DEBG_Print(eDEBG_ERROR, "HOST clock: cannot write %s: %s\n", path.c_str(), strerror(errno));
        unlink(temporary.c_str());
        return -1;
    }
    return 0;
}

#endif

}  // namespace

double HOST_GetTimeScale() {
#if CLEANER_TARGET_BUILD
    return 1.0;
#else
    static const double scale = ReadTimeScale();
    return scale;
#endif
}

int HOST_GetTimeOfDay(struct timeval* now) {
    if (now == nullptr)
        return -1;
#if CLEANER_TARGET_BUILD
    return gettimeofday(now, nullptr);
#else
    const int64_t us = ScaledNowUs() + CurrentOffsetUs();
    now->tv_sec = static_cast<time_t>(us / kMicrosPerSecond);
    now->tv_usec = static_cast<suseconds_t>(us % kMicrosPerSecond);
    return 0;
#endif
}

int HOST_SetTimeOfDay(const struct timeval* when) {
    if (when == nullptr)
        return -1;
#if CLEANER_TARGET_BUILD
    return settimeofday(when, nullptr);
#else
    const int64_t target = static_cast<int64_t>(when->tv_sec) * kMicrosPerSecond + when->tv_usec;
    return WriteOffset(target - ScaledNowUs());
#endif
}

long long HOST_ScaleDelayUs(long long robotUs) {
    if (robotUs <= 0)
        return 0;
    const double scale = HOST_GetTimeScale();
    if (scale == 1.0)
        return robotUs;
    const long long realUs = std::llround(static_cast<double>(robotUs) / scale);
    return realUs > 0 ? realUs : 1;
}

void HOST_MonotonicDeadline(int ms, struct timespec* deadline) {
    if (deadline != nullptr)
        AddUs(CLOCK_MONOTONIC, HOST_ScaleDelayUs(ms * 1000LL), deadline);
}

void HOST_RealtimeDeadline(int ms, struct timespec* deadline) {
    if (deadline != nullptr)
        AddUs(CLOCK_REALTIME, HOST_ScaleDelayUs(ms * 1000LL), deadline);
}
