/*
 * Exercises the HMM array through small files written to the scratch root: which lines are
 * accepted, what the states hold, and how names are found. ReadHMMs() carries text through a real
 * file and returns the error with the path masked, so the expected messages do not depend on where
 * the scratch root lies. States() copies an HMM into a plain vector for comparison.
 */
#include "models/nphonhmm.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"

namespace {

// Plain copy of an HMM state, so that the checks work on a standard vector.
struct State {
    unsigned int mixture;
    float selfLoopProb;
};

// Reads the text as an HMM file into `hmms`; the thrown text with the path written as "%s".
std::string ReadHMMs(NPhoneHMMArray& hmms, std::string const& text, unsigned int numMixtures) {
    const std::string path = ScratchPath("hmms.txt");
    WriteBytes(path, text);
    std::string thrown = ThrownText([&] { hmms.read(path.c_str(), numMixtures); });
    std::remove(path.c_str());
    // Only the first occurrence is replaced, which is enough because the messages of read() name
    // the file once.
    const size_t at = thrown.find(path);
    if (at != std::string::npos)
        thrown.replace(at, path.size(), "%s");
    return thrown;
}

std::vector<State> States(NPhoneHMM const& hmm) {
    std::vector<State> states;
    for (unsigned int j = 0; j < hmm.size(); ++j)
        states.push_back({hmm[j].mixture, hmm[j].selfLoopProb});
    return states;
}

}  // namespace

TEST(NPhoneHMMArrayTest, FilesAreReadOrRefusedLineByLine) {
    struct Case {
        std::string text;
        unsigned int numMixtures;
        std::string error;  // empty: read
    };
    const Case cases[] = {
        {"sil 3 0 2.0 1 2.0 2 2.0\n", 3, ""},
        {"# comment\n\naa 2 5 3.0 6\n", 0, "NPhoneHMMArray::read() - bad file format on line 3 of file %s"},
        {"aa\n", 0, "NPhoneHMMArray::read() - bad file format on line 1 of file %s"},
        {"aa 1 0 1.0\n", 0,
         "NPhoneHMMArray::read() - Duration 1.000000 less than or equal to 1.0 on line 1 of file %s"},
        {"aa 1 0 1.0001\n", 0, ""},
        {"aa 1 4 2.0\n", 4, "NPhoneHMMArray::read() - Index 4 out of range 0-3 on line 1 of file %s"},
        {"aa 1 3 2.0\n", 4, ""},
        {"aa 1 4000 2.0\n", 0, ""},
        {"aa 0\n", 0, ""},
        // A state count so large that 2n + 2 wraps must not pass as the two fields it has.
        {"aa 2147483647\n", 0, "NPhoneHMMArray::read() - bad file format on line 1 of file %s"},
    };
    for (Case const& c : cases) {
        NPhoneHMMArray hmms;
        const std::string thrown = ReadHMMs(hmms, c.text, c.numMixtures);
        EXPECT_EQ(thrown, c.error.empty() ? "<nothing thrown>" : c.error) << c.text;
    }
}

TEST(NPhoneHMMArrayTest, StatesCarrySelfLoopProbabilities) {
    NPhoneHMMArray hmms;
    // Tabs and spaces both separate fields, and the trailing comment must not count towards the 8
    // fields that three states need.
    ASSERT_EQ(ReadHMMs(hmms, "sil\t3\t0 2.0 1 2.0 2 2.0 # silence\n\nb 0\n", 3), "<nothing thrown>");
    ASSERT_EQ(hmms.size(), 2u);
    EXPECT_EQ(Text(hmms[0].name), "sil");
    const std::vector<State> states = States(hmms[0]);
    ASSERT_EQ(states.size(), 3u);
    for (unsigned int j = 0; j < 3; ++j) {
        EXPECT_EQ(states[j].mixture, j);
        // Duration 2.0 gives 1 - 1/2 = 0.5.
        EXPECT_FLOAT_EQ(states[j].selfLoopProb, 0.5f);
    }
    EXPECT_EQ(hmms[1].size(), 0u);
}

