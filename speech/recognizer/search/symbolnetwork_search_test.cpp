#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "networks/nsearchlattice.h"
#include "search/dictionary.h"
#include "search/lexsearch_test_util.h"
#include "search/symbolnetwork.h"
#include "search/tsvmm2.h"
#include "search/wnode.h"

using lexsearch_test::FlatPhoneMap;
using lexsearch_test::kTinyPhoneMap;
using lexsearch_test::LexiconFiles;
using lexsearch_test::Search;

namespace {

std::string Line(std::vector<std::string> const& words, float score) {
    std::string joined;
    std::string spaced;
    for (std::string const& word : words) {
        joined += (joined.empty() ? "" : " - ") + word;
        spaced += (spaced.empty() ? "" : " ") + word;
    }
    char bracket[64];
    std::snprintf(bracket, sizeof bracket, " [%f]\n", static_cast<double>(score));
    return "!ENTER " + joined + " !EXIT :: " + spaced + bracket;
}

std::vector<std::string> Lines(std::string const& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end + 1 - start));
        start = end + 1;
    }
    return lines;
}

// The weighted edit distance of two phone strings, written out as the textbook recurrence.
float EditDistance(std::vector<std::string> const& ref, std::vector<std::string> const& rec, float sub,
                   float ins, float del) {
    std::vector<std::vector<float>> d(ref.size() + 1, std::vector<float>(rec.size() + 1, 0.0f));
    for (std::size_t i = 1; i <= ref.size(); ++i)
        d[i][0] = d[i - 1][0] + del;
    for (std::size_t j = 1; j <= rec.size(); ++j)
        d[0][j] = d[0][j - 1] + ins;
    for (std::size_t i = 1; i <= ref.size(); ++i)
        for (std::size_t j = 1; j <= rec.size(); ++j)
            d[i][j] = std::min({d[i - 1][j] + del, d[i][j - 1] + ins,
                                d[i - 1][j - 1] + (ref[i - 1] == rec[j - 1] ? 0.0f : sub)});
    return d[ref.size()][rec.size()];
}

std::vector<std::string> Split(std::string const& text) {
    std::vector<std::string> tokens;
    std::size_t start = text.find_first_not_of(' ');
    while (start != std::string::npos) {
        const std::size_t end = text.find(' ', start);
        tokens.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? end : text.find_first_not_of(' ', end);
    }
    return tokens;
}

class SearchTest : public ::testing::Test {
protected:
    // Loads the database; the map's notices are not looked at.
    void load(LexiconFiles const& files) {
        testing::internal::CaptureStderr();
        const bool loaded = files.load(m_vmm);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(loaded);
    }

    TSVMM2 m_vmm;
};

}  // namespace

TEST_F(SearchTest, OneWordPhraseScoresTheColumnAfterEnterWordAndExit) {
    const LexiconFiles files(kTinyPhoneMap, "ab\ta b\n", "ab\n");
    load(files);
    // Best path: delete "!ENTER", a on a, b on b, delete "!EXIT".
    const float expected = -0.1f + -0.5f + -0.25f + -0.2f;
    EXPECT_EQ(Search(m_vmm, "a b", 5), Line({"ab"}, expected));
    m_vmm.setRecognitionString("a b");
    EXPECT_NEAR(m_vmm.match(5), expected, 1e-5f);
    // The results stay for any number of reads until the next search.
    EXPECT_EQ(std::string(m_vmm.getResult().pointer()), Line({"ab"}, expected));
}

TEST_F(SearchTest, NothingToSearchGivesNoResult) {
    const LexiconFiles files(kTinyPhoneMap, "ab\ta b\n", "ab\n");
    load(files);
    struct Case {
        char const* phones;
        int nbest;
        char const* why;
    };
    const Case cases[] = {
        {"", 5, "an empty string"},
        {" \t\r\n", 5, "separators only"},
        {"a b", 0, "an N-best size of 0"},
        {"a b", -2, "a negative N-best size"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(Search(m_vmm, "a b", 5), Line({"ab"}, -1.05f)) << c.why;
        m_vmm.setRecognitionString(c.phones);
        EXPECT_EQ(m_vmm.match(c.nbest), SymbolNetwork::kNoScore) << c.why;
        EXPECT_EQ(m_vmm.getResult().length(), 0u) << c.why;
    }
}

TEST_F(SearchTest, APhoneTheMapLacksRejectsTheUtterance) {
    const LexiconFiles files(kTinyPhoneMap, "ab\ta b\n", "ab\n");
    load(files);
    struct Case {
        char const* phones;
        char const* said;
    };
    // "_", the map's deletion symbol, is no recognised phone either.
    const Case cases[] = {{"a x b", "[Error] x isn't recognized symbol\n"},
                          {"x", "[Error] x isn't recognized symbol\n"},
                          {"a b _", ""}};
    for (Case const& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(Search(m_vmm, c.phones, 5), "") << c.phones;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.said) << c.phones;
    }
}

