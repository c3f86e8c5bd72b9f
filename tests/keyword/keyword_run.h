/*
 * Starts cleanerd with the keyword service on a generated sound scene and lets a test talk to that
 * service through its real mailboxes and shared rings. CKeywordRun holds the run: Start prepares
 * the sandbox and the rings, launches cleanerd, joins the port map, subscribes and maps the rings.
 * The methods that send, await and receive need a successful Start, and Finish shuts cleanerd
 * down. A frame is gone from its mailbox once a method has read it, so a test has to ask for
 * publications in the order in which they come. ExpectToneFigures checks the values of a
 * publication against numpy.
 */
#pragma once
// "/Keyword" under the real cleanerd in a sandbox root, its microphones the capture stand-in
// playing one scene (keyword_scene.h). The process joins the run's port map as "/Probe": it sends
// what the sound coordinator sends, records "Keyword" and what reaches "/VR", and reads both
// rings from outside the service's process. A process joins the port map of one run only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "catalog/feature_ring.h"
#include "catalog/keyword_service_message.h"
#include "config/port_map.h"
#include "config/port_map_reader.h"
#include "driver/record_ring.h"
#include "keyword/keyword_scene.h"
#include "osac/shared_memory.h"
#include "supervisor/cleanerd_run.h"
#include "supervisor/joined_run.h"
#include "support/poll_for.h"
#include "support/port_map_fixture.h"
#include "support/received_frame.h"

namespace keyword_run {

inline constexpr char kNode[] = "/T";
inline constexpr char kProbe[] = "/Probe";
inline constexpr char kVR[] = "/VR";
inline constexpr int kWaitMs = 60000;

// "/VR" and "/Probe" are listed here but are not among the services that cleanerd runs by default,
// so this process can read their mailboxes itself. The service and topic names must stay the same
// as those used in CKeywordRun.
inline constexpr char kPortMap[] = R"(<QVRP>
  <nodeTable><node name="/T" id="1"/></nodeTable>
  <serviceTable>
    <service name="/collector_T" class="CDebugCollector" node="/T" id="12" mail_size="1024" mailbox_size="16384">
      <parameterFile file="collector.xml"/>
    </service>
    <service name="/Keyword" class="CKeywordService" id="26" priority="38" mail_size="2048" mailbox_size="32768">
      <parameterFile file="Keyword.xml"/>
    </service>
    <service name="/VR" class="CTestProbe" id="27" mail_size="2048" mailbox_size="32768"/>
    <service name="/Probe" class="CTestProbe" id="40" mail_size="512" mailbox_size="65536"/>
  </serviceTable>
  <topicTable>
    <topic name="Keyword" id="25" publisher="/Keyword"/>
  </topicTable>
</QVRP>
)";

// With a null `channels` the MIC_Channel parameter is left out altogether, rather than written
// with an empty value.
inline std::string KeywordParameters(const char* channels) {
    return std::string(
               "<QVRP><parameterTable>\n"
               "  <parameter name=\"RecordWorkerPriority\" value=\"0\"/>\n"
               "  <parameter name=\"FrontendWorkerPriority\" value=\"0\"/>\n"
               "  <parameter name=\"KeywordWorkerPriority\" value=\"0\"/>\n") +
           (channels != nullptr
                ? std::string("  <parameter name=\"MIC_Channel\" value=\"") + channels + "\"/>\n"
                : "") +
           "</parameterTable></QVRP>\n";
}

// A ring of the run mapped read-only from its file in /dev/shm, as any other process could.
template <typename Ring>
class CRingView {
public:
    // On failure the view stays unmapped and no error is raised: check IsMapped before using the
    // arrow or WriteIndex, which do not test the pointer. The ring must exist already, because the
    // open does not create it.
    explicit CRingView(const std::string& systemName) {
        const int fd = open(("/dev/shm/" + systemName).c_str(), O_RDONLY);
        if (fd < 0)
            return;
        void* address = mmap(nullptr, sizeof(Ring), PROT_READ, MAP_SHARED, fd, 0);
        // The mapping outlives the descriptor, so the descriptor can be closed whether or not mmap
        // succeeded.
        close(fd);
        if (address != MAP_FAILED)
            m_pstRing = static_cast<const Ring*>(address);
    }
    ~CRingView() {
        if (m_pstRing != nullptr)
            munmap(const_cast<Ring*>(m_pstRing), sizeof(Ring));
    }
    const Ring* operator->() const { return m_pstRing; }
    const Ring* Get() const { return m_pstRing; }
    bool IsMapped() const { return m_pstRing != nullptr; }
    // The acquire load keeps later reads of the ring's contents from being moved ahead of the read
    // of the index.
    uint32_t WriteIndex() const { return __atomic_load_n(&m_pstRing->nWriteIndex, __ATOMIC_ACQUIRE); }

private:
    const Ring* m_pstRing = nullptr;
};

