// The detector's configuration reader and its report lines, read from files in the scratch root
// and from text.
#include "frontend/nsdcfg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"

namespace {

// The rows cover what may surround a value: tabs, a carriage return, trailing words, comments, a
// last line without a newline. They also fix that "#" starts a comment after a space but stays
// part of the value in "0.3#x", and that the later of two equal keys wins.
TEST(NSDConfigTest, LinesGiveTheirThirdTokenAsTheValue) {
    struct Case {
        std::string text;
        std::string key;
        std::string value;
    };
    const Case cases[] = {
        {"TRACK_ALPHA = 0.3 # weight\n", "TRACK_ALPHA", "0.3"},
        {"TRACK_ALPHA = 0.3#x\n", "TRACK_ALPHA", "0.3#x"},
        {"TRACK_ALPHA : 0.3\n", "TRACK_ALPHA", "0.3"},
        {"\tTRACK_ALPHA\t=\t0.3 trailing words\r\n", "TRACK_ALPHA", "0.3"},
        {"TRACK_ALPHA = 0.1\nTRACK_ALPHA = 0.4\n", "TRACK_ALPHA", "0.4"},
        {"# only a comment\n   \n\nTRACK_ALPHA = 0.5", "TRACK_ALPHA", "0.5"},
        {"TRACK_ALPHA = 0.3 #TRACK_ALPHA = 0.9\n", "TRACK_ALPHA", "0.3"},
    };
    for (Case const& c : cases) {
        NSDConfig config;
        config.init(N(c.text), true);
        // One key per text shows that comment lines, blank lines and a repeated key add no entries
        // of their own.
        ASSERT_EQ(config.getKeys().size(), 1u) << c.text;
        EXPECT_EQ(Text(config.sOpt(N(c.key))), c.value) << c.text;
    }
}

// Reading and getting run inside the same ThrownText call, so a row may fail in either. The short
// lines already throw in init(), while the bad values are stored as text and throw only when a
// typed getter converts them.
TEST(NSDConfigTest, ShortLinesMissingFilesAndBadValuesAreRefusedWithTheirTexts) {
    struct Case {
        std::string text;
        std::function<void(NSDConfig const&)> get;
        std::string expected;
    };
    // For rows where init() itself has to throw; the getter is then never reached.
    auto none = [](NSDConfig const&) {};
    const Case cases[] = {
        {"TRACK_ALPHA 0.3\n", none, "NLinkedList::operator[] List index out of bounds (size = 2, [] = 2)"},
        {"TRACK_ALPHA=0.3\n", none, "NLinkedList::operator[] List index out of bounds (size = 1, [] = 2)"},
        {"K = 0.3#x\n", [](NSDConfig const& c) { c.fOpt("K"); },
         "NConfigFile::fOpt() - 0.3#x is not a float\n"},
        {"K = 1.5\n", [](NSDConfig const& c) { c.iOpt("K"); }, "NConfigFile::iOpt() - 1.5 is not an int\n"},
        {"K = TRUE\n", [](NSDConfig const& c) { c.bOpt("K"); },
         "NConfigFile::bOpt() - 'TRUE' is not a bool ('T', '1' or 'true', or 'F', '0' or 'false')\n"},
    };
    for (Case const& c : cases) {
        NSDConfig config;
        EXPECT_EQ(ThrownText([&] {
                      config.init(N(c.text), true);
                      c.get(config);
                  }),
                  c.expected)
            << c.text;
    }
    // This object is used twice: the failed init() on the missing file must leave it
    // uninitialised, and the getter loop below relies on that.
    NSDConfig config;
    const std::string missing = ScratchPath("missing.cfg");
    EXPECT_EQ(ThrownText([&] { config.init(N(missing), false); }),
              "NFile::open() - file " + missing + " failed to open (mode r)");
    // The unary plus turns each lambda into a plain function pointer, which gives the list the
    // single element type that `auto` needs.
    for (auto get : {+[](NSDConfig const& c) { c.getKeys(); }, +[](NSDConfig const& c) { c.sOpt("K"); },
                     +[](NSDConfig const& c) { c.iOpt("K"); }, +[](NSDConfig const& c) { c.fOpt("K"); },
                     +[](NSDConfig const& c) { c.bOpt("K"); }})
        EXPECT_NE(ThrownText([&] { get(config); }).find("NConfigFile::init() has to be called first"),
                  std::string::npos);
}

// Each word is read through a full line, so the parser is covered along with the comparison. The
// wrongly cased "TRUE" is among the refused values of the test above.
TEST(NSDConfigTest, BooleansTakeExactlySixWords) {
    const std::pair<char const*, bool> cases[] = {{"T", true},  {"1", true},  {"true", true},
                                                  {"F", false}, {"0", false}, {"false", false}};
    for (auto const& c : cases) {
        NSDConfig config;
        config.init(NString("LABEL_FILTERFRAMES = ") + NString(c.first), true);
        EXPECT_EQ(config.bOpt("LABEL_FILTERFRAMES"), c.second) << c.first;
    }
}

TEST(NSDConfigTest, AFileReadsLikeItsText) {
    const std::string path = ScratchPath("sd.cfg");
    // The Windows line ends and the ":" in the second line must make no difference to the values.
    WriteBytes(path, "TRACK_MINSIG = 12\r\nSLICE_MINSIG : 13\r\n");
    NSDConfig fromFile;
    fromFile.init(N(path), false);
    EXPECT_EQ(fromFile.iOpt("TRACK_MINSIG"), 12);
    EXPECT_EQ(fromFile.iOpt("SLICE_MINSIG"), 13);
    // A failed EXPECT does not leave the test, so the scratch file is removed even when a value is
    // wrong.
    std::remove(path.c_str());
}

TEST(NSDConfigTest, ReportLinesNameTheirValuesInBrackets) {
    NAutoString report;
    NLinkedList<int> marks;
    NSDConfig::reportIntList(report, "marks", marks);
    marks.append(3);
    marks.append(45);
    NSDConfig::reportIntList(report, "marks", marks);
    NSDConfig::reportInt(report, "startAfterFrames", 12);
    NSDConfig::reportString(report, "reason", "maxPause");
    EXPECT_EQ(Text(report), "marks:: []\nmarks:: [ 3 45]\nstartAfterFrames:: [12]\nreason:: [maxPause]\n");
    // The arguments are signed: compared as unsigned numbers, -3 would be the larger.
    EXPECT_EQ(NSDConfig::maxFrame(-3, 2), 2);
    EXPECT_EQ(NSDConfig::minFrame(-3, 2), -3);
}

}  // namespace