TEST_F(SearchTest, AMapWithoutAMarkerSymbolFindsNothing) {
    // "sil" renamed: the pause after a word cannot be aligned.
    std::string map(kTinyPhoneMap);
    map.replace(map.find("sil"), 3, "pau");
    const LexiconFiles files(map, "ab\ta b\n", "ab\n");
    load(files);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Search(m_vmm, "a b", 5), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Error] sil isn't reference symbol\n");
}

TEST_F(SearchTest, NoTreeLoadedFindsNothing) {
    const LexiconFiles files(kTinyPhoneMap, "ab\ta b\n", "ab\n");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(m_vmm.init(files.path(".map").c_str(), "KR", ""));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(m_vmm.network()->currentRoot(), nullptr);
    EXPECT_EQ(Search(m_vmm, "a b", 5), "");
}

TEST_F(SearchTest, EqualScoresListTheLaterPhraseFirst) {
    const LexiconFiles files(kTinyPhoneMap, "one\ta b\nuno\ta b\n", "one\nuno\n");
    load(files);
    EXPECT_EQ(Search(m_vmm, "a b", 5), Line({"uno"}, -1.05f) + Line({"one"}, -1.05f));
}

TEST_F(SearchTest, APhraseEndWithFurtherWordsIsReportedAndQueuedAligned) {
    // "ab" alone ends at the leaf: one line. Below "ab ab" it is also queued with its column after
    // "!EXIT", so its leaf reports it a second time with "!EXIT" (-0.2) counted twice.
    const LexiconFiles alone(kTinyPhoneMap, "ab\ta b\n", "ab\n");
    load(alone);
    EXPECT_EQ(Lines(Search(m_vmm, "a b", 5)).size(), 1u);

    TSVMM2 longer;
    const LexiconFiles both(kTinyPhoneMap, "ab\ta b\n", "ab\nab ab\n");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(both.load(longer));
    testing::internal::GetCapturedStderr();
    const std::vector<std::string> lines = Lines(Search(longer, "a b", 5));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], Line({"ab"}, -1.05f));
    EXPECT_EQ(lines[1], Line({"ab"}, -1.25f));
    EXPECT_EQ(lines[2].rfind("!ENTER ab - ab !EXIT :: ab ab [", 0), 0u) << lines[2];
}

TEST_F(SearchTest, TheThresholdCutsAtAGapOnlyWhenTheListIsFull) {
    SymbolNetwork& network = *m_vmm.network();
    // An empty string sets the N-best size and clears the list.
    network.search(nullptr, 0, 3);
    network.UpdateNBestResults(-15.0f, {"b"});
    network.UpdateNBestResults(-40.0f, {"c"});
    network.UpdateNBestResults(-10.0f, {"call", "home"});
    // Full: the run -10, -15 ends at a gap of 25, so the threshold is -25 and -40 is not printed.
    EXPECT_EQ(std::string(network.getResults().pointer()),
              Line({"call", "home"}, -10.0f) + Line({"b"}, -15.0f));
    EXPECT_TRUE(network.isPrun(-25.5f));
    EXPECT_FALSE(network.isPrun(-25.0f));

    network.search(nullptr, 0, 3);
    network.UpdateNBestResults(-15.0f, {"b"});
    network.UpdateNBestResults(-10.0f, {"a"});
    // Not full: the threshold is the end of the run less 20.
    EXPECT_TRUE(network.isPrun(-35.5f));
    EXPECT_FALSE(network.isPrun(-35.0f));
    // A full list refuses what falls below the threshold and drops its worst for a better one.
    network.UpdateNBestResults(-30.0f, {"c"});
    network.UpdateNBestResults(-12.0f, {"d"});
    EXPECT_EQ(std::string(network.getResults().pointer()),
              Line({"a"}, -10.0f) + Line({"d"}, -12.0f) + Line({"b"}, -15.0f));
}

