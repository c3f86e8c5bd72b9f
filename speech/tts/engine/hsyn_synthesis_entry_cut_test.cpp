// The cutting of a text into pieces, over texts written in UTF-8 here and cut in CP949.
#include "hsyn_synthesis_entry_cut.h"

#include <gtest/gtest.h>

#include <string>

#include "hsyn_synthesis_entry_testdata.h"

namespace {

// The text is taken by value because the cutter wants a writable pointer; an empty string still
// gives a valid one.
int Cut(std::string text, int start = 0) {
    return Process_text_sep(&text[0], static_cast<int>(text.size()), start);
}

// A text of `before` CP949 bytes of filler syllables, then `middle` (UTF-8), then filler up to
// 170 bytes: longer than the window, so that the later rules apply; no blank, stop or comma
// in the filler. Returns the CP949 text; `at` receives the byte where `middle` starts.
std::string Around(int before, const std::string& middle, int* at = nullptr) {
    // An odd `before` is filled up with one Latin letter, so `middle` starts at exactly that byte
    // without splitting a syllable.
    const std::string head = Cp949(Repeat("나", before / 2)) + std::string(before % 2, 'x');
    if (at != nullptr)
        *at = static_cast<int>(head.size());
    std::string text = head + Cp949(middle);
    // Past 150 bytes the cutter neither copies the text nor returns it whole, so the later rules
    // decide.
    while (text.size() < 170)
        text += Cp949("나");
    return text;
}

// `end` is the exclusive index the cutter should return, and `what` names the case in a failure
// message.
struct CutCase {
    const char* what;
    std::string text;  // CP949
    int end;
};

}  // namespace

TEST(TextCutting, SentenceEndsShortTextsAndTheWindow) {
    const std::string sentence = Cp949("가나다라마바사아.");  // the stop at byte 16
    const std::string tail = Cp949(" 자차카타파하.");
    // The lengths lie around the limits. Fifteen bytes return before any rule runs. A stop at byte
    // 148 is the last one the sentence rule sees and gives 149. A text of 149 bytes without a stop
    // is returned whole, while 150 bytes fall through to the fixed width and give 52. Where a stop
    // or line feed must not cut, the expected end is the text's full length.
    const CutCase cases[] = {
        {"nothing left", "", -1},
        {"a text of 15 bytes is one piece", "abcdefghijklmno", 15},
        {"a Korean text of 14 bytes with a stop is one piece", Cp949("가나다. 라마바"), 14},
        {"a full stop at byte 16 cuts after it", sentence + tail, 17},
        {"a full stop before byte 15 does not cut", Cp949("가나다. 라마바사아자차카타파하거너더"),
         static_cast<int>(Cp949("가나다. 라마바사아자차카타파하거너더").size())},
        {"a stop after a digit does not cut", Cp949("가나다라마바사아 3.5 퍼센트입니다 그리고"),
         static_cast<int>(Cp949("가나다라마바사아 3.5 퍼센트입니다 그리고").size())},
        {"a stop after a Latin letter does not cut", Cp949("가나다라마바사아 ABC.def 입니다 그리고"),
         static_cast<int>(Cp949("가나다라마바사아 ABC.def 입니다 그리고").size())},
        {"a question mark cuts", Cp949("가나다라마바사아?") + tail, 17},
        {"an exclamation mark cuts", Cp949("가나다라마바사아!") + tail, 17},
        {"a blank line cuts after both line ends", Cp949("가나다라마바사아\n\n자차"), 18},
        {"a line feed and carriage return cut", Cp949("가나다라마바사아\n\r자차"), 18},
        {"one line feed alone does not cut", Cp949("가나다라마바사아\n자차"),
         static_cast<int>(Cp949("가나다라마바사아\n자차").size())},
        {"149 bytes without a sentence end are one piece", "x" + Cp949(Repeat("나", 74)), 149},
        {"150 bytes go to the later rules", Cp949(Repeat("나", 75)), 52},
        {"a sentence end after the window does not cut", Cp949(Repeat("나", 80)) + ".", 52},
        {"a stop at byte 148 still cuts", Cp949(Repeat("나", 74)) + "." + Cp949(Repeat("나", 10)), 149},
    };
    for (const CutCase& c : cases)
        EXPECT_EQ(Cut(c.text), c.end) << c.what;
}