// Gives the ring's file name under /dev/shm. The first character of `name` is dropped, then a
// leading slash of the whole: prefix "/run_" and name "/ring" give "/run_ring" and then "ring"
// with its prefix, "run_ring".
inline std::string SystemName(const std::string& prefix, const char* name) {
    std::string systemName = prefix + (name + 1);
    return systemName[0] == '/' ? systemName.substr(1) : systemName;
}

struct Publication_t {
    int nId = 0;
    // Zeroed, so that in Receive a payload shorter than 32 bytes leaves the remaining values at 0.
    int32_t anValues[8] = {};
};

// The tone check's result and log sum for one second of samples, as numpy computes them.
inline bool NumpyToneCheck(const std::vector<int16_t>& samples, const std::string& folder, long long* result,
                           long long* logSum) {
    const std::string raw = folder + "/tone.raw";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // script below opens the file. Each sample takes two bytes.
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()),
               static_cast<std::streamsize>(samples.size() * 2));
    std::FILE* pipe = popen(("'" TONE_CHECK_PYTHON "' '" TONE_CHECK_NUMPY "' '" + raw + "'").c_str(), "r");
    if (pipe == nullptr)
        return false;
    std::vector<long long> values;
    for (long long value = 0; std::fscanf(pipe, "%lld", &value) == 1;)
        values.push_back(value);
    // Only the last two integers printed count: output of "7 120 45" gives a result of 120 and a
    // log sum of 45. A failed script or fewer than two numbers returns false and leaves both
    // outputs untouched.
    if (pclose(pipe) != 0 || values.size() < 2)
        return false;
    *result = values[values.size() - 2];
    *logSum = values.back();
    return true;
}

// The probe's side of the run.
class CKeywordRun {
public:
    // The robot's clock `timeScale` times the wall clock's pace; `portMap` and the services of it
    // that cleanerd runs (the others are the probe's).
    CKeywordRun(const std::string& caseName, int timeScale, const char* portMap = kPortMap,
                std::vector<std::string> services = {"/collector_T", "/Keyword"})
        : m_oCleanerd(caseName),
          m_strCase(caseName),
          m_pcPortMap(portMap),
          m_vecServices(std::move(services)),
          m_bScaled(setenv("CLEANER_TIME_SCALE", std::to_string(timeScale).c_str(), 1) == 0) {
        // The run's prefix before the process's first IPC name fixes this process's own.
        setenv("CLEANER_IPC_PREFIX", m_oCleanerd.IpcPrefix().c_str(), 1);
    }
    // The message object goes before the port map is deleted. The map is deleted only if Start got
    // as far as joining it.
    ~CKeywordRun() {
        m_poKeyword.reset();
        if (m_bJoined)
            DeletePortMap();
    }

