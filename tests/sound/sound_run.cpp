/*
 * Drives "/Sound" from a test process that plays its neighbours, and compares what comes back with
 * what a test expects. Start writes the parameter file, joins the run and sets up the
 * subscriptions, so it has to succeed before anything is sent. Exchange then sends a test's
 * messages and a marker, Collect polls the receivers' mailboxes until the marker has come through,
 * and Exchange puts the result in order of sending. ASoundRunTest holds the one run in static
 * members, so state in "/Sound" carries over from test to test unless Settle resets it.
 */
#include "sound/sound_run.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>
#include <thread>

#include "catalog/feature_ring.h"
#include "catalog/keyword_service_message.h"
#include "catalog/ls_service_message.h"
#include "catalog/playback_service_message.h"
#include "catalog/sound_service_message.h"
#include "catalog/ssl_service_message.h"
#include "catalog/vr_service_message.h"
#include "config/port_map.h"
#include "config/port_map_reader.h"
#include "message/framework_message.h"
#include "supervisor/joined_run.h"
#include "support/port_map_fixture.h"
#include "support/received_frame.h"

namespace sound_run {

namespace {

constexpr const char* kNode = "/T";
// Wall-clock limit for one exchange. It is reached only if the marker does not come back or the
// mailboxes never fall quiet.
constexpr int kExchangeWaitMs = 60000;
// The marker: a start control that "/Sound" passes on to "/VR" and sends nothing else for.
constexpr int kMarker = eVRSERVICE_REQUEST_INITIALIZE_MSG;

// The service and topic names here are the ones Start subscribes with, Collect reads and the send
// methods use, so they have to change together.
const char kPortMap[] = R"(<QVRP>
  <nodeTable><node name="/T" id="1"/></nodeTable>
  <serviceTable>
    <service name="/collector_T" class="CDebugCollector" node="/T" id="12" mail_size="1024" mailbox_size="16384"/>
    <service name="/Event" class="CTestProbe" id="13" mail_size="512" mailbox_size="65536"/>
    <service name="/Playback" class="CTestProbe" id="24" mail_size="512" mailbox_size="65536"/>
    <service name="/Sound" class="CSoundService" id="25" priority="20" mail_size="12288" mailbox_size="65536">
      <parameterFile file="Sound.xml"/>
    </service>
    <service name="/Keyword" class="CTestProbe" id="26" mail_size="2048" mailbox_size="65536"/>
    <service name="/VR" class="CTestProbe" id="27" mail_size="2048" mailbox_size="65536"/>
    <service name="/SSL" class="CTestProbe" id="28" mail_size="2048" mailbox_size="65536"/>
    <service name="/LS" class="CTestProbe" id="29" mail_size="12288" mailbox_size="262144"/>
  </serviceTable>
  <topicTable>
    <topic name="PlaybackState" id="24" publisher="/Playback"/>
    <topic name="Keyword" id="25" publisher="/Keyword"/>
    <topic name="SoundAck" id="26" publisher="/Sound"/>
    <topic name="VRResult" id="27" publisher="/VR"/>
    <topic name="SSLResult" id="28" publisher="/SSL"/>
  </topicTable>
</QVRP>
)";

// The mailboxes of what "/Sound" sends; "/Event" receives "SoundAck".
const char* const kReceivers[] = {"/Event", "/Keyword", "/VR", "/SSL", "/LS"};

// Set while the program's statics are initialised, so it is in the environment before a test
// starts cleanerd. setenv returns 0 on success, and Start refuses to run when this is false.
const bool g_bScaled = setenv("CLEANER_TIME_SCALE", std::to_string(TIME_SCALE).c_str(), 1) == 0;

// The id is printed in hex and the values in decimal: id 16 to "/LS" with 5 and 6 reads "/LS 0x10
// 5 6".
std::string Describe(const std::string& to, int id, const std::vector<int32_t>& ints) {
    std::ostringstream text;
    text << to << " 0x" << std::hex << id << std::dec;
    for (int32_t value : ints)
        text << ' ' << value;
    return text.str();
}

}  // namespace

// The send time is left out, as it differs between runs. Unlike Matches, this needs payloads of
// equal length.
bool Sent_t::operator==(const Sent_t& other) const {
    return strTo == other.strTo && nId == other.nId && vecInts == other.vecInts;
}

