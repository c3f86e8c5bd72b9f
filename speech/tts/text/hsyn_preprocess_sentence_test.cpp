// Sentence ends and commas inserted by the normaliser's last steps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hsyn_preprocess.h"
#include "hsyn_text_testdata.h"

namespace {

using Rule = void (*)(char*);

// Runs one in-place rule on a CP949 copy of the text and hands the result back as UTF-8.
// std::string::copy adds no terminator, so the zeroed array and the cap of 299 bytes supply it.
std::string Apply(Rule rule, const std::string& utf8) {
    char buffer[300] = {};
    const std::string text = Cp949(utf8);
    text.copy(buffer, sizeof(buffer) - 1);
    rule(buffer);
    EXPECT_LT(std::strlen(buffer), sizeof(buffer));
    return Utf8(buffer);
}

// One row: `rule` edits `in`, and the outcome must equal `out`. `name` does nothing but label a
// failure.
struct Case {
    Rule rule;
    const char* name;
    const char* in;
    const char* out;
};

// Many rows form pairs that differ in one condition: "하다 가고" gains a stop after 다, while "하다 말고"
// keeps its form because 말 follows. Rows whose `out` equals `in` hold the exceptions in place, so
// a change to a word table has to keep both kinds passing.
TEST(SentenceRules, TablesOfCases) {
    const Case cases[] = {
        {ProcessSentEnd_Char, "end", "하니 다음", "하니. 다음"},
        {ProcessSentEnd_Char, "end", "하니 말", "하니 말"},
        {ProcessSentEnd_Char, "end", "니 다음", "니 다음"},
        {ProcessSentEnd_Char, "end", "가 니 다음", "가 니 다음"},
        {ProcessSentEnd_Char, "end", "좋아요 가자", "좋아요. 가자"},
        {ProcessSentEnd_Char, "end", "했다 가자", "했다. 가자"},
        {ProcessSentEnd_Char, "end", "했다 하고", "했다 하고"},
        {ProcessSentEnd_Char, "end", "하다 보고", "하다 보고"},
        {ProcessSentEnd_Char, "end", "하다 가고", "하다. 가고"},
        {ProcessSentEnd_Char, "end", "하다 말고", "하다 말고"},
        {ProcessSentEnd_Char, "end", "먹고요 가자", "먹고요. 가자"},
        {ProcessSentEnd_Char, "end", "참가자 보자", "참가자 보자"},
        {ProcessSentEnd_Char, "end", "어서가자 보자", "어서가자. 보자"},
        {ProcessSentEnd_Char, "end", "할께 있어", "할께 있어"},
        {ProcessSentEnd_Char, "end", "할께 가요", "할께. 가요"},
        {ProcessSentEnd_Char, "end", "했다 ", "했다 "},
        {ProcessSmile, "smile", "하하하 그래", "하하하, 그래"},
        {ProcessSmile, "smile", "하하하하 그래", "하하하하, 그래"},
        {ProcessSmile, "smile", "그래요 크크 좋아", "그래요 ,크크, 좋아"},
        {ProcessSmile, "smile", "크크 좋아", "크크, 좋아"},
        {ProcessSmile, "smile", "그래 하하", "그래 하하"},
        {ProcessFirstWord, "first", "응 알았어", "응,알았어"},
        {ProcessFirstWord, "first", "아참 그거", "아참,그거"},
        {ProcessFirstWord, "first", "음악 좋아", "음악 좋아"},
        {ProcessSentEbook, "ebook", "그러나 하지만 그는 갔다", "그러나 하지만, 그는 갔다"},
        {ProcessSentEbook, "ebook", "그러나 하지만 그래", "그러나 하지만 그래"},
        {ProcessSentEbook, "ebook", "그러나 하지만 말이 없다", "그러나 하지만 말이 없다"},
        {ProcessSentEbook, "ebook", "하지만 그는 갔다", "하지만 그는 갔다"},
        {ProcessSentEbook, "ebook", "  기 때문에 그는 갔다  ", "기 때문에, 그는 갔다"},
        {ProcessSentEbook, "ebook", "나 해도 그는 갔다", "나 해도 그는 갔다"},
        {ProcessSentEbook, "ebook", "그러나 내가 해도 그는 갔다", "그러나 내가 해도, 그는 갔다"},
        {ProcessSentEbook, "ebook", "그러나 내가 해도 좋다 갔다", "그러나 내가 해도 좋다 갔다"},
        {ProcessSentEnd, "ending", "밥을 먹었다그리고", "밥을 먹었다. 그리고"},
        {ProcessSentEnd, "ending", "밥을 먹었다.", "밥을 먹었다."},
        {ProcessSentEnd, "ending", "먹었다면서가자", "먹었다면서 가자"},
        {ProcessSentEnd, "ending", "먹었다면서요", "먹었다면서요"},
        {ProcessSentEnd, "ending", "먹었다요가자", "먹었다요. 가자"},
        {ProcessSentEnd, "ending", "먹었다고가자", "먹었다고 가자"},
        {ProcessSentEnd, "ending", "먹었다니", "먹었다니"},
    };
    // The rows share one assertion, so the rule label and the input are printed to tell which row
    // failed.
    for (const Case& c : cases)
        EXPECT_EQ(Apply(c.rule, c.in), c.out) << c.name << ": " << c.in;
}

// "하니 다음 " takes 10 bytes in CP949, so the loop adds a last piece at 190 and stops at 200 bytes.
TEST(SentenceRules, LongTextsAreLeftAlone) {
    std::string longText;
    while (Cp949(longText).size() <= 190)
        longText += "하니 다음 ";
    // The same words gain a stop in the short table row; at 200 bytes the rule has to leave them
    // as they are.
    EXPECT_EQ(Apply(ProcessSentEnd_Char, longText), longText);
    EXPECT_EQ(Apply(ProcessSentEnd, longText + "했다가"), longText + "했다가");
    // The outer blanks are still trimmed at this length, but no comma is set after 하지만.
    EXPECT_EQ(Apply(ProcessSentEbook, " " + longText + "하지만 그는 갔다 "), longText + "하지만 그는 갔다");
    // The laughter rule works up to 195 bytes; past them nothing changes.
    std::string laugh;
    // Each piece is 5 bytes, so the text passes 195 and ends at 200.
    while (Cp949(laugh).size() <= 195)
        laugh += "하하 ";
    EXPECT_EQ(Apply(ProcessSmile, laugh), laugh);
}

TEST(SentenceRules, FullBuffersStayInside) {
    // A text of 299 bytes: every rule keeps to its buffer.
    for (Rule rule :
         {ProcessSentEnd_Char, ProcessSmile, ProcessFirstWord, ProcessSentEbook, ProcessSentEnd}) {
        char buffer[300];
        std::memset(buffer, 'a', sizeof(buffer));
        // memset filled all 300 bytes, so the terminator goes back in the last one, leaving no
        // room for an insertion.
        buffer[299] = 0;
        rule(buffer);
        // Exactly 299 means that nothing was inserted, removed or written over the terminator.
        EXPECT_EQ(std::strlen(buffer), 299u);
    }
}

// `pos` is a byte offset: in the first row, 6 is the "e" of "ef", where FindFirst gives 1 and
// FindLast 0. In the last row it lies among the trailing blanks.
TEST(SentenceRules, WordTests) {
    const struct {
        const char* text;
        int pos, first, last;
    } cases[] = {{"ab cd ef", 6, 1, 0}, {"ab. cd", 4, 0, 0},  {"abcd ef gh", 5, 1, 1},
                 {"abcd ef", 4, 0, 0},  {"a bc de", 2, 0, 1}, {"ab cd   ", 6, 1, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(FindFirst(c.text, c.pos), c.first) << c.text << " " << c.pos;
        EXPECT_EQ(FindLast(c.text, c.pos), c.last) << c.text << " " << c.pos;
    }
}

}  // namespace