TEST(TextCutting, LongTextsWithoutASentenceEnd) {
    int at = 0;
    const std::string comma = Around(40, ",", &at);
    // The digit before the comma stops the comma rule. The five bytes put the following syllables
    // on odd offsets, so one starts at byte 49 and the fixed width gives 51.
    const std::string digitComma = Around(40, "1,000");
    // The syllable takes bytes 60 and 61 and the line feed byte 62, so the cut is 63.
    const std::string daLine = Around(60, "다\n");
    // In the case with two blanks, the first stands at byte 20 and the second at 62; the blank
    // rule starts at byte 50, so it answers 63. With the only blank at byte 30 its second pass
    // finds it and gives 31.
    const CutCase cases[] = {
        {"a comma cuts after it", comma, at + 1},
        {"a comma after a digit does not", digitComma, 51},
        {"\"다\" before a line feed cuts after the line end", daLine, 63},
        {"200 bytes of syllables: 52 (byte 50 starts a syllable)", Cp949(Repeat("나", 100)), 52},
        {"200 bytes with byte 50 inside a syllable: 51", "x" + Cp949(Repeat("나", 100)), 51},
        {"200 bytes of Latin letters: 51", std::string(200, 'x'), 51},
        {"a blank past byte 50 first",
         Cp949(Repeat("나", 10)) + " " + Cp949(Repeat("나", 20)) + "x " + Cp949(Repeat("나", 60)), 63},
        {"a blank before byte 50 when none follows", Around(30, " "), 31},
    };
    for (const CutCase& c : cases)
        EXPECT_EQ(Cut(c.text), c.end) << c.what;
}

// Each ending after a blank at byte 54 (the blank rule's cut would be 55): a cut after the
// ending's blank, or 55 where its exception holds.
TEST(TextCutting, ConnectiveEndingsAndTheirExceptions) {
    struct EndingCase {
        const char* words;  // UTF-8: the syllable before, the ending with its blank, the one after
        bool cuts;
    };
    // The pairs differ in one syllable, so a changed result points to the list that holds it: the
    // same ending cuts before one syllable and is refused before another, or is allowed after one
    // and refused after another.
    const EndingCase cases[] = {
        {"먹지만 가", true}, {"먹지만 말", false}, {"먹지만 않", false}, {"먹다 가", true},
        {"보다 가", false},  {"먹다 못", false},   {"먹면 가", true},    {"수면 가", false},
        {"먹면 안", false},  {"먹데 가", true},    {"먹데 있", false},   {"먹으나 가", true},
        {"먹고 가", true},   {"라고 가", false},   {"먹고 싶", false},   {"먹며 가", true},
        {"하자 가", true},   {"먹자 가", false},   {"먹다가 나", true},  {"먹서 가", true},
        {"먹는 가", true},   {"하는 가", false},   {"먹는 것", false},   {"먹해 가", true},
        {"이해 가", false},  {"먹해 주", false},   {"먹가 나", true},    {"주가 나", false},
        {"먹로 가", true},   {"먹에 가", true},    {"먹에 따", false},
    };
    for (const EndingCase& c : cases) {
        // Twenty-seven syllables fill bytes 0 to 53 and the blank is byte 54.
        const std::string blank = Cp949(Repeat("나", 27)) + " ";
        const std::string words = Cp949(c.words);
        std::string text = blank + Cp949("나나") + words;
        // The last two bytes are the syllable after the ending, which belongs to the next piece.
        const int end = static_cast<int>(text.size()) - 2;  // after the ending's blank
        while (text.size() < 170)
            text += Cp949("나");
        // A refused ending falls through to the blank rule, which meets byte 54 before the
        // ending's own blank and gives 55. The two outcomes can therefore never be mistaken for
        // each other.
        EXPECT_EQ(Cut(text), c.cuts ? end : 55) << c.words;
    }
}

TEST(TextCutting, EndingsScanForwardOrBackwardInTheirOrder) {
    const std::string blank = Cp949(Repeat("나", 27)) + " ";
    auto text = [&](const std::string& words) {
        std::string t = blank + Cp949(words);
        while (t.size() < 170)
            t += Cp949("나");
        return t;
    };
    // The cut just after `words` (UTF-8) behind the blank.
    auto after = [&](const std::string& words) {
        // Measured in CP949 bytes, since the cutter counts those and not the bytes of the UTF-8
        // literal.
        return static_cast<int>(blank.size() + Cp949(words).size());
    };
    // Two places for one ending show the scan's direction, and two different endings show that the
    // table's order decides before the position does. In the last two cases the ending follows a
    // blank directly, so it is refused and the blank at byte 54 gives 55.
    const CutCase cases[] = {
        {"a forward ending: its first place", text("나나먹서 나나먹서 나"), after("나나먹서 ")},
        {"a backward ending: its last place", text("나나먹로 나나먹로 나"), after("나나먹로 나나먹로 ")},
        {"an earlier rule wins over an earlier place", text("나나먹서 나나먹지만 나"),
         after("나나먹서 나나먹지만 ")},
        {"\"다가 \" after \"바\" leaves the cut to a later rule", text("나나먹서 나나바다가 나"),
         after("나나먹서 ")},
        {"\"다 \" may not start a word", text("나나 다 나"), 55},
        {"\"고 \" may not start a word", text("나나 고 나"), 55},
    };
    for (const CutCase& c : cases)
        EXPECT_EQ(Cut(c.text), c.end) << c.what;
}

