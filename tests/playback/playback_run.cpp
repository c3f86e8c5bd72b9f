/*
 * Sets up a "/Playback" run, talks to it as "/Probe" and reads back what it played. Start lays out
 * the run's root, launches cleanerd, joins its port map and subscribes to the topic; after that
 * requests go out through Playback() or SendRaw, and Await collects the publications. The
 * loudspeaker's results come from files under the root, so the free functions need only the run's
 * HostPath. The fixture shares one run among a suite's tests and notes the tape and journal
 * lengths before each, so that a test sees only what it added.
 */
#include "playback/playback_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "config/port_map.h"
#include "config/port_map_reader.h"
#include "frontend/wav_file.h"
#include "osac/semaphore.h"
#include "port/port.h"
#include "supervisor/joined_run.h"
#include "support/poll_for.h"
#include "support/port_map_fixture.h"
#include "support/received_frame.h"

namespace fs = std::filesystem;

namespace playback_run {

namespace {

constexpr const char* kNode = "/T";
constexpr const char* kProbe = "/Probe";
constexpr size_t kPeriod = 128;  // the driver's period

// "/Probe" needs an entry here because the test process sends, subscribes and receives under that
// name. Await looks the topic's id up by its name, so the number stands only in this map.
const char kPortMap[] = R"(<QVRP>
  <nodeTable><node name="/T" id="1"/></nodeTable>
  <serviceTable>
    <service name="/collector_T" class="CDebugCollector" node="/T" id="12" mail_size="1024" mailbox_size="16384">
      <parameterFile file="collector.xml"/>
    </service>
    <service name="/Playback" class="CPlaybackService" id="24" priority="20" mail_size="4096" mailbox_size="65536">
      <parameterFile file="Playback.xml"/>
    </service>
    <service name="/Probe" class="CTestProbe" id="40" mail_size="512" mailbox_size="65536"/>
  </serviceTable>
  <topicTable>
    <topic name="PlaybackState" id="24" publisher="/Playback"/>
  </topicTable>
</QVRP>
)";

// Set while the program's statics are initialised, before any test runs, and over any value
// already in the environment; processes started later inherit it. Start gives up when this failed.
const bool g_bScaled = setenv("CLEANER_TIME_SCALE", std::to_string(TIME_SCALE).c_str(), 1) == 0;

}  // namespace

CPlaybackRun::CPlaybackRun(const std::string& caseName, const std::string& dataSet)
    : m_oCleanerd(caseName), m_strCase(caseName), m_strDataSet(dataSet) {
    // The run's prefix before the process's first IPC name fixes its own.
    setenv("CLEANER_IPC_PREFIX", m_oCleanerd.IpcPrefix().c_str(), 1);
}

CPlaybackRun::~CPlaybackRun() {
    // The sender goes before the port map it was made under, and the map is deleted only if Start
    // got as far as joining it.
    m_poPlayback.reset();
    if (m_bJoined)
        DeletePortMap();
}

// With CLEANER_ROOT unset, "/usr/snd/one.snd" of the case "playback" is
// "/tmp/playback/usr/snd/one.snd". An empty robot path gives the run's root itself.
std::string CPlaybackRun::HostPath(const std::string& robotPath) const {
    const char* pcRoot = std::getenv("CLEANER_ROOT");
    return std::string(pcRoot != nullptr ? pcRoot : "/tmp") + "/" + m_strCase + robotPath;
}

bool CPlaybackRun::Start(std::string* error) {
    if (!g_bScaled) {
        *error = "the time scale could not be set";
        return false;
    }
    // The parameters, the data set and the loudspeaker's configuration are all in place before
    // cleanerd is launched. TTSDBPath is a robot path, the same folder the data set is copied to
    // below.
    m_oCleanerd.WriteFile(std::string(CCleanerdRun::ParameterFolder()) + "/Playback.xml",
                          "<QVRP><parameterTable>\n"
                          "  <parameter name=\"PlaybackWorkerPriority\" value=\"0\"/>\n"
                          "  <parameter name=\"TTSDBPath\" value=\"/usr/data/tts/\"/>\n"
                          "</parameterTable></QVRP>\n");
    const std::string root = HostPath("");
    if (!m_strDataSet.empty()) {
        std::error_code copyError;
        fs::create_directories(root + "/usr/data/tts");
        fs::copy(m_strDataSet, root + "/usr/data/tts", fs::copy_options::recursive, copyError);
        if (copyError) {
            *error = "the data set " + m_strDataSet + " could not be copied: " + copyError.message();
            return false;
        }
    }
    // The quotes keep a path with spaces one argument for the shell.
    const std::string conf =
        std::string("'") + CLEANER_ASOUND_CONF_SCRIPT + "' '" + root + "' '" + CLEANER_ALSA_PLUGIN_DIR + "'";
    if (std::system(conf.c_str()) != 0) {
        *error = "the simulated loudspeaker could not be configured: " + conf;
        return false;
    }
    m_nCleanerd =
        JOINEDRUN_Start(m_oCleanerd, CLEANERD, kPortMap, kNode, {"/collector_T", "/Playback"}, error);
    if (m_nCleanerd <= 0)
        return false;
    // Set before the subscription, so that the destructor still deletes the port map when
    // subscribing fails.
    m_bJoined = true;
    // Subscribed before Start returns, so a test's first request cannot be published ahead of the
    // subscription.
    if (AServiceMessage(kProbe, "/Playback", 0).Subscribe(kProbe, "PlaybackState", 0, 0, 0) < 0) {
        *error = "the probe could not subscribe to PlaybackState";
        return false;
    }
    m_poPlayback = std::make_unique<CPlaybackServiceMessage>(kProbe, "/Playback");
    return true;
}