::testing::AssertionResult Matches(const std::vector<Expected_t>& expected, const std::vector<Sent_t>& sent) {
    // The counts must agree, but a payload may be longer than expected: {1000} matches {1000, 7},
    // and an empty list matches any payload. The size comparison comes before std::equal, which
    // would otherwise read past a shorter payload.
    bool bSame = expected.size() == sent.size();
    for (size_t i = 0; bSame && i < expected.size(); ++i) {
        bSame = expected[i].strTo == sent[i].strTo && expected[i].nId == sent[i].nId &&
                sent[i].vecInts.size() >= expected[i].vecInts.size() &&
                std::equal(expected[i].vecInts.begin(), expected[i].vecInts.end(), sent[i].vecInts.begin());
    }
    if (bSame)
        return ::testing::AssertionSuccess();
    std::string text = "expected:\n";
    for (const Expected_t& item : expected)
        text += "  " + Describe(item.strTo, item.nId, item.vecInts) + "\n";
    text += "sent:\n";
    for (const Sent_t& item : sent)
        text += "  " + Describe(item.strTo, item.nId, item.vecInts) + "\n";
    return ::testing::AssertionFailure() << text;
}

// The 0 is compared as well, so a code that arrives with an angle does not match.
Expected_t Code(int code) {
    return {"SoundAck", eSOUNDSERVICE_PUBLISH_VR_RESULT, {code, 0}};
}

// Going through uint16_t keeps the sign out of the upper half: -90 becomes 65446, where a direct
// conversion would stay -90 and set all the upper bits.
Expected_t CodeWithAngle(int code, short angle) {
    return {"SoundAck",
            eSOUNDSERVICE_PUBLISH_VR_RESULT,
            {code, static_cast<int32_t>(static_cast<uint16_t>(angle))}};
}

CSoundRun::CSoundRun(const std::string& caseName, const std::string& stressTest)
    : m_oCleanerd(caseName), m_strStressTest(stressTest) {
    // Done in the constructor so that the prefix is in this process's environment before Start
    // joins the run.
    setenv("CLEANER_IPC_PREFIX", m_oCleanerd.IpcPrefix().c_str(), 1);
}

CSoundRun::~CSoundRun() {
    // As a member the ring would outlive the body of the destructor; the reset releases it before
    // the port map goes.
    m_poRing.reset();
    if (m_bJoined)
        DeletePortMap();
}

bool CSoundRun::Start(std::string* error) {
    if (!g_bScaled) {
        *error = "the time scale could not be set";
        return false;
    }
    // The port map names Sound.xml as the parameter file of "/Sound", so it is written before
    // cleanerd is started.
    m_oCleanerd.WriteFile(std::string(CCleanerdRun::ParameterFolder()) + "/Sound.xml",
                          "<QVRP><parameterTable>\n  <parameter name=\"STRESSTEST\" value=\"" +
                              m_strStressTest + "\"/>\n</parameterTable></QVRP>\n");
    m_nCleanerd = JOINEDRUN_Start(m_oCleanerd, CLEANERD, kPortMap, kNode, {"/collector_T", "/Sound"}, error);
    if (m_nCleanerd <= 0)
        return false;
    // Set before the subscriptions, so that the destructor deletes the port map even if the last
    // of them fails.
    m_bJoined = true;
    // What the publishers record when "/Sound" subscribes.
    test_support::Subscribe("/Keyword", "Keyword", "/Sound");
    test_support::Subscribe("/SSL", "SSLResult", "/Sound");
    test_support::Subscribe("/VR", "VRResult", "/Sound");
    test_support::Subscribe("/Playback", "PlaybackState", "/Sound");
    // The opposite direction: "/Event" subscribes to "/Sound", which brings the publications on
    // "SoundAck" into a mailbox that Collect reads.
    if (AServiceMessage("/Event", "/Sound", 0).Subscribe("/Event", "SoundAck", 0, 0, 0) < 0) {
        *error = "the probe could not subscribe to SoundAck";
        return false;
    }
    return true;
}

bool CSoundRun::Finish(std::string* error) {
    return JOINEDRUN_Finish(m_oCleanerd, CLEANERD, m_nCleanerd, kNode,
                            std::vector<std::string>(std::begin(kReceivers), std::end(kReceivers)), error);
}

