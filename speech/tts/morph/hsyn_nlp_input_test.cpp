/*
 * Checks the operations that turn CP949 text into the Johab text the analyser reads. The InputOp
 * operations share one calling form: each reads at an input index, writes at an output index,
 * moves both and returns whether it took the input, while TTS_INFO carries word counts from call
 * to call. Single steps go through RunOp, which builds fresh buffers; tests that depend on earlier
 * output or counts set up that state themselves.
 */
#include "hsyn_nlp_input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "hsyn_morph_testdata.h"

namespace {

struct Converted {
    std::string text;  // UTF-8
    // Counted in CP949 bytes, so one Hangul syllable counts 2 although it takes three bytes in
    // UTF-8.
    int consumed;
    int result;
};

// Runs one operation on `input` (UTF-8) at output position `at` (the output before it blank).
Converted RunOp(InputOp* op, const std::string& input, int at = 0) {
    std::string cp949 = Utf8ToCp949(input);
    // The zero bytes let an operation look past the last character, as for a digit after a sign or
    // a comma, and meet the end of the text.
    cp949.resize(cp949.size() + 4, 0);
    unsigned char out[1024];
    std::memset(out, 'x', sizeof out);
    TTS_INFO info{};
    int inidx = 0, outidx = at;
    int result = op(reinterpret_cast<const unsigned char*>(cp949.data()), &inidx, out, &outidx, &info);
    out[outidx] = 0;
    return {JohabToUtf8(reinterpret_cast<char*>(out) + at), inidx, result};
}

TEST(InputConversion, SpellsLettersDigitsAndSymbolsAsGiven) {
    struct Case {
        InputOp* op;
        const char* input;
        const char* output;
        int consumed;
    };
    // A comma is taken only between digits: "1,234" consumes 5 bytes, "1," just 1. A minus needs a
    // digit after it and leaves that digit for the next operation. IsNumeric stops at a decimal
    // point. In the reading of 2013 the doubled blank stands where the hundreds digit is 0.
    const Case cases[] = {
        {IsEnglish, "ABC", "애이비씨", 3},
        {IsEnglish, "I'm", "아이엠", 3},
        {IsEnglish, "fF", "에프애프", 2},
        {IsEnglish, "가", "", 0},
        {IsNumeric, "1,234", "일이삼사", 5},
        {IsNumeric, "3.14", "삼", 1},
        {IsNumeric, "1,", "일", 1},
        {IsNumeric, "0", "공", 1},
        {IsSpecial1ByteCode, "%", "퍼센트", 1},
        {IsSpecial1ByteCode, "-5", "마이너스 ", 1},
        {IsSpecial1ByteCode, "-x", "", 0},
        {IsHangul, "학교", "학", 2},
        {ConvertNumToHan, "2013", "이천  십 삼", 4},
        {ConvertNumToHan, "10,000", "만", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Converted converted = RunOp(c.op, c.input);
        EXPECT_EQ(converted.text, c.output);
        EXPECT_EQ(converted.consumed, c.consumed);
        // An operation that returns 0 must leave the input index alone, so that the next operation
        // can try the same byte.
        EXPECT_EQ(converted.result, c.consumed > 0 ? 1 : 0);
    }
}

TEST(InputConversion, HanjaReadThroughTheReadingTable) {
    std::string hanja = Utf8ToCp949("伽");
    ASSERT_EQ(hanja.size(), 2u);
    unsigned char out[8];
    TTS_INFO info{};
    ASSERT_EQ(conversion_New(reinterpret_cast<const unsigned char*>(hanja.data()), out, 2, &info), 2);
    EXPECT_EQ(JohabToUtf8(std::string(reinterpret_cast<char*>(out), 2)), "가");
    // Hangul reads as itself; codes outside the table's rows are dropped.
    std::string mixed = Utf8ToCp949("한") + "\xa4\xa1";
    // Four bytes go in and 2 comes back, so the return value counts the bytes written, not the
    // bytes read.
    EXPECT_EQ(conversion_New(reinterpret_cast<const unsigned char*>(mixed.data()), out, 4, &info), 2);
}

TEST(InputConversion, CardinalReadings) {
    struct Case {
        const char* digits;
        const char* reading;
    };
    // A leading one is silent before ten and ten thousand (10 is 십, 10000 is 만) but is read in the
    // units place (11 is 십 일). Zeros inside a number are silent; only a lone 0 is read.
    const Case cases[] = {{"0", "영"},
                          {"7", "칠"},
                          {"10", "십"},
                          {"11", "십 일"},
                          {"2013", "이천 십 삼"},
                          {"10000", "만"},
                          {"20500", "이만 오백"},
                          {"100000000", "억 만"}};
    for (const Case& c : cases) {
        char kor[256];
        Num_To_Korean_New(c.digits, kor);
        // The pieces matter, not how many blanks stand between them.
        std::istringstream pieces(Cp949ToUtf8(kor));
        std::string piece, joined;
        while (pieces >> piece)
            joined += (joined.empty() ? "" : " ") + piece;
        EXPECT_EQ(joined, c.reading) << c.digits;
    }
}

// Spelling stops once the output passes 190 bytes: only the letters read so far are consumed.
TEST(InputConversion, SpellingStopsPast190Bytes) {
    for (InputOp* op : {IsEnglish, IsNumeric}) {
        const char* run = op == IsEnglish ? "ABCDEFGHIJKLMNOPQRSTUVW" : "1234567890123456";
        // Starting at 180 leaves ten bytes before the limit, enough for some letters of the run
        // but not for the whole of it.
        Converted converted = RunOp(op, run, 180);
        EXPECT_GT(converted.consumed, 0);
        EXPECT_LT(converted.consumed, static_cast<int>(std::strlen(run)));
        // The letter that crosses the limit is still written in full, hence the allowance of 8
        // bytes.
        EXPECT_LE(180 + static_cast<int>(Utf8ToCp949(converted.text).size()), 190 + 8);
    }
    EXPECT_EQ(RunOp(IsEnglish, "ABCDEFGHIJKLMNOPQRSTUVWXYZ").consumed, 23);  // a run holds 23 letters
}

TEST(InputConversion, WordsAreCutAt28Bytes) {
    // Fifteen syllables make 30 bytes. The first 14 fill 28 bytes, a blank is put in at index 28
    // and the last syllable follows, which gives 31 bytes, one finished word and 2 bytes counted
    // in the new one.
    std::string word = Utf8ToCp949("가나다라마바사아자차카타파하거");
    unsigned char out[64];
    TTS_INFO info{};
    int inidx = 0, outidx = 0;
    // The same `info` must be passed on each turn, since it holds the length of the word so far.
    while (inidx < static_cast<int>(word.size()))
        IsHangul(reinterpret_cast<const unsigned char*>(word.c_str()), &inidx, out, &outidx, &info);
    ASSERT_EQ(outidx, 31);
    EXPECT_EQ(out[28], ' ');
    EXPECT_EQ(info.nNumberOfWordsPerSent, 1);
    EXPECT_EQ(info.nNumberOfCharPerWord, 2);
}

TEST(InputConversion, BlanksCommasAndSentenceEnds) {
    struct Case {
        InputOp* op;
        const char* before;  // output so far
        const char* input;
        const char* after;
    };
    // A separator is not written at the start of the output or after another blank, and an end
    // mark is dropped after a comma or a blank. A point before a digit leaves just a blank.
    const Case cases[] = {
        {IsBlank, "", " ", ""},           {IsBlank, "a", "(", "a "},        {IsBlank, "a ", "-", "a "},
        {IsException, "", ",", ""},       {IsException, "a", ",", "a, "},   {IsException, "a.", ",", "a."},
        {IsSentEndChar, "", ".", ""},     {IsSentEndChar, "a", "?", "a? "}, {IsSentEndChar, "a", ".5", "a "},
        {IsSentEndChar, "a ", "!", "a "}, {IsSentEndChar, "a,", ";", "a,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + "|" + c.input);
        unsigned char out[16] = {};
        std::strcpy(reinterpret_cast<char*>(out), c.before);
        TTS_INFO info{};
        int inidx = 0, outidx = static_cast<int>(std::strlen(c.before));
        // The byte counts as taken even when nothing is written for it; otherwise a later
        // operation would see it again.
        EXPECT_EQ(c.op(reinterpret_cast<const unsigned char*>(c.input), &inidx, out, &outidx, &info), 1);
        out[outidx] = 0;
        EXPECT_STREQ(reinterpret_cast<char*>(out), c.after);
        EXPECT_EQ(inidx, 1);
    }
}

// A sentence is complete at its end mark; at 499 bytes or 99 words it is cut at the word before.
TEST(InputConversion, SentencesCutAt499BytesOr99Words) {
    struct Case {
        int bytes;
        int words;
        const char* last;
        int complete;
        int outidx;
    };
    // The output index starts at `bytes` plus the length of `last`: 498 is left alone, 500 is cut.
    // A cut goes back to output 302, drops the two blanks before it to reach 300, and sets the
    // input index back to 600 so that the word is read again. After an end mark only the trailing
    // blanks go, 13 becoming 11.
    const Case cases[] = {
        {10, 2, ".  ", 1, 11}, {10, 2, "a  ", 0, 13},  {497, 5, "a", 0, 498},
        {499, 5, "a", 1, 300}, {100, 99, "a", 1, 300}, {100, 98, "a", 0, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        unsigned char out[1024];
        std::memset(out, 'a', sizeof out);
        std::memcpy(out + c.bytes, c.last, std::strlen(c.last));
        out[300] = out[301] = ' ';
        TTS_INFO info{};
        info.nNumberOfWordsPerSent = c.words;
        int outidx = c.bytes + static_cast<int>(std::strlen(c.last)), inidx = 700;
        EXPECT_EQ(IsOneSentence(out, &outidx, &inidx, 600, 302, &info), c.complete);
        EXPECT_EQ(outidx, c.complete == 1 && c.outidx == 300 ? 300 : c.outidx);
        EXPECT_EQ(inidx, c.outidx == 300 ? 600 : 700);
    }
}

}  // namespace
