// The word-spacing passes on messages written in UTF-8.
#include "hsyn_nlp_spacing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hsyn_text_testdata.h"

namespace {

// One bit per pass, so a case can run a single pass or a combination; Spaced keeps the order 1 to
// 4 whatever the mask.
enum Passes { kWc = 1, kSpace = 2, kOne = 4, kGaIGe = 8, kAll = 15 };

std::string Spaced(const std::string& text, int passes, int* inserted = nullptr) {
    unsigned char buffer[300] = {};
    // At most 299 bytes are copied, which leaves the last zero of the buffer as terminator.
    text.copy(reinterpret_cast<char*>(buffer), sizeof(buffer) - 1);
    // The passes only add to this global, so a count left by an earlier case would carry over.
    num_inserted_space = 0;
    if (passes & kWc)
        Process_WC_SPACE(buffer, nullptr);
    if (passes & kSpace)
        Process_SPACE(buffer, nullptr);
    if (passes & kOne)
        Process_One_SPACE(buffer, nullptr);
    if (passes & kGaIGe)
        Process_GA_I_GE_SPACE(buffer);
    if (inserted)
        *inserted = num_inserted_space;
    return reinterpret_cast<char*>(buffer);
}

TEST(WordSpacing, TablesOfCases) {
    // The fourth pass inserts without counting, hence 0 beside 또 만나. In "그런 그런나" the first 그런
    // already has a blank after it, which ends that word's search in pass 2, so the second stays
    // joined. 같이 gains a blank at the end because the terminator is not among the word ends.
    const struct {
        int passes;
        const char* in;
        const char* out;
        int counted;
    } cases[] = {
        {kAll, "학교에서공부했다", "학교에서 공부했다", 1},
        {kSpace, "학교에서부터", "학교에서부터 ", 1},  // 부터 at the end gets its blank
        {kAll, "대한민국", "대한민국", 0},
        {kWc, "대한사람", "대한 사람", 1},
        {kWc, "같이", "같이 ", 1},
        {kOne, "가야합니다", "가야 합니다", 1},
        {kSpace, "해야합니다", "해야 합니다", 1},
        {kAll, "또다시", "또다시", 0},
        {kGaIGe, "또만나", "또 만나", 0},
        {kGaIGe, "이가각", "이가 각", 0},
        {kSpace, "그런나", "그런 나", 1},
        {kSpace, "그런 그런나", "그런 그런나", 0},
        {kSpace, "그런데", "그런데", 0},
        {kSpace, "어떤는지요", "어떤는지요", 0},
        {kSpace, "어떤는지요가", "어떤는지 요가", 1},
        {kSpace, "해다고가", "해다고가", 0},
        {kSpace, "이다고가", "이다고 가", 1},
        {kOne, "나는바보", "나는 바보", 1},
        {kOne, "는바보", "는바보", 0},
        {kOne, "나는다", "나는다", 0},
        {kOne, "나는바", "나는바", 0},
        {kOne, "漢는바보", "漢는 바보", 1},
        {kOne, "a\n는바보", "a\n는 바보", 1},
        {kAll, "", "", 0},
    };
    for (const auto& c : cases) {
        // Starting from -1 makes a count that was never written fail the comparison.
        int counted = -1;
        EXPECT_EQ(Utf8(Spaced(Cp949(c.in), c.passes, &counted)), c.out) << c.in;
        EXPECT_EQ(counted, c.counted) << c.in;
    }
}

TEST(WordSpacing, SyllableAlignedSearch) {
    // 는 written across two syllables' bytes is no match; a Hanja before it is stepped over.
    const struct {
        const char* text;
        int entry, at;
    } cases[] = {{"나는", 1, 2}, {"a는", 1, 1}, {"漢는", 1, 2}, {"가", 1, -1}, {"", 1, -1}};
    // Offsets are in bytes: 나 and 漢 each take two, a takes one.
    for (const auto& c : cases) {
        std::string text = Cp949(c.text);
        EXPECT_EQ(Strstr_Kr(reinterpret_cast<unsigned char*>(&text[0]), c.entry), c.at) << c.text;
    }
    std::string text = Cp949("또가");
    EXPECT_EQ(Strstr_Kr_GA_I_GE(reinterpret_cast<unsigned char*>(&text[0]), 0), 2);
    EXPECT_EQ(Strstr_Kr_GA_I_GE(reinterpret_cast<unsigned char*>(&text[0]), 3), 0);
}

TEST(WordSpacing, LongTextsAndBrokenCharactersStayInside) {
    // 191 bytes: passes 1 to 3 leave the text alone.
    std::string text = Cp949("대한사람");
    // The 191 bytes are one over the limit of 190, so even 대한사람, which pass 1 splits in a short
    // text, stays whole. Pass 4 has a limit of 195 and is left out of the mask.
    while (text.size() < 191)
        text += "a";
    EXPECT_EQ(Spaced(text, kWc | kSpace | kOne), text);
    // A lead byte at the very end, and a full buffer.
    for (const std::string& odd : {Cp949("나는") + "\xB0", std::string(299, '\xB0'), std::string(299, 'a')}) {
        const std::string out = Spaced(odd, kAll);
        // 299 is the most the 300-byte buffer can hold beside its terminator.
        EXPECT_LE(out.size(), 299u);
    }
}

}  // namespace
