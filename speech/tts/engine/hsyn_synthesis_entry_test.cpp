// The entry points over the build's data set: set-up and its failures, speed, pieces of text
// spoken into the output buffer, and stop and set-up again in one process.
#include "hsyn_synthesis_entry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hsyn_pitch_testdata.h"
#include "hsyn_synthesis_engine.h"
#include "hsyn_synthesis_entry_setup.h"
#include "hsyn_synthesis_entry_testdata.h"
#include "testing/temp_folder.h"

namespace {

int SetPath(const std::string& path) {
    std::vector<char> p(path.begin(), path.end());
    p.push_back(0);
    return Dustrell_TTS_SETPATH(p.data());
}

// The engine set up on the build's data set for one test, stopped after it.
class CEngine {
public:
    explicit CEngine(const std::string& path = kTtsDataSet) : m_nSetUp(SetPath(path)) {}
    ~CEngine() { Dustrell_TTS_STOP(); }
    int SetUp() const { return m_nSetUp; }

private:
    int m_nSetUp;
};

struct Spoken {
    std::vector<int16_t> samples;
    std::vector<int> pieces;  // bytes of each piece
};

// The whole text through PLAY, piece after piece.
Spoken Speak(const std::string& cp949) {
    Spoken s;
    std::vector<char> text(cp949.begin(), cp949.end());
    text.push_back(0);
    for (size_t at = 0; at < cp949.size();) {
        const int used = Dustrell_TTS_PLAY(text.data() + at);
        if (used <= 0)
            break;
        s.pieces.push_back(used);
        const int16_t* from = tts_play_buffer + TTS_WAV_HEADER_WORDS;
        s.samples.insert(s.samples.end(), from, from + TOTAL_PLAY_LEN);
        at += static_cast<size_t>(used);
    }
    return s;
}

double Seconds(const Spoken& s) {
    return static_cast<double>(s.samples.size()) / TTS_SAMPLE_RATE;
}

double Rms(const std::vector<int16_t>& x) {
    double sum = 0;
    for (int16_t v : x)
        sum += static_cast<double>(v) * v;
    return x.empty() ? 0 : std::sqrt(sum / x.size());
}

// A folder of links to the data set's files but `left_out`, its path `length` characters long
// with the closing '/' (padded with folders of 'd').
class CLinkedDataSet {
public:
    CLinkedDataSet(const std::string& leftOut, size_t length = 0) : m_folder("tts_entry_test") {
        std::string dir = m_folder.Path();
        while (length > 0 && dir.size() + 1 < length) {
            const size_t room = length - dir.size() - 2;  // a '/' before and after the name
            dir += "/" + std::string(room > 40 ? 40 : room, 'd');
            std::filesystem::create_directory(dir);
        }
        m_path = dir + "/";
        std::vector<std::string> names(kTtsDataFiles, kTtsDataFiles + TTS_DATA_FILES);
        names.push_back("emos.am");
        for (const std::string& name : names)
            if (name != leftOut)
                std::filesystem::create_symlink(kTtsDataSet + name, m_path + name);
    }
    const std::string& Path() const { return m_path; }

private:
    test_support::CTempFolder m_folder;
    std::string m_path;
};

}  // namespace

TEST(TtsEntry, SetUpTakesAPathOfAtMost250Characters) {
    const CLinkedDataSet exact("", 250), over("", 251);
    ASSERT_EQ(exact.Path().size(), 250u);
    ASSERT_EQ(over.Path().size(), 251u);
    {
        const CEngine engine(exact.Path());
        EXPECT_EQ(engine.SetUp(), 1) << TtsSetUpError();
    }
    const CEngine engine(over.Path());
    EXPECT_EQ(engine.SetUp(), -3);
    EXPECT_EQ(tts_play_buffer, nullptr);
    char text[] = "abc";
    EXPECT_EQ(Dustrell_TTS_PLAY(text), -1);
}

