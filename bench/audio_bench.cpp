// The sound drivers through ALSA and the simulated devices: CPU per 400-frame capture block
// (one device and two channels, or three devices and four channels, into the ring) and per 128-frame playback
// period, and how far the capture pace drifts from the robot clock over 60 s of robot time. The robot clock
// runs 5 times faster than the wall clock here; waiting for a block costs no CPU.
#include <benchmark/benchmark.h>
#include <sys/time.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "driver/playback.h"
#include "driver/playback_driver.h"
#include "driver/record.h"
#include "driver/record_device_driver.h"
#include "driver/record_ring.h"
#include "osal/host.h"

namespace {

constexpr const char* kTimeScale = "5";

// The root's ALSA configuration with the simulated devices, written before the first device opens.
bool Configure() {
    static const bool bDone = [] {
        const char* pcRoot = std::getenv("CLEANER_ROOT");
        const std::string command = std::string("'") + CLEANER_ASOUND_CONF_SCRIPT + "' '" +
                                    (pcRoot != nullptr ? pcRoot : "/tmp/cleaner-root") + "' '" +
                                    CLEANER_ALSA_PLUGIN_DIR + "'";
        return std::system(command.c_str()) == 0;
    }();
    return bDone;
}

int64_t RobotUs() {
    struct timeval now;
    HOST_GetTimeOfDay(&now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_usec;
}

void BM_CaptureBlock(benchmark::State& state) {
    std::unique_ptr<RECORD_RING_T> ring(new RECORD_RING_T());
    CRecordDeviceDriver oDriver;
    if (!Configure() || oDriver.Open("plughw:0,0", static_cast<int>(state.range(0))) != 0) {
        state.SkipWithError("the capture does not open");
        return;
    }
    int64_t nFailed = 0;
    for (auto _ : state)
        nFailed += oDriver.Read(reinterpret_cast<char*>(ring.get()), RECORD_PERIOD_FRAMES, 0) != 0;
    state.counters["overruns"] = static_cast<double>(nFailed);
}
BENCHMARK(BM_CaptureBlock)->ArgName("channels")->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_PlaybackPeriod(benchmark::State& state) {
    CPlaybackDriver oDriver;
    if (!Configure() || oDriver.Open("default", 0) != 0) {
        state.SkipWithError("the playback does not open");
        return;
    }
    std::vector<int16_t> sound(16000 * 60, 100);
    PlaybackBlock_t stBlock = {sound.data(), 0, static_cast<int32_t>(sound.size())};
    for (auto _ : state) {
        if (oDriver.Write(reinterpret_cast<char*>(&stBlock), sizeof(stBlock), 0) != 0)
            stBlock.nPosition = 0;
    }
}
BENCHMARK(BM_PlaybackPeriod)->Unit(benchmark::kMicrosecond);

// 2400 blocks are 60 s of robot time from the start of the devices: the lateness of the last.
void BM_CapturePaceDrift60s(benchmark::State& state) {
    std::unique_ptr<RECORD_RING_T> ring(new RECORD_RING_T());
    for (auto _ : state) {
        CRecordDeviceDriver oDriver;
        const int64_t nBeforeUs = RobotUs();
        if (!Configure() || oDriver.Open("plughw:0,0", 4) != 0) {
            state.SkipWithError("the capture does not open");
            return;
        }
        const int64_t nOpenedUs = RobotUs();
        int nBlocks = 0;
        int nFailed = 0;
        while (nBlocks + nFailed < 2400) {
            const bool bRead =
                oDriver.Read(reinterpret_cast<char*>(ring.get()), RECORD_PERIOD_FRAMES, 0) == 0;
            nBlocks += bRead;
            nFailed += !bRead;
        }
        const int64_t nEndUs = RobotUs();
        // An overrun restarts a device, and its blocks fall due from the restart: the figures
        // hold for a run without one.
        state.counters["overruns"] = nFailed;
        // The devices started between nBeforeUs and nOpenedUs.
        state.counters["late_min_ms"] = static_cast<double>(nEndUs - nOpenedUs - 60000000) / 1000.0;
        state.counters["late_max_ms"] = static_cast<double>(nEndUs - nBeforeUs - 60000000) / 1000.0;
    }
}
BENCHMARK(BM_CapturePaceDrift60s)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Before anything reads the robot clock's scale.
    setenv("CLEANER_TIME_SCALE", kTimeScale, 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
