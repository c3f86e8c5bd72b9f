// "/Playback" inside: the play list, the handler and the player on their worker threads, over
// the named objects the service creates. Request-to-first-period: from the append of a sound
// file request (what the service thread does for a 0xA06) to the first period handed to the
// playback driver, through the simulated loudspeaker (target 30 ms).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Playback/playback_list.h"
#include "Playback/playback_message_handle.h"
#include "Playback/playback_names.h"
#include "Playback/playback_work.h"
#include "bench_percentile.h"
#include "catalog/playback_service_message.h"
#include "driver/playback_driver.h"
#include "osac/mutex.h"
#include "osac/semaphore.h"
#include "osal/host.h"
#include "worker/worker.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Root() {
    const char* pcRoot = std::getenv("CLEANER_ROOT");
    return pcRoot != nullptr ? pcRoot : "/tmp/cleaner-root";
}

// The root's ALSA configuration with the simulated loudspeaker, before the device opens.
bool Configure() {
    static const bool bDone = [] {
        const std::string command = std::string("'") + CLEANER_ASOUND_CONF_SCRIPT + "' '" + Root() + "' '" +
                                    CLEANER_ALSA_PLUGIN_DIR + "'";
        return std::system(command.c_str()) == 0;
    }();
    return bDone;
}

// The playback driver, noting when the first period of each sound reaches it.
class CTimedDriver : public IDeviceDriver {
public:
    int Open(char const* name, int parameter) override { return m_oDriver.Open(name, parameter); }
    int Close() override { return m_oDriver.Close(); }
    int Read(char* buffer, unsigned int length, int parameter) override {
        return m_oDriver.Read(buffer, length, parameter);
    }
    int Write(char* buffer, unsigned int length, int parameter) override {
        if (reinterpret_cast<PlaybackBlock_t*>(buffer)->nPosition == 0 && !m_bFirst.exchange(true))
            m_tFirst = Clock::now();
        return m_oDriver.Write(buffer, length, parameter);
    }
    int Control(unsigned int code, void* argument) override { return m_oDriver.Control(code, argument); }
    int Wait(int timeout) override { return m_oDriver.Wait(timeout); }

    void Arm() { m_bFirst = false; }
    bool HasFirst() const { return m_bFirst; }
    Clock::time_point First() const { return m_tFirst; }

private:
    CPlaybackDriver m_oDriver;
    std::atomic<bool> m_bFirst{false};
    Clock::time_point m_tFirst;
};

// The service's objects without its message loop: what OnInitialize and OnStart build.
class CPlaybackParts {
public:
    explicit CPlaybackParts(IDeviceDriver* device) {
        m_oSemaphore.Create(PLAYBACK_PLAYER_SEMAPHORE, 0);
        m_oMutex.Create(PLAYBACK_LIST_MUTEX, 0);
        m_poList = std::make_unique<CPlaybackList>();
        m_poPlayer = new CPlaybackWork();
        m_poHandle = new CPlaybackMessageHandle();
        m_poPlayWorker = std::make_unique<CWorker>("PlaybackWorker", m_poPlayer, 0, 50);
        m_poHandleWorker = std::make_unique<CWorker>("PlaybackHandler", m_poHandle, 0, 50);
        m_poPlayer->SetPlaybackDevice(device);
        m_poHandle->SetPlaybackList(m_poList.get());
        m_poHandle->SetPlaybackWorker(m_poPlayWorker.get(), m_poPlayer);
        m_poHandleWorker->DoWork(nullptr, 0);
    }
    ~CPlaybackParts() {
        m_poPlayWorker->DoFinalize();
        m_poPlayWorker->Join();
        m_poHandleWorker->DoFinalize();
        m_poHandleWorker->Join();
        m_poPlayWorker.reset();
        m_poHandleWorker.reset();
        m_oSemaphore.Destroy();
        m_oMutex.Destroy();
    }

    // What the service thread does for a request.
    void Append(int type, const std::string& text, int priority) {
        m_oMutex.Lock();
        m_poList->push_back(type, reinterpret_cast<const signed char*>(text.c_str()),
                            static_cast<int>(text.size()) + 1, priority);
        m_oMutex.Unlock();
    }
    bool PlayerBusy() { return m_poPlayWorker->GetBusy() != 0; }
    int Waiting() {
        m_oMutex.Lock();
        const int nCount = m_poList->GetCount();
        m_oMutex.Unlock();
        return nCount;
    }

private:
    OSAC::CSemaphore m_oSemaphore;
    OSAC::CMutex m_oMutex;
    std::unique_ptr<CPlaybackList> m_poList;
    CPlaybackWork* m_poPlayer;
    CPlaybackMessageHandle* m_poHandle;
    std::unique_ptr<CWorker> m_poPlayWorker;
    std::unique_ptr<CWorker> m_poHandleWorker;
};

template <typename Condition>
bool Await(Condition condition) {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// A prompt of 2 s, the length of the robot's usual ones; a request each time the last has ended.
void BM_SoundFileRequestToFirstPeriod(benchmark::State& state) {
    CTimedDriver oDriver;
    if (!Configure() || oDriver.Open("default", 0) != 0) {
        state.SkipWithError("the simulated loudspeaker does not open");
        return;
    }
    const std::string robotPath = "/usr/bench_prompt.snd";
    {
        char acPath[4096];
        std::vector<int16_t> samples(2 * 16000, 1000);
        std::ofstream(HOST_ResolvePath(robotPath.c_str(), acPath, sizeof(acPath)), std::ios::binary)
            .write(reinterpret_cast<const char*>(samples.data()),
                   static_cast<std::streamsize>(samples.size() * 2));
    }
    CPlaybackParts oParts(&oDriver);
    std::vector<double> latenciesMs;
    for (auto _ : state) {
        oDriver.Arm();
        const Clock::time_point tRequest = Clock::now();
        oParts.Append(ePLAYBACKSERVICE_REQUEST_PLAY_SOUNDFILE, robotPath, 1);
        if (!Await([&] { return oDriver.HasFirst(); })) {
            state.SkipWithError("the sound never reached the driver");
            return;
        }
        latenciesMs.push_back(std::chrono::duration<double, std::milli>(oDriver.First() - tRequest).count());
        state.PauseTiming();
        Await([&] { return !oParts.PlayerBusy() && oParts.Waiting() == 0; });
        state.ResumeTiming();
    }
    state.counters["p50_ms"] = BENCH_Percentile(&latenciesMs, 0.5);
    state.counters["p99_ms"] = BENCH_Percentile(&latenciesMs, 0.99);
    state.counters["max_ms"] = BENCH_Percentile(&latenciesMs, 1.0);
}
BENCHMARK(BM_SoundFileRequestToFirstPeriod)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