    // To be called once, before the other methods. On false the run is unusable, though cleanerd
    // may already be running if a later step failed.
    bool Start(std::string* error) {
        if (!m_bScaled) {
            *error = "the time scale could not be set";
            return false;
        }
        const std::string root = Root();
        const std::string audio = root + "/usr/data/sim/audio";
        // Failures of the file system calls and the exception thrown below both end up as the text
        // in `error`.
        try {
            std::filesystem::create_directories(root + "/tmp");
            m_stScene = MakeScene(VOICE_RECORD, root + "/tmp");
            const std::string conf = std::string("'") + CLEANER_ASOUND_CONF_SCRIPT + "' '" + root + "' '" +
                                     CLEANER_ALSA_PLUGIN_DIR + "' --overrun 2:" + std::to_string(OVERRUN_AT);
            if (std::system(conf.c_str()) != 0)
                throw std::runtime_error("the simulated microphones could not be configured: " + conf);
            WriteScene(m_stScene, audio);
            std::filesystem::create_directories(root + "/usr/VRDB");
            std::filesystem::copy(KWS_VRDB_DIR, root + "/usr/VRDB", std::filesystem::copy_options::recursive);
        } catch (const std::exception& e) {
            *error = e.what();
            return false;
        }
        m_oCleanerd.WriteFile(std::string(CCleanerdRun::ParameterFolder()) + "/Keyword.xml",
                              KeywordParameters("4"));
        // Rings that exist before the service starts, with other headers: it only opens them.
        for (OSAC::CSharedMemory* memory : {&m_oPcm, &m_oFeature}) {
            const bool bPcm = memory == &m_oPcm;
            if (memory->Create(bPcm ? RECORD_RING_NAME : FEATURE_RING_NAME,
                               bPcm ? sizeof(RECORD_RING_T) : sizeof(FEATURE_RING_T)) != 0) {
                *error = "the rings could not be made beforehand";
                return false;
            }
            uint32_t* header = static_cast<uint32_t*>(memory->GetAddress());
            header[0] = 1234;
            header[1] = 5678;
        }
        m_nCleanerd = JOINEDRUN_Start(m_oCleanerd, CLEANERD, m_pcPortMap, kNode, m_vecServices, error);
        if (m_nCleanerd <= 0)
            return false;
        // Set only after a successful start, since the destructor takes it as leave to delete the
        // port map.
        m_bJoined = true;
        // Subscribed before Start returns, so that no request sent by the test can be answered
        // before the probe is listening.
        if (AServiceMessage(kProbe, "/Keyword", 0).Subscribe(kProbe, "Keyword", 0, 0, 0) < 0) {
            *error = "the probe could not subscribe to Keyword";
            return false;
        }
        m_poKeyword = std::make_unique<CKeywordServiceMessage>(kProbe, "/Keyword");
        m_poPcm =
            std::make_unique<CRingView<RECORD_RING_T>>(SystemName(m_oCleanerd.IpcPrefix(), RECORD_RING_NAME));
        m_poFeature = std::make_unique<CRingView<FEATURE_RING_T>>(
            SystemName(m_oCleanerd.IpcPrefix(), FEATURE_RING_NAME));
        if (!m_poPcm->IsMapped() || !m_poFeature->IsMapped()) {
            *error = "the rings cannot be read from outside";
            return false;
        }
        return true;
    }

    // A second cleanerd call asks the running one to end. While it does, the probe's mailbox is
    // still read, and publications that come during the shutdown are kept in m_vecLate for the
    // test.
    bool Finish(std::string* error) {
        m_oCleanerd.Run(CLEANERD, {kNode, CCleanerdRun::PortMapPath(), "-final", "-all"});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (CCleanerdRun::IsRunning(m_nCleanerd) && std::chrono::steady_clock::now() < deadline) {
            for (const Publication_t& publication : Receive(50))
                m_vecLate.push_back(publication);
        }
        // This wait has its own limit, so Finish can take up to about twice kWaitMs before it
        // reports a process that does not end.
        const int code = m_oCleanerd.WaitForExit(m_nCleanerd, kWaitMs);
        if (code != 0) {
            *error = "cleanerd ended with " + std::to_string(code) + ":\n" + Output();
            return false;
        }
        return true;
    }

    // With CLEANER_ROOT unset, a case named "Tone" gives "/tmp/Tone".
    std::string Root() const {
        const char* pcRoot = std::getenv("CLEANER_ROOT");
        return std::string(pcRoot != nullptr ? pcRoot : "/tmp") + "/" + m_strCase;
    }
    std::string Output() const { return m_oCleanerd.Output(m_nCleanerd); }

