// CPU of "/Keyword" while it listens in home mode (record, front end and spotter), on the robot's
// own clock (time scale 1): the service process's user and system time over 3.5 s of the scene's
// quiet room, against the wall clock.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "catalog/sound_service_message.h"
#include "keyword/keyword_run.h"

namespace {

// User plus system time of the process, in seconds.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stoll(field);
        if (i == 15)
            system = std::stoll(field);
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main() {
    using namespace keyword_run;
    CKeywordRun run("keyword_service_bench", 1);
    std::string error;
    if (!run.Start(&error)) {
        std::fprintf(stderr, "keyword_service_bench: %s\n", error.c_str());
        return 1;
    }
    pid_t service = -1;
    for (const auto& entry : run.m_oCleanerd.PidTable(run.m_nCleanerd))
        if (entry.first == "/Keyword")
            service = entry.second;
    if (service <= 0 || !run.AwaitSceneFrame(RATE / 2) ||
        run.SendMode(eKEYWORDSERVICE_REQUEST_ACTIVATE_ON_STOP, eACTUATIONMODE_HOME_STOP) != 0 ||
        !run.AwaitSceneFrame(RATE)) {
        std::fprintf(stderr, "keyword_service_bench: the run did not listen\n%s\n", run.Output().c_str());
        return 1;
    }
    const double cpu = CpuSeconds(service);
    const auto wall = std::chrono::steady_clock::now();
    run.AwaitSceneFrame(PHRASE_AT - RATE / 2);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
    const double percent = 100.0 * (CpuSeconds(service) - cpu) / seconds;
    std::printf(
        "keyword_service_bench: CPU of /Keyword listening in home mode: %.1f %% of one core over %.1f s "
        "(5 %% asked)\n",
        percent, seconds);
    run.Finish(&error);
    return 0;
}