// Returns the messages in the order they were found, which is not the order of sending across
// mailboxes. When the time runs out it returns what it has without reporting an error, and the
// caller's comparison has to show the gap.
std::vector<Sent_t> CSoundRun::Collect(int timeoutMs) {
    std::vector<Sent_t> sent;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const int soundAck = CPortMap::GetInstance()->GetTopicId("SoundAck");
    bool bMarker = false;
    // Once the marker is in, everything sent before it is in its mailbox: one more round empties
    // them all.
    for (bool bLast = false; !bLast && std::chrono::steady_clock::now() < deadline;) {
        // Takes the marker's state from the earlier rounds. If the marker arrives in round 3,
        // round 4 is the first that can be the last, and it ends the loop only if it finds
        // nothing.
        bLast = bMarker;
        bool bAny = false;
        // At most one message per mailbox and round, so a full mailbox does not hold up the
        // others.
        for (const char* receiver : kReceivers) {
            const test_support::ReceivedFrame_t frame = test_support::ReceiveMessage(receiver, 0);
            if (frame.vecFrame.empty())
                continue;
            // Counts frames that are dropped below as well, because something of interest may be
            // queued behind them.
            bAny = true;
            const bool bPublication = frame.nType == eMSGTYPE_FRAME_PUBLISH && frame.nFrameParam == soundAck;
            if (frame.nType != eMSGTYPE_FRAME_USER && !bPublication)
                continue;  // the subscriptions of "/Sound"
            FrameworkMessageHeader_t stHeader;
            std::memcpy(&stHeader, frame.vecFrame.data(), sizeof(stHeader));
            Sent_t item;
            item.strTo = bPublication ? "SoundAck" : receiver;
            item.nId = frame.nId;
            // Seconds and microseconds in one number that can be sorted: 12 s and 345 us give
            // 12000345. The cast comes before the multiplication so that it is done in 64 bits.
            item.nTimeUs = static_cast<long long>(stHeader.m_nSeconds) * 1000000 + stHeader.m_nMicroSeconds;
            // Whole int32 values only, limited by both the bytes received and the stated length:
            // 10 bytes give 2 values and the rest is ignored.
            const size_t ints = std::min(frame.vecPayload.size(), static_cast<size_t>(frame.nLength)) / 4;
            item.vecInts.resize(ints);
            if (ints > 0)
                std::memcpy(item.vecInts.data(), frame.vecPayload.data(), ints * 4);
            bMarker = bMarker || (item.strTo == "/VR" && item.nId == kMarker);
            sent.push_back(item);
        }
        // A round that found something may have left more behind it.
        bLast = bLast && !bAny;
        if (!bAny)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return sent;
}

std::vector<Sent_t> CSoundRun::Exchange(const std::function<void()>& send) {
    send();
    // Sent after the test's own messages and by the same sender, so its arrival at "/VR" shows
    // that "/Sound" has worked through them.
    Control(eSOUNDSERVICE_CONTROL_VRSERVICE, kMarker);
    std::vector<Sent_t> sent = Collect(kExchangeWaitMs);
    // Restores the order of sending across the mailboxes. The sort is stable, so messages of one
    // mailbox with equal times keep the order they were received in.
    std::stable_sort(sent.begin(), sent.end(),
                     [](const Sent_t& a, const Sent_t& b) { return a.nTimeUs < b.nTimeUs; });
    // Removes every message to "/VR" with the marker's id. A test therefore cannot observe that
    // request, and sending it itself could end the collection early.
    sent.erase(std::remove_if(sent.begin(), sent.end(),
                              [](const Sent_t& item) { return item.strTo == "/VR" && item.nId == kMarker; }),
               sent.end());
    return sent;
}

void CSoundRun::SetActuationMode(int mode) {
    CSoundServiceMessage("/Event", "/Sound").SetActuationMode(mode);
}

void CSoundRun::Control(int id, int value) {
    CSoundServiceMessage message("/Event", "/Sound");
    // The value is passed on only by the four control requests. The microphone check has none, and
    // any id not listed is sent as the test request.
    switch (id) {
        case eSOUNDSERVICE_REQUEST_JIG_CHECK_MIC:
            message.RequestJigCheckMic();
            break;
        case eSOUNDSERVICE_CONTROL_KEYWORDSERVICE:
            message.RequestControlKeyword(value);
            break;
        case eSOUNDSERVICE_CONTROL_VRSERVICE:
            message.RequestControlVR(value);
            break;
        case eSOUNDSERVICE_CONTROL_SSLSERVICE:
            message.RequestControlSSL(value);
            break;
        case eSOUNDSERVICE_CONTROL_RECORDSERVICE:
            message.RequestControlRecord(value);
            break;
        default:
            message.RequestTest();
            break;
    }
}

void CSoundRun::Keyword(int featureStart, int featureEnd, int pcmStart, int pcmEnd, int index) {
    // Sender and receiver are both the publisher's own name: a publication reaches "/Sound"
    // through the subscription Start recorded. The other publishing methods below work the same
    // way.
    CKeywordServiceMessage("/Keyword", "/Keyword")
        .KeywordPublishResult(featureStart, featureEnd, pcmStart, pcmEnd, index);
}

void CSoundRun::Clap(int position) {
    CKeywordServiceMessage("/Keyword", "/Keyword").ClapPublishResult(position);
}

void CSoundRun::MicStatus(int* energy, int* power) {
    CKeywordServiceMessage("/Keyword", "/Keyword").PublishMICStatus(energy, power);
}

void CSoundRun::Recognised(int index, const char* text, unsigned confidence) {
    CVRServiceMessage("/VR", "/VR").VRPublishResult(index, text, confidence);
}

void CSoundRun::Localised(short azimuth, short valid) {
    CSSLServiceMessage("/SSL", "/SSL").SSLPublishResult(0, azimuth, valid);
}

void CSoundRun::PlayBegin() {
    CPlaybackServiceMessage("/Playback", "/Playback").PlaybackPublishPlayBegin(0);
}

void CSoundRun::PlayDone() {
    CPlaybackServiceMessage("/Playback", "/Playback").PlaybackPublishPlayDone(0);
}

bool CSoundRun::CreateFeatureRing(unsigned index) {
    // The shared memory is created once and kept, so a further call only moves the write index.
    // After a failed creation the pointer is cleared and the next call tries again.
    if (m_poRing == nullptr) {
        m_poRing = std::make_unique<OSAC::CSharedMemory>();
        if (m_poRing->Create(FEATURE_RING_NAME, static_cast<int>(sizeof(FEATURE_RING_T))) != 0) {
            m_poRing.reset();
            return false;
        }
    }
    auto* pstRing = static_cast<FEATURE_RING_T*>(m_poRing->GetAddress());
    if (pstRing == nullptr)
        return false;
    // Stored atomically because "/Sound" may be reading the index from its own process at the same
    // moment.
    __atomic_store_n(&pstRing->nWriteIndex, index, __ATOMIC_RELEASE);
    return true;
}

void CSoundRun::DestroyFeatureRing() {
    m_poRing.reset();
}

CSoundRun* ASoundRunTest::s_poRun = nullptr;
std::string ASoundRunTest::s_strStartError;

void ASoundRunTest::StartRun(const std::string& caseName, const std::string& stressTest) {
    // A derived suite inherits the set-up of its base, so this is called once per suite and only
    // the first call may start a run.
    if (s_poRun != nullptr)
        return;
    s_poRun = new CSoundRun(caseName, stressTest);
    // The error text is the only sign of a failed start that SetUp and EndRun look at, so it must
    // not stay empty. The run object is kept, which stops later suites from trying again.
    if (!s_poRun->Start(&s_strStartError) && s_strStartError.empty())
        s_strStartError = "the run did not start";
}

void ASoundRunTest::EndRun() {
    // Only a run that started is finished and checked; one that failed is just deleted.
    if (s_poRun != nullptr && s_strStartError.empty()) {
        std::string error;
        EXPECT_TRUE(s_poRun->Finish(&error)) << error;
    }
    delete s_poRun;
    s_poRun = nullptr;
}

void ASoundRunTest::SetUp() {
    ASSERT_TRUE(s_strStartError.empty()) << s_strStartError;
}

void ASoundRunTest::TearDown() {
    // The ring is shared by all tests of the run, and one left behind would change how "/Sound"
    // treats the next test's keyword.
    if (s_poRun != nullptr)
        s_poRun->DestroyFeatureRing();
}

void ASoundRunTest::Settle() {
    // The order matters: mode changes and playback notices are kept quiet while "/VR" has an
    // utterance, so a result ends that first. What "/Sound" answers is dropped.
    s_poRun->Exchange([] {
        s_poRun->Recognised(10, "", 0);
        s_poRun->PlayDone();
        s_poRun->SetActuationMode(eACTUATIONMODE_HOME_STOP);
    });
}

std::vector<Sent_t> ASoundRunTest::HandOver(int pcmStart) {
    // The front end is one frame past the keyword's features.
    EXPECT_TRUE(s_poRun->CreateFeatureRing(2039));
    // The audio span is always 16000 long: a start of 478000 gives an end of 494000.
    return s_poRun->Exchange([pcmStart] { s_poRun->Keyword(1000, 2000, pcmStart, pcmStart + 16000, 0); });
}

::testing::AssertionResult ASoundRunTest::Recognition(int pcmStart, int index, const char* text,
                                                      unsigned confidence,
                                                      const std::vector<Expected_t>& answer) {
    const std::vector<Sent_t> handOver = HandOver(pcmStart);
    // A complete hand-over is two requests to "/VR", two to "/Keyword", the listening code and the
    // record start to "/LS". With anything else the result would meet no utterance and the
    // comparison below would mislead.
    if (handOver.size() != 6)
        return ::testing::AssertionFailure()
               << "the keyword was not handed over: " << handOver.size() << " sent";
    std::vector<Expected_t> expected = {{"/LS", eLSSERVICE_RECORD_END_ON_STOP, {index}}};
    expected.insert(expected.end(), answer.begin(), answer.end());
    return Matches(expected, s_poRun->Exchange([&] { s_poRun->Recognised(index, text, confidence); }));
}

}  // namespace sound_run
