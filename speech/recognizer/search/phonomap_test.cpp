/*
 * Writes small map files to scratch paths, reads them through PhonoMap and checks the scores, the
 * messages and the failures. MapText fills the DEL/DEL value and the line ends into a shared
 * template, and WriteMap stores a text and returns its path for read. Output on stdout and stderr
 * is captured around the calls, and a capture is collected before the next one on the same stream
 * starts.
 */
#include "search/phonomap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/nfile_test_util.h"

namespace {

// Two reference phones, two recognised ones; row b scores its deletion column above every named
// column, which the best-score heuristic must ignore.
const char* const kMap =
    "2 2   # reference and recognised counts\n"
    "a b\n"
    "a -0.1 -2.0 -3.0\n"
    "b -2.5 -0.9 -0.05\n"
    "-4.0 -4.5 DELDEL\n"
    "-1.0 -1.5 -2.0\n"
    "1000\n";

// The 6 is the length of the DELDEL marker. The value goes in first, then each newline of the
// template becomes lineEnd.
std::string MapText(const std::string& delDel, const std::string& lineEnd = "\n") {
    std::string text = kMap;
    text.replace(text.find("DELDEL"), 6, delDel);
    std::string out;
    for (char c : text)
        out += c == '\n' ? lineEnd : std::string(1, c);
    return out;
}

std::string WriteMap(const std::string& name, const std::string& text) {
    const std::string path = ScratchPath(name);
    WriteBytes(path, text);
    return path;
}

// EXPECT_EQ takes its arguments by reference, which before C++17 would require an out-of-class
// definition of kWorstScore; this copy needs none.
const float kWorst = PhonoMap::kWorstScore;

}  // namespace

