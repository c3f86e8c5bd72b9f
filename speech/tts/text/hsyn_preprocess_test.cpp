// The normalisation driver and its readers on messages written in UTF-8.
#include "hsyn_preprocess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hsyn_text_testdata.h"

namespace {

// Keeps the return value next to the text, because the tests check how the two relate.
struct Result {
    int returned;
    std::string text;
};

// Preprocess reads its mode from the global g_INIT_MODE, which keeps its value between tests, so
// it is set before each call.
Result Normalised(int mode, const std::string& cp949) {
    char in[300] = {}, out[300] = {};
    cp949.copy(in, sizeof(in) - 1);
    g_INIT_MODE = static_cast<unsigned char>(mode);
    const int returned = Preprocess(in, out);
    return {returned, out};
}

// The mode changes the outcome: "robot" is read as "로바트" in mode 6 but stays as it is in mode 0.
TEST(Normaliser, MessagesInTheirModes) {
    const struct {
        int mode;
        const char* in;
        const char* out;
    } cases[] = {
        {6, "3개", "세개"},
        {6, "robot 3개", "로바트 세개"},
        {6, "약3km", "약 삼킬로미터"},
        {6, "3km약", "삼킬로미터약"},
        {6, "①번", "일번"},
        {6, "3①", "3,"},
        {6, "㈜한국", "주식회사한국"},
        {6, "漢字가", ", , 가"},
        {6, "“가”", "가"},
        {6, "회의중입니다", "회이중입니다"},
        {6, "몇 일", "며칠"},
        {6, "줄거리 줄거", "줄거리 줄거"},
        {6, "줄거 줄거리", "줄꺼 줄거리"},
        {6, "홍길동 님", "홍길동/ 님"},
        {6, "조 님", "조^ 님"},
        {6, "님님", "님"},
        {6, "의 님", "으이/ 님"},
        {6, "달러 결제", "딸러 결쩨"},
        {6, "온라인", "온나인"},
        {6, "1234567원", "1리3, 45륙7원"},
        {6, "hello Mr.Kim", "헬로우 Mr쩜, Kim"},
        {6, "abcdefghijklmnop", "abcdefghijklmnop"},
        {6, "a@b", "a, 엣, b"},
        {0, "좋아요^^ 고마워", "좋아요, 툐금이,  고마워"},
        {0, "@.@", ", 툐목일,"},
        {0, "robot", "robot"},
        {6, "ㅋㅋㅋ", "크크크"},
    };
    for (const auto& c : cases) {
        const Result r = Normalised(c.mode, Cp949(c.in));
        EXPECT_EQ(Utf8(r.text), c.out) << c.mode << ": " << c.in;
        // The return value counts the terminator: "세개" is 4 bytes in CP949, so the call returns 5.
        EXPECT_EQ(r.returned, static_cast<int>(r.text.size()) + 1) << c.in;
    }
}

// With nothing to read, modes 0, 4, 5 and 6 return 0 and an empty text, while 1, 2, 3 and 7 give
// the picture notice.
TEST(Normaliser, UnreadableMessagesBySilenceOrNotice) {
    for (int mode : {0, 4, 5, 6}) {
        const Result r = Normalised(mode, "");
        EXPECT_EQ(r.returned, 0) << mode;
        EXPECT_EQ(r.text, "") << mode;
    }
    for (int mode : {1, 2, 3, 7}) {
        const Result r = Normalised(mode, mode == 7 ? "" : Cp949("★★★★"));
        // The notice has its own fixed return value: its text is 32 bytes, so the length-plus-one
        // rule of the table above does not hold here.
        EXPECT_EQ(r.returned, 34) << mode;
        EXPECT_EQ(Utf8(r.text), "그림 문자가 포함된 메시지입니다.") << mode;
    }
}

// Both texts have thirty syllables. Three words of ten give 1, ten words of three give 0. A
// syllable is 3 bytes in UTF-8, so substr(0, 30) takes ten of them.
TEST(Normaliser, SentenceEndTest) {
    std::string thirty;
    for (int k = 0; k < 30; k++)
        thirty += "가";
    const struct {
        std::string text;
        int flag;
    } cases[] = {
        {Cp949(thirty.substr(0, 30) + " " + thirty.substr(30, 30) + " " + thirty.substr(60)), 1},
        {Cp949([&] {
             std::string t;
             for (int k = 0; k < 30; k++)
                 t += k > 0 && k % 3 == 0 ? " 가" : "가";
             return t;
         }()),
         0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Check_PreFlag(c.text.c_str()), c.flag) << Utf8(c.text);
}

TEST(Normaliser, ResultsStayValidAndShort) {
    // Long, broken and foreign messages: at most 199 bytes that read back as CP949.
    const std::string inputs[] = {
        std::string(200, '1'),
        Cp949(std::string(100 * 3, 'a').replace(0, 0, "가")),
        std::string(199, 'a') + "\xB0",
        "\xFF\xFF\x80\x41\xC9\xA1",
        std::string(100, '\xB0'),
        Cp949("가나다라마바사아자차카타파하") + Cp949("가나다라마바사아자차카타파하") + "3.5kg ㈜ ①" +
            std::string(120, '@'),
    };
    for (int mode : {0, 6})
        for (const std::string& in : inputs) {
            // Cutting at 200 bytes may split a character on purpose; the third input already ends
            // in a lead byte without its trail.
            const Result r = Normalised(mode, in.substr(0, 200));
            EXPECT_LE(r.text.size(), 199u);
            // Utf8 returns this marker when the conversion fails, so a result holding half a
            // character is caught here.
            EXPECT_NE(Utf8(r.text), "<not CP949>") << mode << " " << in.size();
        }
}

}  // namespace