// With one substitution, insertion and deletion cost the single-word results are the words ranked
// by their edit distance to the recognised string, ties later word first.
TEST_F(SearchTest, AFlatMapRanksSingleWordsByEditDistance) {
    const std::vector<std::string> phones = {"a", "e", "i", "o", "k", "t", "m", "n", "s"};
    const float sub = -2.0f;
    const float ins = -1.0f;
    const float del = -1.5f;
    struct Word {
        char const* name;
        char const* pron;
    };
    const Word words[] = {{"kat", "k a t"},    {"mat", "m a t"},    {"mast", "m a s t"}, {"tan", "t a n"},
                          {"kite", "k a i t"}, {"nose", "n o s e"}, {"it", "i t"},       {"moon", "m o o n"}};
    std::string dictionary;
    std::string phrases;
    for (Word const& word : words) {
        dictionary += std::string(word.name) + "\t" + word.pron + "\n";
        phrases += std::string(word.name) + "\n";
    }
    const LexiconFiles files(FlatPhoneMap(phones, sub, ins, del), dictionary, phrases);
    load(files);

    for (char const* recognised : {"k a t", "m a s", "t i", "n o o s", "k a i t e", "s", "m o n t a"}) {
        struct Ranked {
            float score;
            int order;
            char const* name;
        };
        std::vector<Ranked> ranked;
        int order = 0;
        for (Word const& word : words)
            ranked.push_back({0.0f - EditDistance(Split(word.pron), Split(recognised), -sub, -ins, -del),
                              order++, word.name});
        std::sort(ranked.begin(), ranked.end(), [](Ranked const& a, Ranked const& b) {
            return a.score != b.score ? a.score > b.score : a.order > b.order;
        });
        std::string expected;
        for (Ranked const& r : ranked)
            expected += Line({r.name}, r.score);
        EXPECT_EQ(Search(m_vmm, recognised, 20), expected) << recognised;

        // A list of three keeps the three best of the same ranking.
        std::string best3;
        for (std::size_t i = 0; i < 3; ++i)
            best3 += Line({ranked[i].name}, ranked[i].score);
        EXPECT_EQ(Search(m_vmm, recognised, 3), best3) << recognised;
    }
}

TEST_F(SearchTest, APhraseEndBeforeAnyWordIsNoResult) {
    // The lexicon "blank" holds one phrase without words: root, lexicon, exit and leaf.
    const LexiconFiles files(kTinyPhoneMap, "ab\ta b\n", "<blank>\nab\n");
    files.write(".blank", "  \n");
    std::rename(files.path(".blank").c_str(), (files.folder() + "/blank").c_str());
    load(files);
    EXPECT_EQ(Search(m_vmm, "a b", 5), Line({"ab"}, -1.05f));
}

TEST_F(SearchTest, ALatticeOfAnotherUnitWidthIsNotAligned) {
    const LexiconFiles files(kTinyPhoneMap, "ab\ta b\n", "ab\n");
    load(files);
    NSearchLattice* lattice = m_vmm.dictionary()->lookup("ab")->lattice;
    ASSERT_NE(lattice, nullptr);
    // The stored form: name length, name, unit width, scale, offset, data length and data. A
    // width of 3 is taken for a lattice too short to hold one unit.
    const unsigned int width = 4 + lattice->name().length();
    NString stored = lattice->toString().head(width + 16);
    stored[width] = 3;
    for (unsigned int i = width + 12; i < width + 16; ++i)
        stored[i] = 0;
    lattice->fromString(stored);
    ASSERT_EQ(lattice->encoding(), 3u);
    // The column after "!ENTER" goes on to "!EXIT" unchanged: both phones inserted.
    EXPECT_EQ(Search(m_vmm, "a b", 5), Line({"ab"}, -0.1f + -2.0f + -2.5f + -0.2f));
}

TEST_F(SearchTest, AlignmentOutsideASearchLeavesTheColumn) {
    const LexiconFiles files(kTinyPhoneMap, "ab\ta b\n", "ab\n");
    load(files);
    Search(m_vmm, "a b", 5);
    // The string of that search may be gone: nothing reads it any more.
    m_vmm.setRecognitionString("");
    SymbolNetwork& network = *m_vmm.network();
    float column[] = {-1.0f, -2.0f, -3.0f};
    network.DP1Align(0, column, 1);
    network.ProcessPhoneme("a", column, 1);
    EXPECT_EQ(network.SearchWord(network.currentRoot()->children().front(), column, 0), -1);
    EXPECT_EQ(network.getBestExpPos(column, 0), -1);
    EXPECT_EQ(column[0], -1.0f);
    EXPECT_EQ(column[2], -3.0f);
}
