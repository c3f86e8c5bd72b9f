// "/Playback" inside. Request-to-first-period: from the append of a sound file request (what the
// service thread does for a 0xA06) to the first period handed to the playback driver, through
// the handler and the player on their worker threads and the simulated loudspeaker (target
// 30 ms). OnMessage of the service itself while its handler synthesises a piece of text
// (target 1 ms).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Playback/playback_list.h"
#include "Playback/playback_message_handle.h"
#include "Playback/playback_names.h"
#include "Playback/playback_service.h"
#include "Playback/playback_work.h"
#include "bench_percentile.h"
#include "catalog/playback_service_message.h"
#include "config/parameter_list.h"
#include "driver/playback_driver.h"
#include "message/framework_message.h"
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

// A frame as the mailbox delivers it: a user request of `id` with the zero-terminated `text`.
std::vector<signed char> RequestFrame(int id, int param, const std::string& text) {
    std::vector<signed char> frame(FRAME_PAYLOAD_OFFSET + PLAYBACK_TEXT_SIZE, 0);
    FrameworkMessageHeader_t* pstHeader = reinterpret_cast<FrameworkMessageHeader_t*>(frame.data());
    pstHeader->m_nVersion = 1;
    pstHeader->m_nFrameworkType = eMSGTYPE_FRAME_USER;
    pstHeader->m_nTotalSize = static_cast<uint32_t>(frame.size());
    ServiceMessageBody_t* pstBody = reinterpret_cast<ServiceMessageBody_t*>(frame.data() + FRAME_HEADER_SIZE);
    pstBody->m_nFrameMessageType = static_cast<uint16_t>(id);
    pstBody->m_nParam = param;
    pstBody->m_nLength = PLAYBACK_TEXT_SIZE;
    std::memcpy(frame.data() + FRAME_PAYLOAD_OFFSET, text.c_str(),
                std::min<size_t>(text.size() + 1, PLAYBACK_TEXT_SIZE));
    return frame;
}

// Each round a priority-0 text arrives, which cuts the piece playing and has the handler
// synthesise the text's first piece; meanwhile a text-file request (the append path of every
// play request) is handed to OnMessage every 0.5 ms for 60 ms, the time a piece takes to
// synthesise and more.
void BM_OnMessageWhileSynthesising(benchmark::State& state) {
    char acLink[4096];
    const std::string link = HOST_ResolvePath("/usr/data/tts", acLink, sizeof(acLink));
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(link).parent_path(), error);
    std::filesystem::create_directory_symlink(TTS_DATA_SET_DIR, link, error);
    if (!Configure()) {
        state.SkipWithError("the simulated loudspeaker cannot be configured");
        return;
    }
    CParameterList oParameters;
    oParameters.AddParameter("PlaybackWorkerPriority", "0");
    oParameters.AddParameter("TTSDBPath", "/usr/data/tts/");
    CPlaybackService oService;
    oService.SetName("/Playback");
    oService.SetParameterList(&oParameters);
    oService.OnInitialize();
    oService.OnStart();
    // "거실부터 청소를 시작하겠습니다. 충전기로 돌아가는 중입니다." in EUC-KR.
    std::vector<signed char> speak =
        RequestFrame(ePLAYBACKSERVICE_REQUEST_PLAY_STRING, 0,
                     "\xb0\xc5\xbd\xc7\xba\xce\xc5\xcd \xc3\xbb\xbc\xd2\xb8\xa6 "
                     "\xbd\xc3\xc0\xdb\xc7\xcf\xb0\xda\xbd\xc0\xb4\xcf"
                     "\xb4\xd9. \xc3\xe6\xc0\xfc\xb1\xe2\xb7\xce \xb5\xb9\xbe\xc6\xb0\xa1\xb4\xc2 "
                     "\xc1\xdf\xc0\xd4\xb4\xcf\xb4\xd9.");
    std::vector<signed char> note = RequestFrame(ePLAYBACKSERVICE_REQUEST_PLAY_TEXTFILE, 1, "/usr/notes.txt");
    std::vector<double> latenciesMs;
    for (auto _ : state) {
        AServiceMessage oSpeak(speak.data(), static_cast<int>(speak.size()));
        oService.OnMessage(&oSpeak);
        const Clock::time_point tEnd = Clock::now() + std::chrono::milliseconds(60);
        while (Clock::now() < tEnd) {
            AServiceMessage oNote(note.data(), static_cast<int>(note.size()));
            const Clock::time_point tBefore = Clock::now();
            oService.OnMessage(&oNote);
            latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - tBefore).count());
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    oService.OnStop();
    oService.OnFinalize();
    state.counters["calls"] = static_cast<double>(latenciesMs.size());
    state.counters["p50_ms"] = BENCH_Percentile(&latenciesMs, 0.5);
    state.counters["p99_ms"] = BENCH_Percentile(&latenciesMs, 0.99);
    state.counters["max_ms"] = BENCH_Percentile(&latenciesMs, 1.0);
}
BENCHMARK(BM_OnMessageWhileSynthesising)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