TEST(TextCutting, APieceFromAStartInsideTheText) {
    const std::string text = Cp949("가나다라마바사아.") + Cp949(" 자차카타파하거너더러머버서어저.") + "xyz";
    const int first = Cut(text);
    ASSERT_EQ(first, 17);
    // The second sentence is a blank, fifteen syllables and a stop: 1 + 30 + 1 = 32 bytes. The
    // result counts from the text's start and not from the piece's.
    EXPECT_EQ(Cut(text, first), 17 + 32);
    // Three bytes are left, too few for any rule, so the text's end is returned; starting there
    // gives -1.
    EXPECT_EQ(Cut(text, 17 + 32), static_cast<int>(text.size()));
    EXPECT_EQ(Cut(text, static_cast<int>(text.size())), -1);
}

// Bytes past the given length are never part of a piece.
TEST(TextCutting, TheLengthBoundsTheText) {
    std::string text = Cp949(Repeat("나", 10)) + "." + Cp949(Repeat("나", 10));
    // The stop is at byte 20. With a length of 18 the cutter works on a copy that ends before it
    // and returns 18; with 25 the stop is inside and the cut is 21.
    EXPECT_EQ(Process_text_sep(&text[0], 18, 0), 18);
    EXPECT_EQ(Process_text_sep(&text[0], 25, 0), 21);
}

TEST(TextCutting, TheWindowNarrowsForDigitsAndLatinLetters) {
    struct WindowCase {
        std::string text;
        int end, end0;
    };
    // Eleven letters pass the limit of 10 for SEARCH_END but not the limit of 12 for SEARCH_END_0,
    // so only the first moves, to 139. A hundred percent signs count as 30 and give 120 and 80.
    // Digits that begin at byte 110 lie outside the shorter count and leave SEARCH_END_0 at 110.
    const WindowCase cases[] = {
        {Cp949(Repeat("나", 80)), 150, 110},
        {std::string(20, '7') + Cp949(Repeat("나", 70)), 130, 110 - 20},
        {std::string(11, 'a') + Cp949(Repeat("나", 70)), 139, 110},
        {std::string(100, '%'), 120, 80},
        {Cp949(Repeat("나", 55)) + std::string(40, '9'), 120, 110},
    };
    for (const WindowCase& c : cases) {
        std::string t = c.text;
        Set_SEARCH_END(&t[0]);
        EXPECT_EQ(SEARCH_END, c.end) << c.text.size();
        EXPECT_EQ(SEARCH_END_0, c.end0) << c.text.size();
    }
    // Both are process globals, and the other tests expect windows of 150.
    SEARCH_END = SEARCH_END_0 = 150;
}

TEST(TextCutting, TheOlderSentenceRuleFromByteTen) {
    // In the first three cases a stop stands at byte 10, the first one this rule looks at. A line
    // feed right behind it is taken along, giving 12; one three bytes on leaves the cut at 11. In
    // the third case that stop has no line end near it, so the scan goes on to the stop at byte 23
    // and returns 25.
    const CutCase cases[] = {
        {"a stop before a line end", Cp949("가나다라마.") + "\n" + Cp949("바사아자차카타파"), 12},
        {"a stop with a line end three bytes on", Cp949("가나다라마.") + "ab\n" + Cp949("바사"), 11},
        {"a stop without a line end near it", Cp949("가나다라마.") + Cp949("바사아자차카") + ".\n", 25},
        {"the text's end", Cp949("가나다라마바사"), 14},
        {"nothing in the window", Cp949(Repeat("나", 80)), 0},
    };
    for (const CutCase& c : cases) {
        std::string t = c.text;
        EXPECT_EQ(Process_text_sep_0(&t[0]), c.end) << c.what;
    }
}