TEST(NPhoneHMMArrayTest, AFailedReadKeepsThePreviousHMMs) {
    NPhoneHMMArray hmms;
    ASSERT_EQ(ReadHMMs(hmms, "a 1 0 2.0\nb 1 1 4.0\n", 0), "<nothing thrown>");
    // The first line is valid and the second fails, as index 9 is outside 0-1. The failure thus
    // comes after one HMM was already collected, which must not show up in the set.
    EXPECT_NE(ReadHMMs(hmms, "c 1 0 2.0\nd 1 9 2.0\n", 2), "<nothing thrown>");
    ASSERT_EQ(hmms.size(), 2u);
    EXPECT_EQ(Text(hmms[1].name), "b");
    // The 4.0 of the first file, as 1 - 1/4.
    EXPECT_FLOAT_EQ(hmms[1][0].selfLoopProb, 0.75f);
}

TEST(NPhoneHMMArrayTest, WrittenSetsReadBackAlike) {
    NPhoneHMMArray hmms;
    ASSERT_EQ(ReadHMMs(hmms, "sil 3 0 2.0 1 3.0 2 7.5\nab 1 3 1.25\nz 0\n", 0), "<nothing thrown>");
    const std::string path = ScratchPath("hmms_written.txt");
    hmms.write(path.c_str());
    const std::string bytes = ReadBytes(path);
    // Every state ends in a tab, so the line has one after its last field too; the reader must
    // accept that below.
    EXPECT_EQ(bytes.substr(0, bytes.find('\n')), "sil\t3\t0\t2.000000\t1\t3.000000\t2\t7.500000\t");
    NPhoneHMMArray back;
    back.read(path.c_str(), 0);
    std::remove(path.c_str());
    ASSERT_EQ(back.size(), hmms.size());
    for (unsigned int i = 0; i < hmms.size(); ++i) {
        EXPECT_EQ(Text(back[i].name), Text(hmms[i].name));
        const std::vector<State> a = States(hmms[i]), b = States(back[i]);
        ASSERT_EQ(a.size(), b.size());
        for (size_t j = 0; j < a.size(); ++j) {
            EXPECT_EQ(a[j].mixture, b[j].mixture);
            // Durations pass through six printed decimals and float rounding, so the probabilities
            // are compared with a tolerance.
            EXPECT_NEAR(a[j].selfLoopProb, b[j].selfLoopProb, 1e-5);
        }
    }
}

TEST(NPhoneHMMArrayTest, NamesFindTheirLaterIndex) {
    NPhoneHMMArray hmms;
    // HMMs without states are enough here, since only names and positions matter: "a" stands at 0
    // and 2, and 2 must win.
    ASSERT_EQ(ReadHMMs(hmms, "a 0\nb 0\na 0\n", 0), "<nothing thrown>");
    EXPECT_EQ(hmms(NString("a")), 2u);
    EXPECT_EQ(hmms(NString("b")), 1u);
    EXPECT_EQ(hmms(NString("c")), NPhoneHMMArray::kNoHMM);
    // A lookup dropped after a new read is built from the new names.
    hmms.endReverseLookup();
    // The map was dropped just before, so the next query indexes the single new name and no longer
    // knows "a".
    ASSERT_EQ(ReadHMMs(hmms, "c 0\n", 0), "<nothing thrown>");
    EXPECT_EQ(hmms(NString("c")), 0u);
    EXPECT_EQ(hmms(NString("a")), NPhoneHMMArray::kNoHMM);

    // With no HMMs the map has no buckets, and the query throws instead of returning kNoHMM.
    NPhoneHMMArray empty;
    EXPECT_EQ(ThrownText([&] { empty(NString("a")); }), "NHash::contains() - zero length hash table");
}