TEST(TtsEntry, AnyOfTheTwelveFilesMissingFailsSetUpAndPlay) {
    for (const char* name : kTtsDataFiles) {
        const CLinkedDataSet data(name);
        const CEngine engine(data.Path());
        EXPECT_EQ(engine.SetUp(), -1) << name;
        EXPECT_NE(std::string(TtsSetUpError()).find(name), std::string::npos) << TtsSetUpError();
        std::string text = Cp949("안녕하세요.");
        EXPECT_EQ(Dustrell_TTS_PLAY(&text[0]), -1) << name;
        EXPECT_EQ(TOTAL_PLAY_LEN, 0);
    }
    // The effects' file is not looked for at set-up.
    const CLinkedDataSet data("emos.am");
    const CEngine engine(data.Path());
    EXPECT_EQ(engine.SetUp(), 1) << TtsSetUpError();
}

TEST(TtsEntry, ASecondSetUpIsRefusedUntilStop) {
    {
        const CEngine engine;
        ASSERT_EQ(engine.SetUp(), 1) << TtsSetUpError();
        EXPECT_EQ(SetPath(kTtsDataSet), -2);
        std::string text = Cp949("안녕하세요.");
        EXPECT_EQ(Dustrell_TTS_PLAY(&text[0]), -1) << "a refused set-up leaves the engine not set up";
    }
    const CEngine engine;
    EXPECT_EQ(engine.SetUp(), 1) << TtsSetUpError();
}

TEST(TtsEntry, SpeedSteps) {
    const struct {
        int speed, result, step;
    } cases[] = {{1, 1, -2}, {0, 0, -2}, {2, 2, -3}, {3, 3, -4}, {4, -1, -4}, {-1, -1, -4}, {0, 0, -4}};
    for (const auto& c : cases) {
        EXPECT_EQ(Dustrell_TTS_SETSPEED(c.speed), c.result) << c.speed;
        EXPECT_EQ(PLAY_SPEED, c.step) << c.speed;
    }
    SET_TTS_SPEED(0);
}

TEST(TtsEntry, TextsWithoutAPieceOrASound) {
    const CEngine engine;
    ASSERT_EQ(engine.SetUp(), 1) << TtsSetUpError();
    char empty[] = "";
    EXPECT_EQ(Dustrell_TTS_PLAY(empty), 0);
    EXPECT_EQ(Dustrell_TTS_PLAY(nullptr), 0);
    char symbols[] = "~~~";
    EXPECT_EQ(Dustrell_TTS_PLAY(symbols), 3);
}

// A Korean sentence: plausible length per syllable and level, with its header.
TEST(TtsEntry, AKoreanSentenceIsSpokenAtAPlausibleLengthAndLevel) {
    const CEngine engine;
    ASSERT_EQ(engine.SetUp(), 1) << TtsSetUpError();
    const struct {
        const char* text;
        int syllables;
    } cases[] = {
        {"청소를 시작합니다.", 7},
        {"먼지통을 비워 주세요.", 9},
        {"충전대로 돌아갑니다.", 8},
    };
    int classified = 0;
    for (const auto& c : cases) {
        std::string text = Cp949(c.text);
        ASSERT_EQ(Dustrell_TTS_PLAY(&text[0]), static_cast<int>(text.size())) << c.text;
        // The class lists loaded at set-up classify the sentence (3 and 50 are the class of none).
        classified += mTextType != 3 || mTextProb != 50;
        const std::vector<int16_t> samples(tts_play_buffer + TTS_WAV_HEADER_WORDS,
                                           tts_play_buffer + TTS_WAV_HEADER_WORDS + TOTAL_PLAY_LEN);
        const double perSyllable = static_cast<double>(samples.size()) / TTS_SAMPLE_RATE / c.syllables;
        EXPECT_GE(perSyllable, 0.08) << c.text;
        EXPECT_LE(perSyllable, 0.4) << c.text;
        EXPECT_GT(Rms(samples), 500) << c.text;
        EXPECT_LT(Rms(samples), 12000) << c.text;
        const uint8_t* header = reinterpret_cast<const uint8_t*>(tts_play_buffer);
        EXPECT_EQ(std::memcmp(header, "RIFF", 4), 0);
        uint32_t dataBytes = 0;
        std::memcpy(&dataBytes, header + 40, 4);
        EXPECT_EQ(dataBytes, 2u * TOTAL_PLAY_LEN);
    }
    EXPECT_GT(classified, 0);
}

