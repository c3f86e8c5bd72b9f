// "/Playback" under cleanerd with the simulated loudspeaker: what reaches the tape and the
// speaker's journal, and what is published on "PlaybackState", for the requests the other
// services send (sound files of priority 0 and 1, mute, text files), for texts spoken by the
// engine over the build's data set and for requests no sender should make. The run starts over
// the named objects a killed run left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Playback/tts_engine.h"
#include "hangul_charset.h"
#include "osac/mutex.h"
#include "osac/semaphore.h"
#include "playback/playback_run.h"
#include "support/poll_for.h"

namespace {

using namespace playback_run;

constexpr int kBegin = ePLAYBACKSERVICE_PUBLISH_PLAYBEGIN;
constexpr int kDone = ePLAYBACKSERVICE_PUBLISH_PLAYDONE;

// The search goes on one character behind each hit, so overlapping hits count too.
size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// What a run killed in the middle of a sound leaves: the semaphore with counts nobody took, the
// mutex held by a thread that is gone, the handler's stop semaphore posted. The objects stay
// open here for the life of the program, as a dead process's would stay in /dev/shm.
void LeaveKilledRunObjects() {
    static OSAC::CSemaphore s_oSemaphore;
    static OSAC::CSemaphore s_oStop;
    static OSAC::CMutex s_oMutex;
    // The counts are above zero on purpose: a service that went on with the old semaphore would
    // not come back to the 0 that TearDown waits for.
    s_oSemaphore.Create("/PlayerSemaphore", 3);
    s_oStop.Create("/PlaybackHandleStop", 2);
    if (s_oMutex.Create("/PlayListMutex", 0) == 0)
        s_oMutex.Lock();
}

// The pieces this process's engine makes of `text` (UTF-8) over the same data set: what the
// service must play, piece by piece.
std::vector<std::vector<int16_t>> Pieces(const std::string& text) {
    // The engine is set up once for the whole program. If that fails, no pieces come back, and the
    // callers' checks on the number of pieces stop the test. Callers pass text already converted
    // by Korean, the same bytes they send to the service.
    static const bool bSetUp = TTS_Engine_Initialize((std::string(TTS_DATA_SET_DIR) + "/").c_str()) == 1;
    std::vector<std::vector<int16_t>> pieces;
    for (size_t nPos = 0; bSetUp && nPos < text.size();) {
        const int16_t* pnSamples = nullptr;
        int nSamples = 0;
        // The engine speaks one piece and returns how many bytes of text it used; the next call
        // starts behind them. Stopping at zero keeps the loop from running forever on text it
        // cannot advance over.
        const int nConsumed = TTS_Engine_Speak(text.c_str() + nPos, &pnSamples, &nSamples);
        if (nConsumed <= 0 || nSamples <= 0)
            break;
        pieces.emplace_back(pnSamples, pnSamples + nSamples);
        nPos += static_cast<size_t>(nConsumed);
    }
    return pieces;
}

// A failed conversion gives an empty text, which makes no pieces and so fails the tests' first
// checks.
std::string Korean(const std::string& utf8) {
    std::string text;
    return OSAC::ConvertText("CP949", "UTF-8", utf8, &text) ? text : std::string();
}

// Three sentences, each a piece of its own.
const std::string kSpokenText = "청소를 시작하겠습니다. 충전기로 돌아가는 중입니다. 먼지통을 비워 주세요.";
// One long phrase without a stop: a first piece long enough to be cut in the middle.
const std::string kLongText =
    "거실과 주방과 작은방과 안방을 차례대로 모두 깨끗하게 청소하고 나서 충전기로 돌아가겠습니다";
// Two sentences, so that a test can see the replacing text go on past its first piece.
const std::string kOtherText = "다른 말을 합니다. 처음부터 다시 말합니다.";

// All tests share one run, started over the leftovers of LeaveKilledRunObjects and with the
// build's data set. They must leave no publication unread, because the next test's Await would
// receive it.
class PlaybackRun : public APlaybackRunTest {
protected:
    static void SetUpTestSuite() { StartRun("playback", TTS_DATA_SET_DIR, LeaveKilledRunObjects); }
    static void TearDownTestSuite() { EndRun(); }
};

TEST_F(PlaybackRun, ASoundFilePlaysEverySampleBetweenOneBeginAndOneDoneWithTheSpeakerOnAroundIt) {
    // 1000 samples do not fill their eighth period, so the tape gets 1024 and the speaker goes off
    // 1024 samples after it went on.
    const std::vector<int16_t> sound = Sound(1, 1000);
    ASSERT_EQ(0, Play(Put("one", sound), 1));
    const std::vector<Publication_t> publications = Run().Await(2);
    EXPECT_EQ(Pairs(1), Ids(publications));
    for (const Publication_t& publication : publications)
        EXPECT_EQ(0, publication.nValue);
    EXPECT_EQ(Padded(sound), NewTape());
    // On before the sound's first sample, off after its last (padded) period.
    const std::vector<std::pair<bool, long long>> expected = {
        {true, static_cast<long long>(m_nTape)},
        {false, static_cast<long long>(m_nTape + Padded(sound).size())}};
    EXPECT_EQ(expected, SpeakerSettings(Run(), m_nJournal));
}

TEST_F(PlaybackRun, OnlyTheFirst960000BytesOfALongerFilePlay) {
    // 960000 bytes are 480000 samples of two bytes; the file holds 1000 more. 480000 is exactly
    // 3750 periods, so the expected tape needs no padding.
    const std::vector<int16_t> sound = Sound(2, 480000 + 1000);
    ASSERT_EQ(0, Play(Put("long", sound), 1));
    EXPECT_EQ(Pairs(1), Ids(Run().Await(2)));
    EXPECT_EQ(std::vector<int16_t>(sound.begin(), sound.begin() + 480000), NewTape());
}

TEST_F(PlaybackRun, QueuedRequestsPlayOneAfterTheOtherEachFramedByItsOwnBeginAndDone) {
    const std::vector<int16_t> first = Sound(3, 3000);
    const std::vector<int16_t> second = Sound(4, 700);
    ASSERT_EQ(0, Play(Put("first", first), 1));
    ASSERT_EQ(0, Play(Put("second", second), 1));
    // Both requests are sent before anything is awaited. The order of the ids shows that the
    // second begin comes only after the first done, and the joined tape shows that the sounds do
    // not mix.
    EXPECT_EQ(Pairs(2), Ids(Run().Await(4)));
    EXPECT_EQ(Joined({first, second}), NewTape());
}

TEST_F(PlaybackRun, APriorityZeroRequestCutsThePlayingSoundOffEmptiesTheListAndPlaysAtOnce) {
    const std::vector<int16_t> playing = Sound(5, 5 * 16000);
    const std::vector<int16_t> waiting = Sound(6, 1000);
    const std::vector<int16_t> urgent = Sound(7, 1000);
    const std::vector<int16_t> after = Sound(8, 500);
    ASSERT_EQ(0, Play(Put("playing", playing), 1));
    ASSERT_EQ(0, Play(Put("waiting", waiting), 1));
    // Only once the begin has come is the sound known to be playing. An urgent request sent
    // earlier might find it still waiting in the list, and then there would be no sound to cut
    // off.
    ASSERT_EQ(std::vector<int>{kBegin}, Ids(Run().Await(1)));
    ASSERT_EQ(0, Play(Put("urgent", urgent), 0));
    // The cut-off sound's done, then the urgent one; the waiting one never plays.
    EXPECT_EQ((std::vector<int>{kDone, kBegin, kDone}), Ids(Run().Await(3)));
    // Shows that the list works again after it was emptied, and gives the tape a known end.
    ASSERT_EQ(0, Play(Put("after", after), 1));
    EXPECT_EQ(Pairs(1), Ids(Run().Await(2)));

    const std::vector<int16_t> tape = NewTape();
    const std::vector<int16_t> tail = Joined({urgent, after});
    ASSERT_GT(tape.size(), tail.size());
    // Where the cut falls depends on timing, so it is worked out from the end: the urgent and the
    // later sound take 1024 + 512 = 1536 samples, and whatever stands before them must be the
    // beginning of the cut-off sound. Had the waiting sound played, it would stand in that part
    // and the comparison would fail.
    const size_t nCut = tape.size() - tail.size();
    EXPECT_LT(nCut, playing.size());
    // The sound is cut between two periods, never inside one.
    EXPECT_EQ(0u, nCut % 128);
    EXPECT_TRUE(std::equal(tape.begin(), tape.begin() + nCut, playing.begin()));
    EXPECT_EQ(tail, std::vector<int16_t>(tape.begin() + nCut, tape.end()));
}

TEST_F(PlaybackRun, MuteDropsRequestsWhileSetButASoundPlayingThenPlaysToItsEnd) {
    const std::vector<int16_t> playing = Sound(9, 2 * 16000);
    const std::vector<int16_t> dropped = Sound(10, 800);
    const std::vector<int16_t> accepted = Sound(11, 900);
    // Two seconds of sound, so that the mute arrives while it still plays.
    ASSERT_EQ(0, Play(Put("before-mute", playing), 1));
    ASSERT_EQ(std::vector<int>{kBegin}, Ids(Run().Await(1)));
    ASSERT_LE(0, Run().Playback().PlaybackSendSetMute(1, 0));
    // The done is awaited before the next requests go out, so the playing sound has ended by
    // itself and the priority 0 request below has nothing to cut off.
    EXPECT_EQ(std::vector<int>{kDone}, Ids(Run().Await(1)));
    ASSERT_EQ(0, Play(Put("dropped", dropped), 1));
    // Priority 0 gets no exception from mute. A dropped request publishes nothing, so the proof is
    // that the next pair and the tape belong to the accepted sound alone.
    ASSERT_EQ(0, Play(Put("dropped", dropped), 0));
    ASSERT_LE(0, Run().Playback().PlaybackSendSetMute(0, 0));
    ASSERT_EQ(0, Play(Put("accepted", accepted), 1));
    EXPECT_EQ(Pairs(1), Ids(Run().Await(2)));
    EXPECT_EQ(Joined({playing, accepted}), NewTape());
}

TEST_F(PlaybackRun, ASeventeenthWaitingRequestIsLost) {
    // This sound keeps the player busy while the list fills. Its begin is awaited first, so it has
    // left the waiting requests and does not count among the sixteen.
    const std::vector<int16_t> playing = Sound(12, 3 * 16000);
    ASSERT_EQ(0, Play(Put("holding", playing), 1));
    ASSERT_EQ(std::vector<int>{kBegin}, Ids(Run().Await(1)));
    std::vector<std::vector<int16_t>> expected = {playing};
    for (int i = 0; i < 16; ++i) {
        // One full period each and a seed of its own, so a lost or swapped request shows on the
        // tape.
        expected.push_back(Sound(13 + i, 128));
        ASSERT_EQ(0, Play(Put("queued" + std::to_string(i), expected.back()), 1));
    }
    ASSERT_EQ(0, Play(Put("seventeenth", Sound(29, 256)), 1));
    // The done of the holding sound, whose begin was read above, and sixteen pairs: 33 ids.
    std::vector<int> ids = {kDone};
    const std::vector<int> pairs = Pairs(16);
    ids.insert(ids.end(), pairs.begin(), pairs.end());
    EXPECT_EQ(ids, Ids(Run().Await(ids.size())));
    // The marker is sent once the list has run empty. If the seventeenth request were merely late,
    // its samples would stand before the marker's on the tape.
    const std::vector<int16_t> marker = Sound(30, 300);
    ASSERT_EQ(0, Play(Put("marker", marker), 1));
    EXPECT_EQ(Pairs(1), Ids(Run().Await(2)));
    expected.push_back(marker);
    EXPECT_EQ(Joined(expected), NewTape());
}

TEST_F(PlaybackRun, ATextFileRequestIsOnlyLoggedAndTheRequestBehindItPlays) {
    const std::vector<int16_t> sound = Sound(31, 600);
    // The path with its terminator takes 15 bytes of the 150 sent. The request publishes nothing,
    // so the single pair awaited below is that of the sound behind it.
    ASSERT_EQ(0, Run().SendRaw(ePLAYBACKSERVICE_REQUEST_PLAY_TEXTFILE, 1, std::string("/usr/notes.txt\0", 15),
                               150));
    ASSERT_EQ(0, Play(Put("behind-text-file", sound), 1));
    EXPECT_EQ(Pairs(1), Ids(Run().Await(2)));
    EXPECT_EQ(Padded(sound), NewTape());
}

TEST_F(PlaybackRun, BadRequestsAreRefusedWithAMessageAndTheNextRequestPlays) {
    // Opening a pipe that nobody writes to blocks a plain reader, so a service that opened the
    // path without looking at its type would hang here.
    ASSERT_EQ(0, mkfifo(Run().HostPath("/usr/snd/pipe.snd").c_str(), 0600));
    // Fills the 150-byte field to its last byte and leaves no room for a terminator.
    const std::string unterminated(150, 'a');
    struct Case {
        const char* pcName;
        int nId;
        std::string strPayload;
        int nLength;
        const char* pcMessage;  // what the service says
    };
    // Raw requests, because the message class refuses the overlong ones itself, as the end of this
    // test shows. In the 152-byte case the string holds 151 bytes, since appending a literal stops
    // at its terminator; the last byte comes from SendRaw's cleared buffer, so a terminator does
    // follow, but outside the field.
    const Case cases[] = {
        {"a path that does not exist", ePLAYBACKSERVICE_REQUEST_PLAY_SOUNDFILE,
         std::string("/usr/snd/none.snd\0", 18), 150, "\"/usr/snd/none.snd\" is no regular file"},
        {"a folder", ePLAYBACKSERVICE_REQUEST_PLAY_SOUNDFILE, std::string("/usr/snd\0", 9), 150,
         "\"/usr/snd\" is no regular file"},
        {"a pipe, which would block the reader", ePLAYBACKSERVICE_REQUEST_PLAY_SOUNDFILE,
         std::string("/usr/snd/pipe.snd\0", 18), 150, "\"/usr/snd/pipe.snd\" is no regular file"},
        {"a path not terminated in its field", ePLAYBACKSERVICE_REQUEST_PLAY_SOUNDFILE, unterminated + "x\0",
         152, "not terminated inside its 150-byte field"},
        {"a text not terminated in its field", ePLAYBACKSERVICE_REQUEST_PLAY_STRING, unterminated, 150,
         "not terminated inside its 150-byte field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcName);
        // Taken anew for each case, because the fixture's marks are those of the whole test and
        // would include the sounds of earlier cases.
        const size_t nTape = Tape(Run()).size();
        const size_t nJournal = Journal(Run()).size();
        // Two cases share one message and the output only grows, so the check below asks for one
        // more than before, not merely for its presence.
        const size_t nSaid = Count(Run().Output(), c.pcMessage);
        ASSERT_EQ(0, Run().SendRaw(c.nId, 1, c.strPayload, c.nLength));
        const std::vector<int16_t> next = Sound(32, 400);
        // The good request follows without a pause. A refused one must neither publish nor leave
        // anything on the tape, so this sound's pair and samples are all that may appear.
        ASSERT_EQ(0, Play(Put("next", next), 1));
        EXPECT_EQ(Pairs(1), Ids(Run().Await(2)));
        EXPECT_TRUE(AwaitSpeakerOff(Run(), nJournal));
        const std::vector<int16_t> tape = Tape(Run());
        EXPECT_EQ(Padded(next),
                  std::vector<int16_t>(tape.begin() + std::min(nTape, tape.size()), tape.end()));
        // Polled, since the service's output may reach the test later than the sound.
        EXPECT_TRUE(test_support::PollFor([&] { return Count(Run().Output(), c.pcMessage) > nSaid; }, 10000))
            << Run().Output();
    }
    // The senders refuse such requests before they go.
    EXPECT_EQ(-1, Run().Playback().PlaybackSendSoundFilePlay(unterminated.c_str(), 1));
    EXPECT_EQ(-1, Run().Playback().PlaybackSendStringPlay(unterminated.c_str(), 1));
}

TEST_F(PlaybackRun, ATextIsSpokenPieceByPieceEachPieceFramedByItsOwnBeginAndDone) {
    const std::string text = Korean(kSpokenText);
    const std::vector<std::vector<int16_t>> pieces = Pieces(text);
    // With a single piece the test could not tell a frame round each piece from one round the
    // whole text.
    ASSERT_GE(pieces.size(), 2u);
    ASSERT_EQ(0, Run().Playback().PlaybackSendStringPlay(text.c_str(), 1));
    EXPECT_EQ(Pairs(static_cast<int>(pieces.size())), Ids(Run().Await(2 * pieces.size())));
    EXPECT_EQ(Joined(pieces), NewTape());
}

TEST_F(PlaybackRun, APriorityZeroTextReplacesTheTextBeingSpokenAndIsSpokenFromItsBeginning) {
    const std::string first = Korean(kLongText);
    const std::string second = Korean(kOtherText);
    const std::vector<std::vector<int16_t>> firstPieces = Pieces(first);
    const std::vector<std::vector<int16_t>> secondPieces = Pieces(second);
    ASSERT_FALSE(firstPieces.empty());
    ASSERT_GE(secondPieces.size(), 2u);
    ASSERT_EQ(0, Run().Playback().PlaybackSendStringPlay(first.c_str(), 1));
    // The second text must meet the first one in the middle of its speech, so the test waits for
    // the begin before sending it.
    ASSERT_EQ(std::vector<int>{kBegin}, Ids(Run().Await(1)));
    ASSERT_EQ(0, Run().Playback().PlaybackSendStringPlay(second.c_str(), 0));
    // One done for the cut-off piece, then a pair for each piece of the second text. A first text
    // that went on, or a second one that started late, would change the number of ids.
    std::vector<int> ids = {kDone};
    const std::vector<int> pairs = Pairs(static_cast<int>(secondPieces.size()));
    ids.insert(ids.end(), pairs.begin(), pairs.end());
    EXPECT_EQ(ids, Ids(Run().Await(ids.size())));
    const std::vector<int16_t> tape = NewTape();
    const std::vector<int16_t> tail = Joined(secondPieces);
    ASSERT_GT(tape.size(), tail.size());
    // As with the cut-off sound file, the second text's samples are taken from the end of the tape
    // and the rest must be a beginning of the first text's first piece, shorter than the whole.
    const size_t nCut = tape.size() - tail.size();
    EXPECT_LT(nCut, firstPieces[0].size());
    EXPECT_TRUE(std::equal(tape.begin(), tape.begin() + nCut, firstPieces[0].begin()));
    EXPECT_EQ(tail, std::vector<int16_t>(tape.begin() + nCut, tape.end()));
}

TEST_F(PlaybackRun, ARequestQueuedWhileAPriorityZeroTextIsSpokenWaitsForTheTextsEnd) {
    const std::string text = Korean(kSpokenText);
    const std::vector<std::vector<int16_t>> pieces = Pieces(text);
    ASSERT_GE(pieces.size(), 2u);
    const std::vector<int16_t> sound = Sound(33, 500);
    ASSERT_EQ(0, Run().Playback().PlaybackSendStringPlay(text.c_str(), 0));
    // The text is being spoken when the sound is queued, so the sound has the chance to slip in
    // between two pieces, which must not happen.
    ASSERT_EQ(std::vector<int>{kBegin}, Ids(Run().Await(1)));
    ASSERT_EQ(0, Play(Put("after-text", sound), 1));
    // One pair for each piece and one for the sound, less the begin already read: with three
    // pieces, 7 ids of 8.
    const std::vector<int> all = Pairs(static_cast<int>(pieces.size()) + 1);
    EXPECT_EQ(std::vector<int>(all.begin() + 1, all.end()), Ids(Run().Await(all.size() - 1)));
    std::vector<std::vector<int16_t>> expected = pieces;
    expected.push_back(sound);
    EXPECT_EQ(Joined(expected), NewTape());
}

// Last: the run ends here.
TEST_F(PlaybackRun, NothingOfTheServiceIsLeftOnceItStops) {
    std::string error;
    // From here on the service is gone, but the run object remains until the suite ends, so its
    // Cleanerd() can still be asked.
    ASSERT_TRUE(FinishRun(&error)) << error;
    // Looked for as a part of each object's name, so that a prefix does not hide it. This program
    // still holds the objects of LeaveKilledRunObjects open, yet their names must have gone as
    // well.
    for (const std::string& object : Run().Cleanerd().NamedObjects()) {
        for (const char* pcName : {"PlayerSemaphore", "PlayListMutex", "PlaybackHandleStop"})
            EXPECT_EQ(std::string::npos, object.find(pcName)) << object;
    }
}

}  // namespace
