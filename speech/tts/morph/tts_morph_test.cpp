// The tts_morph tool as outside checks run it: a real process fed words on standard input.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/temp_folder.h"
#include "tts_tool_testdata.h"

namespace {

using Outcome = ToolOutcome;

Outcome RunMorph(const std::string& input, const std::string& options, const std::string& db = DICT_DIR) {
    return RunTool(TTS_MORPH, input, options, db);
}

std::vector<std::string> Fields(const std::string& line) {
    return ToolFields(line);
}

// The best analysis of each word, in UTF-8; every line is word, rank, morphemes, probability.
TEST(TtsMorph, AnalysesOfTheWordsBestFirst) {
    struct Case {
        const char* word;
        const char* best;
    };
    // The expected morphemes undo contractions and irregular stems, so they are not plain
    // substrings of the word: 커 is 크+어, 하얀 is 하얗+ㄴ, and 학교다 regains an 이 that is not written.
    const Case cases[] = {{"도와", "돕/vb+아/ec"},           {"커", "크/vb+어/ec"},
                          {"학교다", "학교/nc+이/pp+다/ef"}, {"하얀", "하얗/vj+ㄴ/ed"},
                          {"불러", "부르/vb+어/ec"},         {"시작합니다", "시작/nc+하/xv+ㅂ니다/ef"}};
    std::string input;
    for (const Case& c : cases)
        input += std::string(c.word) + "\n";
    Outcome run = RunMorph(input, "--utf8 --max 3");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    // Index of the first output line not yet checked; it moves through the groups of lines in the
    // order of the input words.
    size_t next = 0;
    for (const Case& c : cases) {
        ASSERT_LT(next, run.lines.size()) << c.word;
        std::vector<std::string> best = Fields(run.lines[next]);
        ASSERT_EQ(best.size(), 4u) << run.lines[next];
        EXPECT_EQ(best[0], c.word);
        EXPECT_EQ(best[1], "1");
        EXPECT_EQ(best[2], c.best);
        // The logarithm of a probability below 1 is negative.
        EXPECT_LT(std::stoi(best[3]), 0);
        int rank = 1, previous = std::stoi(best[3]);
        // Takes the remaining analyses of the same word: ranks rise by one and the probability may
        // stay equal but not grow. A group ends where the first field changes, so two neighbouring
        // cases must not be the same word.
        while (++next < run.lines.size() && Fields(run.lines[next])[0] == c.word) {
            std::vector<std::string> f = Fields(run.lines[next]);
            EXPECT_EQ(std::stoi(f[1]), ++rank);
            EXPECT_LE(std::stoi(f[3]), previous);
            previous = std::stoi(f[3]);
        }
        EXPECT_LE(rank, 3);
    }
    // No output may be left over after the last word's group.
    EXPECT_EQ(next, run.lines.size());
}

// CP949 in and out by default.
TEST(TtsMorph, ReadsAndWritesCp949) {
    Outcome run = RunMorph("\xc7\xd0\xb1\xb3\xb4\xd9\n", "--max 1");  // 학교다
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_EQ(Fields(run.lines[0])[2], "\xc7\xd0\xb1\xb3/nc+\xc0\xcc/pp+\xb4\xd9/ef");
}

// A bad line is named on standard error, gets no analysis, and the next line is analysed.
TEST(TtsMorph, BadLinesAreNamedAndSkipped) {
    struct Case {
        const char* options;
        std::string line;
        const char* problem;
    };
    // The first case runs without --utf8, where two 0xff bytes are no CP949 character. The second
    // is valid CP949 given as UTF-8. The last passes the tool's own checks and is refused by
    // AnalyseWord.
    const Case cases[] = {
        {"", "\xff\xff", "not CP949"},
        {"--utf8", "\xc7\xd0\xb1\xb3", "not UTF-8"},
        {"--utf8", std::string(1000, 'a'), "longer than 120 bytes"},
        {"--utf8", "", "empty line"},
        {"--utf8", "학교 다", "more than one word"},
        {"--utf8", "학교#", "no word holds"},
    };
    // A new process for each case makes the bad line number 1 every time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        std::string next = std::string(c.options).empty() ? "\xc4\xbf" : "커";  // 커 in CP949 or UTF-8
        Outcome run = RunMorph(c.line + "\n" + next + "\n", std::string(c.options) + " --max 1");
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.errors.find("line 1: "), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find(c.problem), std::string::npos) << run.errors;
        // One line in all: none for the bad line, and one for the good word because of --max 1.
        ASSERT_EQ(run.lines.size(), 1u);
        EXPECT_EQ(Fields(run.lines[0])[0], next);
    }
}

// Another build's dictionary (its key set differs) is refused at set-up.
TEST(TtsMorph, RefusesAnotherBuildsDictionary) {
    // The damage is done to a copy, so the dictionary the other tests share stays as it is.
    const test_support::CTempFolder folder("tts_morph_test");
    const std::string dir = folder.Path();
    for (const char* name : {"DICT.dat", "DICTIDXP.dat", "DICTCONTP.dat"})
        std::filesystem::copy_file(std::string(DICT_DIR "/") + name, dir + "/" + name);
    {
        // Opening for both reading and writing keeps the file's contents; writing alone would
        // truncate it. The inner block closes the stream, so the changed byte is on disk before
        // the tool starts.
        std::fstream dict(dir + "/DICT.dat", std::ios::in | std::ios::out | std::ios::binary);
        dict.seekp(883205);
        dict.put('\x5a');
    }
    Outcome run = RunMorph("커\n", "--utf8", dir);
    // The status is what std::system returned, whose coding of exit codes depends on the platform,
    // so the test asks only that it is not 0.
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(run.lines.empty());
    EXPECT_NE(run.errors.find("another build"), std::string::npos) << run.errors;
}

}  // namespace