bool CPlaybackRun::Finish(std::string* error) {
    return JOINEDRUN_Finish(m_oCleanerd, CLEANERD, m_nCleanerd, kNode, {kProbe}, error);
}

// Stops as soon as `count` publications are there, so later ones are left for the next call. Other
// frames that arrive meanwhile are taken and dropped. On a timeout the list is simply shorter,
// which the callers notice when they compare the ids.
std::vector<Publication_t> CPlaybackRun::Await(size_t count, int timeoutMs) {
    std::vector<Publication_t> publications;
    const int topic = CPortMap::GetInstance()->GetTopicId("PlaybackState");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (publications.size() < count && std::chrono::steady_clock::now() < deadline) {
        // Short waits of 50 ms let the loop look at its deadline even when nothing arrives.
        const test_support::ReceivedFrame_t frame = test_support::ReceiveMessage(kProbe, 50);
        if (frame.nType != eMSGTYPE_FRAME_PUBLISH || frame.nFrameParam != topic)
            continue;
        // The value stays -1 when the payload is too short to hold an i32.
        Publication_t publication = {frame.nId, -1};
        if (frame.vecPayload.size() >= sizeof(int32_t))
            std::memcpy(&publication.nValue, frame.vecPayload.data(), sizeof(int32_t));
        publications.push_back(publication);
    }
    return publications;
}

int CPlaybackRun::SendRaw(int id, int param, const std::string& payload, int length) {
    // Room for the longer of the two, so the copy fits even when `length` understates the payload.
    // A payload of 15 bytes sent with length 150 gets a 150-byte buffer, and the bytes behind the
    // copy are the cleared ones.
    AServiceMessage message(kProbe, "/Playback", std::max(static_cast<int>(payload.size()), length));
    message.ClearPayload();
    std::memcpy(message.GetPayload(), payload.data(), payload.size());
    return message.SendMessage(static_cast<unsigned short>(id), param, length, IPort::IPORT_INFINITE_TIMEOUT);
}

int CPlaybackRun::SemaphoreCount() const {
    OSAC::CSemaphore semaphore;
    if (semaphore.Open("/PlayerSemaphore") != 0)
        return -1;
    return semaphore.GetCount();
}

bool CPlaybackRun::AwaitIdleSemaphore() const {
    return test_support::PollFor([this] { return SemaphoreCount() == 0; }, 30000);
}

// Each seed has a band of its own: seed 1 gives 1001 to 1901, starting 1002, 1039. As 37 and 901
// share no factor, the pattern repeats only after 901 samples, so a lost or shifted period shows.
// From seed 32 on values pass 32767 and wrap to negative ones; up to seed 64 none becomes 0.
std::vector<int16_t> Sound(int seed, int samples) {
    std::vector<int16_t> sound(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i)
        sound[i] = static_cast<int16_t>(seed * 1000 + (i * 37 + seed) % 901 + 1);
    return sound;
}

