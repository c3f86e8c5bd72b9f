// The canned-message entry over the build's data set: the texts its templates build, their
// bound, the quiet modes and the prepared units.
#include "hsyn_synthesis_entry_modes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hsyn_synthesis_engine.h"
#include "hsyn_synthesis_entry.h"
#include "hsyn_synthesis_entry_setup.h"
#include "hsyn_synthesis_entry_step.h"
#include "hsyn_synthesis_entry_testdata.h"
#include "hsyn_synthesis_wave.h"

namespace {

// A string argument of INIT_TTS, or null for "none".
class CArg {
public:
    // Holds a writable copy, since INIT_TTS takes non-const pointers. The closing zero is added
    // even for a null argument, and the flag keeps null apart from an empty string.
    explicit CArg(const std::string* s) : m_bNull(s == nullptr) {
        if (s != nullptr)
            m_text.assign(s->begin(), s->end());
        m_text.push_back(0);
    }
    unsigned char* Get() { return m_bNull ? nullptr : reinterpret_cast<unsigned char*>(m_text.data()); }

private:
    bool m_bNull;
    std::vector<char> m_text;
};

void Init(const std::string* name, const std::string* ment, const std::string* text, int mode) {
    // The copies live until INIT_TTS returns, which is enough because the checks read szInput and
    // the engine's globals.
    CArg n(name), m(ment), t(text);
    INIT_TTS(n.Get(), m.Get(), t.Get(), mode);
}

std::string Input() {
    return reinterpret_cast<const char*>(szInput);
}

// True when the text ends on a whole CP949 character.
bool EndsOnACharacter(const std::string& text) {
    size_t at = 0;
    // A byte with its top bit set opens a two-byte character. If the text was cut through one, the
    // last step lands one past the end and the comparison fails.
    while (at < text.size())
        at += (static_cast<unsigned char>(text[at]) & 0x80) ? 2 : 1;
    return at == text.size();
}

using CannedModes = CEntryTest;

}  // namespace

TEST_F(CannedModes, TemplatesBuildTheirTexts) {
    const std::string name = Cp949("홍길동"), ment = Cp949("회의 알림"), text = Cp949("회의");
    const std::string symbols = "~~~";
    // Each row gives the three arguments, the mode and the exact text expected in szInput. With a
    // message body only the heading and its closing phrase appear there, since the body is read
    // straight from its own buffer. The short message without a sender starts with two blanks, one
    // standing for the name and one from the template.
    const struct {
        const char* what;
        const std::string *name, *ment, *text;
        int mode;
        std::string input;
    } cases[] = {
        {"a schedule with a name", &name, nullptr, &text, 0, Cp949("홍길동의 일정은 회의입니다")},
        {"a schedule without a name", nullptr, nullptr, &text, 0, text},
        {"a schedule without a text", &name, nullptr, nullptr, 0, Cp949("홍길동의 일정이 있습니다.")},
        {"a schedule of symbols only", &name, nullptr, &symbols, 0, Cp949("홍길동의 일정이 있습니다.")},
        {"a message with a sender", &name, &ment, nullptr, 1, Cp949("홍길동님의 회의 알림.")},
        {"a message with its text", &name, &ment, &text, 1,
         Cp949("홍길동님의 회의 알림. 메시지 내용입니다. ")},
        {"a new message", nullptr, &ment, nullptr, 1, Cp949("새로운 회의 알림.")},
        {"a message without a heading", &name, nullptr, nullptr, 1, Cp949("홍길동님의  .")},
        {"a short message without a sender", nullptr, &ment, nullptr, 2, Cp949("  회의 알림")},
        {"mode 3 with a name", &name, nullptr, &text, 3, Cp949("홍길동의 일정은 회의입니다")},
        {"mode 3 without one", nullptr, nullptr, &text, 3, text},
        {"a text as it is", nullptr, nullptr, &text, 9, text},
    };
    for (const auto& c : cases) {
        Init(c.name, c.ment, c.text, c.mode);
        EXPECT_EQ(Input(), c.input) << c.what;
        EXPECT_GT(tts_nphones, 0) << c.what;
        EXPECT_EQ(DECODEDONE, 0) << c.what;
        EXPECT_EQ(TTS_VOL_LEVEL_AMR, 40) << c.what;
    }
}