TEST(TtsEntry, FasterSpeedsAreShorterAtTheSamePitch) {
    const std::string text = Cp949("오늘은 거실과 안방을 청소하고 충전대로 돌아갑니다.");
    std::vector<Spoken> spoken;
    for (int speed : {0, 3}) {
        const CEngine engine;
        ASSERT_EQ(engine.SetUp(), 1) << TtsSetUpError();
        SET_TTS_SPEED(0);
        Dustrell_TTS_SETSPEED(speed);
        spoken.push_back(Speak(text));
    }
    SET_TTS_SPEED(0);
    EXPECT_LT(Seconds(spoken[1]), 0.85 * Seconds(spoken[0]));
    const double normal = MedianPeriod(spoken[0].samples, 300), fast = MedianPeriod(spoken[1].samples, 300);
    ASSERT_GT(normal, 0);
    EXPECT_NEAR(fast / normal, 1.0, 0.1) << normal << " " << fast;
}

TEST(TtsEntry, ARunOf150DigitsIsSpokenToItsEnd) {
    const CEngine engine;
    ASSERT_EQ(engine.SetUp(), 1) << TtsSetUpError();
    std::string digits;
    for (int k = 0; k < 150; ++k)
        digits += static_cast<char>('0' + (k * 7 + 3) % 10);
    const Spoken s = Speak(digits);
    int bytes = 0;
    for (int n : s.pieces)
        bytes += n;
    EXPECT_EQ(bytes, 150);
    EXPECT_GE(Seconds(s), 9.0);
}

// Nothing of one piece carries into the next but the unit decoder's excitation history, which it
// keeps from unit to unit by design (the first frames of a piece's first unit follow what was
// decoded before it by a few steps): the same piece spoken fresh, after other pieces and after a
// stop and a new set-up (a service restarted in its process speaks again) has the same length and
// the same sound.
TEST(TtsEntry, APieceSoundsTheSameFreshAfterOthersAndAfterARestart) {
    const std::string piece = Cp949("걸레를 끼워 주세요.");
    const std::string others[] = {
        Cp949("3시 25분에 예약 청소를 시작합니다."), Cp949("바퀴에 이물질이 끼었습니다! 확인해 주세요?"),
        Cp949("부산은 비가 올 때 눈이 내리겠습니다."), Cp949("먼지통이 가득 찼어요, 비워 주세요.")};
    auto expectSame = [](const std::vector<int16_t>& fresh, const std::vector<int16_t>& again,
                         const char* when) {
        ASSERT_EQ(again.size(), fresh.size()) << when;
        std::vector<int16_t> difference(fresh.size());
        for (size_t k = 0; k < fresh.size(); ++k)
            difference[k] = static_cast<int16_t>(again[k] - fresh[k]);
        EXPECT_LT(Rms(difference), 0.02 * Rms(fresh)) << when;
    };
    std::vector<int16_t> fresh;
    {
        const CEngine engine;
        ASSERT_EQ(engine.SetUp(), 1) << TtsSetUpError();
        fresh = Speak(piece).samples;
        ASSERT_FALSE(fresh.empty());
        for (const std::string& other : others) {
            Speak(other);
            expectSame(fresh, Speak(piece).samples, "after another piece");
        }
    }
    const CEngine engine;
    ASSERT_EQ(engine.SetUp(), 1) << TtsSetUpError();
    expectSame(fresh, Speak(piece).samples, "after a stop and a new set-up");
}
