/*
 * Runs the readers of the engine's texts on hand-written strings, with no engine or handle
 * involved. Result texts go through a helper that owns the slots and passes their number in and
 * out of qvrReadResults, while the line counter and the detector report reader are called
 * directly. Ranks and frame numbers start with marker values, so that one the reader failed to
 * write shows up in the comparison.
 */
#include "qvrapi_results.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Rank 99 marks a slot the reader has not touched; with at most ten slots in use here it cannot be
// a rank the reader gave. Even for a count of 0 the vector holds one element, so data() points at
// a real slot.
struct Slots {
    std::vector<_QVR_Result> slots;
    int count;
    explicit Slots(int n) : slots(static_cast<size_t>(n > 0 ? n : 1)), count(n) {
        for (_QVR_Result& s : slots) {
            s = _QVR_Result{};
            s.nRank = 99;
        }
    }
    // count goes in as the number of slots and comes back as the number of lines read, so an
    // object serves one read: after two lines in three slots, a second call would offer only two.
    int read(std::string const& text) {
        qvrReadResults(text.c_str(), &count, slots.data());
        return count;
    }
};

std::string Line(std::string const& words, std::string const& score) {
    return " !ENTER " + words + " !EXIT :: " + words + " [" + score + "]";
}

}  // namespace

TEST(QvrResults, LinesFillSlotsAndTheRestAreEmptied) {
    Slots s(3);
    s.slots[2].szResult[0] = 'x';
    EXPECT_EQ(s.read("a :: HELLO [12]\nb - c ::   WORLD WIDE  [-3]\n"), 2);
    EXPECT_STREQ(s.slots[0].szResult, "HELLO");
    EXPECT_EQ(s.slots[0].nScore, 12);
    EXPECT_EQ(s.slots[0].nRank, 1);
    EXPECT_STREQ(s.slots[1].szResult, "WORLD WIDE");
    EXPECT_EQ(s.slots[1].nScore, -3);
    EXPECT_EQ(s.slots[1].nRank, 2);
    EXPECT_STREQ(s.slots[2].szResult, "");
    EXPECT_EQ(s.slots[2].nRank, -1);
    EXPECT_EQ(s.slots[2].nScore, 0);
    // The reader leaves this field alone; the 0 comes from the helper.
    EXPECT_EQ(s.slots[0].nReserved, 0);
}

TEST(QvrResults, ScoresAndWordCuts) {
    struct Case {
        std::string line;
        std::string words;
        int score;
    };
    const std::string korean = "\xbb\xe7\xb6\xf3";  // two two-byte characters
    // The score stops at the first character that is no digit, so -23.418900 is cut to -23, not
    // rounded, and x gives 0. The 25 letters are cut to 20, and the 24 bytes of six Korean pieces
    // to five whole ones.
    const Case cases[] = {
        {Line("GO", "-23.418900"), "GO", -23},
        {Line("GO", "7"), "GO", 7},
        {Line("GO", "x"), "GO", 0},
        {Line("GO", "99999999999"), "GO", 2147483647},
        {Line("ABCDEFGHIJKLMNOPQRSTUVWXY", "1"), "ABCDEFGHIJKLMNOPQRST", 1},
        // 18 + 2 bytes fit; 19 + 2 do not, and the character is dropped whole.
        {Line(std::string(18, 'a') + korean, "1"), std::string(18, 'a') + korean.substr(0, 2), 1},
        {Line(std::string(19, 'a') + korean, "1"), std::string(19, 'a'), 1},
        {Line(korean + korean + korean + korean + korean + korean, "2"),
         korean + korean + korean + korean + korean, 2},
        // The last '[' gives the score; a bracket inside the words stays with them.
        {"k :: A [B] C [5]", "A [B] C", 5},
        {"no separator [4]", "no separator", 4},
    };
    for (Case const& c : cases) {
        Slots s(1);
        EXPECT_EQ(s.read(c.line), 1) << c.line;
        EXPECT_EQ(s.slots[0].szResult, c.words) << c.line;
        EXPECT_EQ(s.slots[0].nScore, c.score) << c.line;
    }
}