TEST_F(CannedModes, LongNamesAndTextsAreCutToTheInputOnACharacter) {
    // The single Latin letter in front puts the syllables on odd offsets: 1 + 199 * 2 = 399 bytes
    // fill the input exactly. A blank or another single byte from a template shifts them again,
    // and the cut then falls at 398.
    const std::string longName = "x" + Repeat(Cp949("가"), 250), longText = "y" + Repeat(Cp949("나"), 300);
    const struct {
        const std::string *name, *ment, *text;
        int mode;
    } cases[] = {
        {&longName, nullptr, &longText, 0}, {&longName, &longText, &longText, 1},
        {&longName, &longText, nullptr, 2}, {&longName, nullptr, &longText, 3},
        {nullptr, nullptr, &longText, 4},   {nullptr, nullptr, &longText, 5},
        {nullptr, nullptr, &longText, 8},
    };
    for (const auto& c : cases) {
        Init(c.name, c.ment, c.text, c.mode);
        const std::string input = Input();
        EXPECT_LE(input.size(), 399u) << c.mode;
        EXPECT_GE(input.size(), 398u) << c.mode;
        EXPECT_TRUE(EndsOnACharacter(input)) << c.mode;
        // The first letter tells whether the name or the text leads the message.
        EXPECT_EQ(input[0], c.name != nullptr ? 'x' : 'y') << c.mode;
    }
}

TEST_F(CannedModes, QuietModesAndTheStepDriversMode) {
    const std::string text = Cp949("청소를 시작합니다."),
                      greeting = Cp949("안녕하세요, 소르벤으로 진입합니다.");
    const std::string empty;
    // Quiet only while the text is read, so the flag is down again and the volume is the normal
    // one.
    Init(nullptr, nullptr, &text, 4);
    EXPECT_EQ(SILCALL_MODE, 0);
    EXPECT_EQ(TTS_VOL_LEVEL_AMR, 40);
    EXPECT_GT(tts_nphones, 0);
    Init(nullptr, nullptr, &text, 5);
    EXPECT_EQ(SILCALL_MODE, 1);
    EXPECT_EQ(TTS_VOL_LEVEL_AMR, 8);
    EXPECT_GT(tts_nphones, 0);
    // The call before left a count above zero, so the zero here shows that the reset comes before
    // the early return.
    for (int mode : {4, 5}) {
        Init(nullptr, nullptr, &empty, mode);
        EXPECT_EQ(tts_nphones, 0) << mode;
        EXPECT_EQ(Input(), "") << mode;
    }
    // Mode 5 compares the name with one fixed greeting and returns before the text is touched.
    Init(&greeting, nullptr, &text, 5);
    EXPECT_EQ(tts_nphones, 0);
    EXPECT_EQ(Input(), "");
    // Both flags start at the opposite of what mode 6 sets, so the checks cannot pass by chance.
    TTS_ONOFF = 0;
    tts_init_set = 1;
    Init(nullptr, nullptr, &text, 6);
    EXPECT_EQ(TTS_ONOFF, 1);
    EXPECT_EQ(tts_init_set, 0);
    EXPECT_EQ(tts_nphones, 0);
    // Put back by hand, as the flag is a process global that later calls read.
    TTS_ONOFF = 0;
}

TEST_F(CannedModes, APreparedMessageIsGeneratedStepByStep) {
    const std::string name = Cp949("홍길동"), ment = Cp949("회의 알림"), text = Cp949("내일 열 시에 만나요.");
    Init(&name, &ment, &text, 1);
    ASSERT_EQ(DECODEDONE, 0);
    ASSERT_GT(g_nUnitCount, 0);
    int steps = 0;
    // DECODE_TTS(1) gives 0 while units remain; the limit of 1000 turns an endless loop into a
    // failed check.
    while (DECODE_TTS(1) == 0 && steps < 1000)
        ++steps;
    EXPECT_GT(steps, 1) << "one unit a step";
    // At 16 kHz, 16000 samples are one second; the header's words are added because the play
    // length counts them.
    EXPECT_GT(TOTAL_PLAY_LEN, TTS_WAV_HEADER_WORDS + 16000) << "more than a second of speech";
    // Once the message is complete, a further call still reports the end.
    EXPECT_EQ(DECODE_TTS(0), 1);
}
