// The tts_tag tool as outside checks run it: a real process fed sentences on standard input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tts_tool_testdata.h"

namespace {

ToolOutcome RunTag(const std::string& input, const std::string& options) {
    return RunTool(TTS_TAG, input, options, DICT_DIR);
}

// One line a word (written, pronounced, break, morphemes), an empty line after each sentence
// and nothing else on standard output.
TEST(TtsTag, WordLinesAndAnEmptyLineAfterEachSentence) {
    ToolOutcome run = RunTag("안녕하세요.\n청소를 시작할까요?\n갈 수 있다\n", "--utf8");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    const std::vector<std::string> expected = {
        "안녕하세요.\t안녕하세요.\t3\t안녕/NC+하/XPV+시/PREF+어요/EF+./SYM_PERIOD",
        "",
        "청소를\t청소를\t2\t청소/NC+를/JCO",
        "시작할까요?\t시자칼까요?\t4\t시작/NC+하/XPV+ㄹ까요/EF+?/SYM_PERIOD",
        "",
        "갈\t갈\t2\t가/PV+ㄹ/ETM",
        "수\t쑤\t2\t수/NB",
        "있다.\t읻따.\t3\t있/PA+다/EF+./SYM_PERIOD",
        "",
    };
    EXPECT_EQ(run.lines, expected);
}

// CP949 in and out by default: 국물 pronounced 궁물.
TEST(TtsTag, ReadsAndWritesCp949) {
    ToolOutcome run = RunTag("\xb1\xb9\xb9\xb0\n", "");
    ASSERT_EQ(run.lines.size(), 2u);
    const std::vector<std::string> fields = ToolFields(run.lines[0]);
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0], "\xb1\xb9\xb9\xb0.");
    EXPECT_EQ(fields[1], "\xb1\xc3\xb9\xb0.");
    EXPECT_EQ(run.lines[1], "");
}

// A UTF-8 line is measured in CP949: 25 words of 3 syllables (250 bytes, 175 in CP949) are tagged.
TEST(TtsTag, AUtf8LineIsMeasuredInCp949) {
    std::string line;
    for (int i = 0; i < 25; ++i)
        line += "청소를 ";
    ToolOutcome run = RunTag(line + "\n", "--utf8");
    EXPECT_EQ(run.errors, "");
    ASSERT_EQ(run.lines.size(), 26u);
    EXPECT_EQ(ToolFields(run.lines[24])[0], "청소를.");
}

// A bad line gives a message on standard error and no word line, and the next line is tagged.
TEST(TtsTag, BadLinesAreNamedAndTheNextLineIsTagged) {
    const BadLineCase cases[] = {
        {"", "\xff\xfe\xff", "not CP949"},
        {"--utf8", "\xb1\xb9\xb9\xb0", "not UTF-8"},
        {"--utf8", std::string(1000, 'a'), "longer than 199 bytes"},
        {"--utf8", std::string(100, ' ') + std::string(100, 'a'), "longer than 199 bytes"},
        {"", std::string(500, '\xb0'), "longer than 199 bytes"},
        {"--utf8", "", "empty line"},
        {"--utf8", "?!.,;", "line 1: "},
        {"--utf8", "   ", "line 1: "},
    };
    for (const BadLineCase& c : cases) {
        SCOPED_TRACE(c.problem);
        const bool utf8 = std::string(c.options) == "--utf8";
        const std::string next = utf8 ? "국물" : "\xb1\xb9\xb9\xb0";
        ToolOutcome run = RunTag(c.line + "\n" + next + "\n", c.options);
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.errors.find(c.problem), std::string::npos) << run.errors;
        ASSERT_EQ(run.lines.size(), 2u);
        EXPECT_EQ(ToolFields(run.lines[0])[0], next + ".");
    }
}

}  // namespace