    // Publications on "Keyword" within `timeoutMs` (all of them).
    std::vector<Publication_t> Receive(int timeoutMs) {
        std::vector<Publication_t> publications;
        // The id comes from this process's port map, so it can be looked up only after Start has
        // joined it.
        const int topic = CPortMap::GetInstance()->GetTopicId("Keyword");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        do {
            const test_support::ReceivedFrame_t frame = test_support::ReceiveMessage(kProbe, 20);
            // In a do-while loop `continue` goes to the deadline test, so a stream of other frames
            // cannot keep the loop going past its time. At least one receive is made even with a
            // timeout of 0.
            if (frame.nType != eMSGTYPE_FRAME_PUBLISH || frame.nFrameParam != topic)
                continue;
            Publication_t publication;
            publication.nId = frame.nId;
            std::memcpy(publication.anValues, frame.vecPayload.data(),
                        std::min(frame.vecPayload.size(), sizeof(publication.anValues)));
            publications.push_back(publication);
        } while (std::chrono::steady_clock::now() < deadline);
        return publications;
    }
    // The first publication `id` within `timeoutMs`.
    bool Await(int id, Publication_t* found, int timeoutMs = kWaitMs) {
        // Frames other than the wanted one are read and dropped, so a later Receive or Await will
        // not see them. The topic is not compared here, only the id.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            const test_support::ReceivedFrame_t frame = test_support::ReceiveMessage(kProbe, 20);
            if (frame.nType != eMSGTYPE_FRAME_PUBLISH || frame.nId != id)
                continue;
            found->nId = frame.nId;
            // Only the bytes that came are written: after a short payload the remaining values
            // keep what the caller had in them. On a timeout `found` is not touched at all.
            std::memcpy(found->anValues, frame.vecPayload.data(),
                        std::min(frame.vecPayload.size(), sizeof(found->anValues)));
            return true;
        }
        return false;
    }
    // The ids that reached "/VR" so far.
    std::vector<int> VRRequests() {
        std::vector<int> ids;
        for (;;) {
            const test_support::ReceivedFrame_t frame = test_support::ReceiveMessage(kVR, 20);
            // An empty frame means that nothing came in time, which ends the list. What was read
            // is consumed: a second call returns only newer requests.
            if (frame.vecFrame.empty())
                return ids;
            if (frame.nType == eMSGTYPE_FRAME_USER)
                ids.push_back(frame.nId);
        }
    }
    // Waits until the PCM write index has passed `frame` of the scene (it starts at frame 0).
    bool AwaitSceneFrame(int frame) {
        // Reads the index through the outside view of the ring, so Start must have mapped it.
        // Returns false if the frame is not reached within kWaitMs.
        return test_support::PollFor([&] { return static_cast<int>(m_poPcm->WriteIndex()) >= frame; },
                                     kWaitMs);
    }
    int SendMode(int id, int mode) {
        // Any id other than the on-stop request is sent as the on-running one.
        return id == eKEYWORDSERVICE_REQUEST_ACTIVATE_ON_STOP
                   ? m_poKeyword->KeywordRecognitionActivateOnStop(mode)
                   : m_poKeyword->KeywordRecognitionActivateOnRunning(mode);
    }
    int Send(int id) { return m_poKeyword->RequestToKeywordServiceByMSG(id); }

    // Declared first and therefore destroyed last, after the ring views and the shared memory
    // below.
    CCleanerdRun m_oCleanerd;
    std::string m_strCase;
    const char* m_pcPortMap;
    std::vector<std::string> m_vecServices;
    bool m_bScaled;
    pid_t m_nCleanerd = -1;
    bool m_bJoined = false;
    Scene_t m_stScene;
    OSAC::CSharedMemory m_oPcm;
    OSAC::CSharedMemory m_oFeature;
    std::unique_ptr<CKeywordServiceMessage> m_poKeyword;
    std::unique_ptr<CRingView<RECORD_RING_T>> m_poPcm;
    std::unique_ptr<CRingView<FEATURE_RING_T>> m_poFeature;
    std::vector<Publication_t> m_vecLate;
};

// The eight figures of a microphone status (energies, then powers) against numpy for the scene's
// tone on channels 0 and 2, and 0 for the silent channels 1 and 3. The tone repeats every 20
// samples: any second of it gives the same figures, which numpy computes apart from the robot's
// code.
inline void ExpectToneFigures(CKeywordRun& run, const int32_t* values) {
    for (int k : {0, 2}) {
        // Values 0 to 3 are the energies of the channels and 4 to 7 their powers, so channel 2 is
        // checked in values[2] and values[6].
        const std::vector<int16_t>& channel = run.m_stScene.avecChannels[k];
        // Starts a fifth of a second into the tone and takes RATE samples. The channel must hold
        // at least that much after MIC_TONE_AT, or the iterators run past its end.
        const std::vector<int16_t> second(channel.begin() + MIC_TONE_AT + RATE / 5,
                                          channel.begin() + MIC_TONE_AT + RATE / 5 + RATE);
        long long energy = 0, logSum = 0;
        // A failed ASSERT leaves only this function, not the test that called it.
        ASSERT_TRUE(NumpyToneCheck(second, run.Root() + "/tmp", &energy, &logSum));
        // Without this lower bound, a scene with no tone would pass when both sides give 0.
        EXPECT_GE(energy, 10) << "a loud tone";
        EXPECT_NEAR(static_cast<double>(energy), values[k], 1.0) << "channel " << k;
        // The expected power is the log sum floored at 0 and divided by 10 in integers: 457 gives
        // 45, and -30 gives 0. The tolerance of 1 allows for a difference in rounding.
        EXPECT_NEAR(static_cast<double>(std::max(0LL, logSum) / 10), values[4 + k], 1.0) << "channel " << k;
    }
    for (int k : {1, 3}) {
        EXPECT_EQ(0, values[k]) << "silent channel " << k;
        EXPECT_EQ(0, values[4 + k]) << "silent channel " << k;
    }
}

}  // namespace keyword_run