TEST(PhonoMapTest, ReadsTheTableAndAnswersScores) {
    PhonoMap map;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(map.read(WriteMap("phonomap_plain.map", MapText("0")).c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "This phonomap hasn't '~' symbol\n");
    EXPECT_EQ(map.refSymbolCount(), 2);
    EXPECT_EQ(map.recSymbolCount(), 2);
    EXPECT_EQ(map.RefSym2Index("b"), 1);
    EXPECT_EQ(map.RecSym2Index("_"), 2);
    EXPECT_STREQ(map.Index2RefSym(2), "_");
    EXPECT_STREQ(map.Index2RecSym(0), "a");

    struct Case {
        IDX_TYPE rec;
        IDX_TYPE ref;
        float score;
    };
    // Recognised 1 with reference -1 or 2 reaches the same deletion cell, and {2, 1} names the
    // deletion row by its own index.
    const Case cases[] = {{0, 0, -0.1f},  {0, 1, -2.0f},  {1, -1, -0.05f}, {1, 2, -0.05f},
                          {-1, 0, -4.0f}, {-1, -1, 0.0f}, {2, 1, -4.5f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(map.GetPr(c.rec, c.ref), c.score) << int(c.rec) << "," << int(c.ref);
        EXPECT_FLOAT_EQ(map(c.rec, c.ref), c.score);
    }
    float both[2];
    map.GetPrBoth(1, 0, -1, both);
    EXPECT_FLOAT_EQ(both[0], -2.5f);
    EXPECT_FLOAT_EQ(both[1], -0.05f);

    EXPECT_FLOAT_EQ(map.BestRefPairScore(0), -0.1f);
    EXPECT_FLOAT_EQ(map.BestRefPairScore(1), -0.9f);  // not the deletion column's -0.05
    // 1 - exp(-2) is about 0.865 and its log about -0.145; with log(1000) = 6.908 the two results
    // are near -5.553 and -5.053.
    const float logNonDeletion = std::log(1.0f - std::exp(-2.0f));
    EXPECT_FLOAT_EQ(map.GetZeroCountPr(1), -(-1.5f + std::log(1000.0f) - logNonDeletion));
    EXPECT_FLOAT_EQ(map.GetZeroCountPr(-1), -(-2.0f + std::log(1000.0f) - logNonDeletion));

    // The expected score weighs a row's scores by the prior and the score itself.
    const float dist[] = {-1.0f, -1.5f, -2.0f};
    // For this row the weights are proportional to exp(-3.5), exp(-2.4) and exp(-2.05), or 0.030,
    // 0.091 and 0.129, so the mean is about -0.655.
    const float row[] = {-2.5f, -0.9f, -0.05f};
    double weights = 0, weighted = 0;
    for (int k = 0; k < 3; ++k) {
        const float w = std::exp(std::log(1000.0f) + dist[k] + row[k] - logNonDeletion);
        weights += w;
        weighted += row[k] * static_cast<double>(w);
    }
    EXPECT_FLOAT_EQ(map.ExptRefPairScore(1), static_cast<float>(weighted / weights));
    // The deletion cell takes part in the mean and lifts it above the best named score.
    EXPECT_GT(map.ExptRefPairScore(1), -0.9f);
    EXPECT_LT(map.ExptRefPairScore(1), -0.05f);
}

TEST(PhonoMapTest, IndicesOutsideTheTableAndAnUnreadMapAnswerTheWorstScore) {
    PhonoMap unread;
    EXPECT_EQ(unread.GetPr(0, 0), kWorst);
    EXPECT_EQ(unread.GetPr(-1, -1), kWorst);
    EXPECT_EQ(unread.BestRefPairScore(0), kWorst);
    EXPECT_EQ(unread.ExptRefPairScore(0), kWorst);
    EXPECT_EQ(unread.GetZeroCountPr(0), kWorst);

    PhonoMap map;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(map.read(WriteMap("phonomap_bounds.map", MapText("0")).c_str()));
    testing::internal::GetCapturedStderr();
    // Two symbols a side make 2 the deletion index, so 3 is the first index past the table and -2
    // the first one below the -1 alias.
    const IDX_TYPE outside[] = {kNoSymbol, 3, -2, -128};
    for (IDX_TYPE i : outside) {
        EXPECT_EQ(map.GetPr(i, 0), kWorst) << int(i);
        EXPECT_EQ(map.GetPr(0, i), kWorst) << int(i);
        EXPECT_EQ(map.BestRefPairScore(i), kWorst) << int(i);
        EXPECT_EQ(map.ExptRefPairScore(i), kWorst) << int(i);
        EXPECT_EQ(map.GetZeroCountPr(i), kWorst) << int(i);
        float both[2];
        // An index outside the table affects only its own half of the pair.
        map.GetPrBoth(0, i, 1, both);
        EXPECT_EQ(both[0], kWorst);
        EXPECT_FLOAT_EQ(both[1], -2.0f);
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(map.RecSym2Index("zz"), kNoSymbol);
    EXPECT_EQ(map.RefSym2Index("yy"), kNoSymbol);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[Error] zz isn't recognized symbol\n[Error] yy isn't reference symbol\n");
}

TEST(PhonoMapTest, AWildcardColumnAnswersTheUnknownReference) {
    // The columns are a, ~ and deletion, so the answers for an unknown reference are the middle
    // cells: -1.25 for row a and -4 for the deletion row.
    const std::string text =
        "2 1\n"
        "a ~\n"
        "a -0.2 -1.25 -3\n"
        "-4 -4 0\n"
        "-1 -1 -2\n"
        "10\n";
    PhonoMap map;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(map.read(WriteMap("phonomap_wildcard.map", text).c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FLOAT_EQ(map.ExptRefPairScore(0), -1.25f);
    EXPECT_FLOAT_EQ(map.ExptRefPairScore(-1), -4.0f);
}

TEST(PhonoMapTest, DeletionPairWarningAndCarriageReturnLineEnds) {
    struct Case {
        std::string delDel;
        std::string lineEnd;
        std::string warning;
    };
    // 0.000001 lies within the 0.00001 tolerance and 0.5 doesn't, but the read succeeds either
    // way. A carriage return left on the token would show up in the warning of the third case.
    const Case cases[] = {
        {"0.5", "\n", "Warning: Invalid DEL/DEL value. Must be zero. Is 0.5\n"},
        {"0.000001", "\n", ""},
        {"0.5", "\r\n", "Warning: Invalid DEL/DEL value. Must be zero. Is 0.5\n"},
        {"0", "\r\n", ""},
    };
    for (const Case& c : cases) {
        PhonoMap map;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const bool read = map.read(WriteMap("phonomap_delcr.map", MapText(c.delDel, c.lineEnd)).c_str());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.warning) << c.delDel;
        // Ends the stderr capture: gtest allows one at a time, so the next pass couldn't start its
        // own.
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(read);
        // Names read from CR LF lines are the plain names.
        EXPECT_EQ(map.getRefSymbolMap()->Sym2Idx("b"), 1);
        EXPECT_EQ(map.getRecSymbolMap()->Sym2Idx("b"), 1);
        EXPECT_FLOAT_EQ(map.GetPr(1, 1), -0.9f);
    }
}

TEST(PhonoMapTest, MissingTruncatedAndMalformedFilesFailTheRead) {
    PhonoMap map;
    const std::string missing = ScratchPath("phonomap_missing.map");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(map.read(missing.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), missing + " isn't opened\n");

    const std::string full = MapText("0");
    // Dropping 5 characters removes "1000" and its newline; cutting at -4.0 ends the text after
    // the named rows. The others lack the second count, hold no tokens, have x where a number
    // belongs, or give a count outside 0 to 126.
    const std::string bad[] = {
        full.substr(0, full.size() - 5),    // no total
        full.substr(0, full.find("-4.0")),  // no deletion row
        "2\n",
        "",
        "2 2 a b a -0.1 x -3\n",
        "200 2\n",
        "-1 2\n",
    };
    for (const std::string& text : bad) {
        PhonoMap truncated;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(truncated.read(WriteMap("phonomap_bad.map", text).c_str())) << text;
        testing::internal::GetCapturedStdout();
        // Texts that fail late have already stored -0.1 in cell (0, 0), yet the map must not
        // answer with it.
        EXPECT_EQ(truncated.GetPr(0, 0), kWorst) << text;
    }
}