TEST(QvrResults, WalkEndsAtSlotsEmptyLineOrNoScore) {
    Slots two(2);
    EXPECT_EQ(two.read("k :: A [1]\nk :: B [2]\nk :: C [3]"), 2);
    EXPECT_STREQ(two.slots[1].szResult, "B");

    Slots empty(3);
    EXPECT_EQ(empty.read("k :: A [1]\n\nk :: C [3]"), 1);
    EXPECT_EQ(empty.slots[1].nRank, -1);

    // A line without a score keeps the slot's text and scores 0.
    Slots unscored(1);
    EXPECT_EQ(unscored.read("k :: WORDS"), 1);
    EXPECT_STREQ(unscored.slots[0].szResult, "");
    EXPECT_EQ(unscored.slots[0].nScore, 0);
    EXPECT_EQ(unscored.slots[0].nRank, 1);

    Slots none(0);
    EXPECT_EQ(none.read("k :: A [1]"), 0);
    Slots blank(2);
    EXPECT_EQ(blank.read(""), 0);
    EXPECT_EQ(blank.slots[0].nRank, -1);
}

TEST(QvrResults, LongTextHandsOutTheWholeLinesWithin512) {
    // Lines of 100 characters and a newline: five end within the first 512 characters.
    const std::string line = "k :: " + std::string(90, 'W') + " [-1]";
    ASSERT_EQ(line.size(), 100u);
    std::string text;
    for (int i = 0; i < 8; ++i)
        text += line + "\n";
    Slots s(10);
    // The eight lines make 808 characters. The search for a newline goes back from index 512 to
    // the one at 504, which keeps five lines and the four newlines between them.
    EXPECT_EQ(s.read(text), 5);
    EXPECT_EQ(s.slots[4].nRank, 5);
    EXPECT_EQ(s.slots[4].nScore, -1);
    EXPECT_EQ(s.slots[5].nRank, -1);

    // 512 characters in all are read whole; a newline at 513 still closes a line that fits.
    const std::string exact = std::string(504, 'k') + " :: A [1]";
    ASSERT_EQ(exact.size(), 513u);
    Slots fits(2);
    EXPECT_EQ(fits.read(exact.substr(1)), 1);
    Slots lineEnd(2);
    EXPECT_EQ(lineEnd.read(exact.substr(1) + "\nk :: B [2]"), 1);
    // 513 characters without a newline: not even the first line fits, so nothing is read.
    Slots tooLong(2);
    EXPECT_EQ(tooLong.read(exact), 0);
}

TEST(QvrResults, CountLines) {
    struct Case {
        char const* text;
        int lines;
    };
    // Empty lines count here, though qvrReadResults stops at them: a lone newline is one line but
    // would fill no slot.
    const Case cases[] = {{"", 0}, {"a", 1}, {"a\n", 1}, {"a\nb", 2}, {"a\nb\n", 2}, {"\n", 1}};
    for (Case const& c : cases)
        EXPECT_EQ(qvrCountLines(c.text), c.lines) << c.text;
}

TEST(QvrResults, DetectorReportGivesTheTwoFrameNumbers) {
    struct Case {
        std::string report;
        int result;
        short start;
        short stop;
    };
    // Other keys and lines without "::" are passed over. A known key without a bracket gives 0,
    // not -1. The overlong line makes the call return -1, yet the 3 read before it stays in
    // frames[0].
    const Case cases[] = {
        {"reason:: [maxPause]\nmarks:: [ 3 45]\nstartAfterFrames:: [12]\nstopAfterFrames:: [80]\n", 0, 12,
         80},
        {"stopAfterFrames:: [7]", 0, -1, 7},
        {"speech detector inactive", 0, -1, -1},
        {"startAfterFrames:: 5", 0, 0, -1},
        {"startAfterFrames:: [3]\n\nstopAfterFrames:: [9]\n", 0, 3, -1},
        {"startAfterFrames:: [3]\nmarks:: [" + std::string(520, '1') + "]\n", -1, 3, -1},
        {"", 0, -1, -1},
    };
    for (Case const& c : cases) {
        short frames[2] = {42, 42};
        EXPECT_EQ(qvrReadDetectorReport(c.report.c_str(), frames), c.result) << c.report;
        EXPECT_EQ(frames[0], c.start) << c.report;
        EXPECT_EQ(frames[1], c.stop) << c.report;
    }
}
