#include "http/status.h"

#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "console/settings.h"
#include "http/upload_names.h"
#include "osal/host.h"
#include "rd2/rd2.h"

int g_iHttpRequests = 0;
int g_iSendFileInProgress = 0;

namespace {

bool g_bCommandClockStarted = false;
struct timeval g_oCommandClockStart;
std::string g_strDropbearVersion;  // empty: not known yet; "#": no usable line

long g_alLastCpu[4];  // user, nice, system, idle

// Read from the installed program's bytes: nothing installed is run to ask it.
void ReadDropbearVersion() {
    const std::string line =
        upload_program_version(upload_on_host("/usr/sbin/dropbearmulti"), eUPLOAD_DROPBEAR);
    g_strDropbearVersion = line.empty() ? "#" : line;
}

}  // namespace

StatusFigures g_oFigures;

const std::string& http_dropbear_version() {
    return g_strDropbearVersion;
}

int cpu_sample(int* user, int* system, int* nice, int* idle) {
    // The machine's own figures: reading them changes nothing.
    FILE* file = fopen("/proc/stat", "r");
    if (file == nullptr)
        return -1;
    char acText[2049];
    const size_t got = fread(acText, 1, 2048, file);
    fclose(file);
    acText[got] = '\0';
    char* words[1025];
    if (http_split_words(acText, words, 1025) < 5)
        return -1;
    long now[4];
    long difference[4];
    long total = 0;
    for (int i = 0; i < 4; ++i) {
        const char* word = words[i + 1];
        const size_t length = strlen(word);
        now[i] = atol(length > 6 ? word + length - 6 : word);
        difference[i] = now[i] - g_alLastCpu[i] + (now[i] < g_alLastCpu[i] ? 1000000 : 0);
        total += difference[i];
    }
    int shares[4];
    for (int i = 0; i < 4; ++i) {
        shares[i] = total == 0              ? 0
                    : difference[i] > total ? 10000
                                            : static_cast<int>(difference[i] * 10000 / total);
        g_alLastCpu[i] = now[i];
    }
    *user = shares[0];
    *nice = shares[1];
    *system = shares[2];
    *idle = shares[3];
    return 0;
}

void http_status_refresh() {
    struct timeval now;
    HOST_GetTimeOfDay(&now);
    const time_t seconds = now.tv_sec;
    localtime_r(&seconds, &g_oFigures.local);

    g_oFigures.commandsPerSecond = 0;
    if (!g_bCommandClockStarted) {
        g_bCommandClockStarted = true;
        g_oCommandClockStart = now;
        g_oFigures.commandCount = 0;
    } else {
        const double elapsed =
            (now.tv_sec - g_oCommandClockStart.tv_sec) + (now.tv_usec - g_oCommandClockStart.tv_usec) / 1e6;
        if (elapsed != 0)
            g_oFigures.commandsPerSecond = g_oFigures.commandCount / elapsed;
    }
    if (g_strDropbearVersion.empty())
        ReadDropbearVersion();
    int user = 0;
    int system = 0;
    int nice = 0;
    int idle = 0;
    if (cpu_sample(&user, &system, &nice, &idle) == 0) {
        g_oFigures.cpuIdle = idle / 100.0f;
        g_oFigures.cpuUser = user / 100.0f;
        g_oFigures.cpuSystem = system / 100.0f;
        g_oFigures.cpuNice = nice / 100.0f;
    }
    g_oFigures.memoryMb = main_memory_mb();
    rd2_run_for(10);
}