void WriteSound(const std::string& hostPath, const std::vector<int16_t>& samples) {
    fs::create_directories(fs::path(hostPath).parent_path());
    std::string bytes;
    // Raw 16-bit samples without a header, low byte first: 1002 is written as EA 03.
    for (int16_t sample : samples) {
        bytes.push_back(static_cast<char>(sample & 0xFF));
        bytes.push_back(static_cast<char>((sample >> 8) & 0xFF));
    }
    std::ofstream(hostPath, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<int16_t> Tape(const CPlaybackRun& run) {
    std::vector<int16_t> samples;
    FE_ReadRaw16(run.HostPath("/usr/data/sim/audio/played.raw").c_str(), &samples);
    return samples;
}

std::vector<std::string> Journal(const CPlaybackRun& run) {
    std::ifstream in(run.HostPath("/usr/data/sim/audio/audio.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::pair<bool, long long>> SpeakerSettings(const CPlaybackRun& run, size_t from) {
    const std::string speaker = "set \"Speaker Playback Off\" ";
    std::vector<std::pair<bool, long long>> settings;
    const std::vector<std::string> journal = Journal(run);
    for (size_t line = from; line < journal.size(); ++line) {
        const size_t at = journal[line].find(speaker);
        const size_t pos = journal[line].rfind(" pos=");
        if (at == std::string::npos || pos == std::string::npos)
            continue;
        // The value 3 counts as on and any other as off, whatever the control's name suggests.
        const bool bOn = journal[line].compare(at + speaker.size(), 2, "3 ") == 0;
        // What the opening of the device set before is not a sound's.
        if (bOn || !settings.empty())
            settings.emplace_back(bOn, std::atoll(journal[line].c_str() + pos + 5));
    }
    return settings;
}

bool AwaitSpeakerOff(const CPlaybackRun& run, size_t from) {
    return test_support::PollFor(
        [&] {
            // No setting yet does not count as off; otherwise the wait could end before the
            // speaker was ever switched on.
            const std::vector<std::pair<bool, long long>> settings = SpeakerSettings(run, from);
            return !settings.empty() && !settings.back().first;
        },
        30000);
}

std::vector<int16_t> Padded(std::vector<int16_t> samples) {
    // 1000 samples become 1024, while 1024 and 0 stay as they are.
    samples.resize((samples.size() + kPeriod - 1) / kPeriod * kPeriod, 0);
    return samples;
}

std::vector<int> Ids(const std::vector<Publication_t>& publications) {
    std::vector<int> ids;
    for (const Publication_t& publication : publications)
        ids.push_back(publication.nId);
    return ids;
}

std::vector<int> Pairs(int count) {
    std::vector<int> ids;
    for (int i = 0; i < count; ++i) {
        ids.push_back(ePLAYBACKSERVICE_PUBLISH_PLAYBEGIN);
        ids.push_back(ePLAYBACKSERVICE_PUBLISH_PLAYDONE);
    }
    return ids;
}

std::vector<int16_t> Joined(const std::vector<std::vector<int16_t>>& sounds) {
    std::vector<int16_t> joined;
    for (const std::vector<int16_t>& sound : sounds) {
        // Padded one by one, not as a whole, since each sound starts on a new period: 3000 and 700
        // samples give 3072 + 768 = 3840.
        const std::vector<int16_t> padded = Padded(sound);
        joined.insert(joined.end(), padded.begin(), padded.end());
    }
    return joined;
}

CPlaybackRun* APlaybackRunTest::s_poRun = nullptr;
std::string APlaybackRunTest::s_strStartError;
bool APlaybackRunTest::s_bFinished = false;

void APlaybackRunTest::StartRun(const std::string& caseName, const std::string& dataSet,
                                void (*beforeStart)()) {
    // The constructor sets the IPC prefix, so beforeStart can create named objects of this run
    // before cleanerd exists. A failed start is only recorded here; SetUp then fails each test
    // with the reason. An empty text means success there, hence the stand-by message.
    s_poRun = new CPlaybackRun(caseName, dataSet);
    if (beforeStart != nullptr)
        beforeStart();
    if (!s_poRun->Start(&s_strStartError) && s_strStartError.empty())
        s_strStartError = "the run did not start";
}

void APlaybackRunTest::EndRun() {
    delete s_poRun;
    s_poRun = nullptr;
}

bool APlaybackRunTest::FinishRun(std::string* error) {
    // Set even if the ending fails, so that later tests are refused and TearDown does not ask for
    // the semaphore of a stopped service. The run object itself stays usable until EndRun.
    s_bFinished = true;
    return s_poRun->Finish(error);
}

void APlaybackRunTest::SetUp() {
    ASSERT_TRUE(s_strStartError.empty()) << s_strStartError;
    ASSERT_FALSE(s_bFinished) << "the run has ended";
    m_nTape = Tape(*s_poRun).size();
    m_nJournal = Journal(*s_poRun).size();
}

void APlaybackRunTest::TearDown() {
    // googletest calls TearDown after a failed SetUp too, so the conditions are checked again.
    if (s_strStartError.empty() && !s_bFinished) {
        EXPECT_TRUE(s_poRun->AwaitIdleSemaphore()) << "count " << s_poRun->SemaphoreCount();
    }
}

std::string APlaybackRunTest::Put(const std::string& name, const std::vector<int16_t>& samples) {
    const std::string robotPath = "/usr/snd/" + name + ".snd";
    WriteSound(s_poRun->HostPath(robotPath), samples);
    return robotPath;
}

int APlaybackRunTest::Play(const std::string& robotPath, int priority) {
    return s_poRun->Playback().PlaybackSendSoundFilePlay(robotPath.c_str(), priority);
}

std::vector<int16_t> APlaybackRunTest::NewTape() const {
    EXPECT_TRUE(AwaitSpeakerOff(*s_poRun, m_nJournal));
    const std::vector<int16_t> tape = Tape(*s_poRun);
    // The limit keeps the range valid should the tape be shorter than it was at SetUp.
    return std::vector<int16_t>(tape.begin() + std::min(m_nTape, tape.size()), tape.end());
}

}  // namespace playback_run
