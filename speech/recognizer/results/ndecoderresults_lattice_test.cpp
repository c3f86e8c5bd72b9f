// The decoder results' lattices and N-best lists: the one-best chain and its text, the headers,
// the N-best lattice of a search lattice, distinct hypotheses best first and their cache, and the
// N best state paths with their segmentations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/nerror_test_util.h"
#include "results/ndecoderresults.h"
#include "results/ndecoderresults_test_util.h"

namespace {

using Fixture = CYesNoFixture;
using Record = NHistoryRecord;

// Checks the lattices and N-best results by turning them into short strings or comparing single
// fields. Nodes are written as word/variant@time and live arcs as from>to=acoustic,lm, so one
// comparison covers shape, numbering and scores. Most N-best cases share the search lattice of
// WordLattice, whose four complete paths score -30, -32, -33 and -42. Scores are fixed-point with
// a scale of 1024, which is why printed values are these numbers divided by 1024.
std::string Nodes(NHTKNetwork const& lattice) {
    std::string text;
    for (unsigned int i = 0; i < lattice.numNodes(); ++i) {
        NHTKNodeContent const& n = lattice.node(i).content;
        char time[16];
        std::snprintf(time, sizeof time, "%.2f", static_cast<double>(n.time));
        text += (text.empty() ? "" : " ") + Text(n.word) + "/" + std::to_string(n.variant) + "@" + time;
    }
    for (unsigned int a = 0; a < lattice.numArcs(); ++a)
        if (lattice.arc(a).ok)
            text += " " + std::to_string(lattice.arc(a).from) + ">" + std::to_string(lattice.arc(a).to) +
                    "=" + std::to_string(lattice.arc(a).content.acousticScore) + "," +
                    std::to_string(lattice.arc(a).content.lmScore);
    return text;
}

// Writes each hypothesis as its words followed by acoustic,lm, with bars between hypotheses, so
// the order of the list is checked as well.
std::string Hypotheses(NNBestHypothesisList const& list) {
    std::string text;
    for (auto* h = list.firstElement(); h != nullptr; h = h->m_pNext) {
        text += text.empty() ? "" : " | ";
        for (auto* w = h->m_tValue.words.firstElement(); w != nullptr; w = w->m_pNext)
            text += Text(w->m_tValue.word) + " ";
        text += std::to_string(h->m_tValue.acoustic) + "," + std::to_string(h->m_tValue.lm);
    }
    return text;
}

TEST(DecoderResultsLattice, TheOneBestChainGrowsWithTheWordsAndEndsOnceComplete) {
    const Fixture f;
    NDecoderResults results;
    f.configure(results);
    results.setFrameLen(0.01f);
    // Before any result the chain is just its root, and the text reports no nodes at all.
    EXPECT_EQ(Nodes(results.getSkinnyLattice()), "!NULL/0@0.00");
    EXPECT_EQ(Text(results.printLattice(NString())), "VERSION=1.0\nN=0  L=0\n");
    results.setPartialStateResults(Fixture::YesNo(2));
    EXPECT_EQ(Nodes(results.getSkinnyLattice()), "!NULL/0@0.00 YES/1@0.03 0>1=10,0");
    results.setPartialStateResults(Fixture::YesNo(4));
    // The second partial result extends the first: the YES node and its arc stay and NO is
    // appended behind them.
    EXPECT_EQ(Nodes(results.getSkinnyLattice()), "!NULL/0@0.00 YES/1@0.03 NO/2@0.05 0>1=10,0 1>2=15,0");
    results.setStateResults(Fixture::YesNo(4));
    const std::string complete = "!NULL/0@0.00 YES/1@0.03 NO/2@0.05 !NULL/0@0.05 0>1=10,0 1>2=15,0 2>3=0,0";
    EXPECT_EQ(Nodes(results.getSkinnyLattice()), complete);
    // Asking again must not add another end node.
    EXPECT_EQ(Nodes(results.getSkinnyLattice()), complete);
    // The raw scores 10 and 15 divided by 1024 are 0.0098 and 0.0146, so both print as 0.01.
    EXPECT_EQ(Text(results.printLattice(NString("UTTERANCE=yes-no\n"))),
              "VERSION=1.0\n"
              "UTTERANCE=yes-no\n"
              "N=4  L=3\n"
              "I=0    t=0.00  W=!NULL\n"
              "I=1    t=0.03  W=YES                 v=1  \n"
              "I=2    t=0.05  W=NO                  v=2  \n"
              "I=3    t=0.05  W=!NULL\n"
              "J=0     S=0    E=1    a=0.01      l=0.000   \n"
              "J=1     S=1    E=2    a=0.01      l=0.000   \n"
              "J=2     S=2    E=3    a=0.00      l=0.000   \n");
    // A best path that rewrites the past starts the chain again.
    results.setStateResults(Fixture::YesNo(2));
    // NO is gone and the end node now carries the time of YES, which shows that the chain was
    // rebuilt and not extended.
    EXPECT_EQ(Nodes(results.getSkinnyLattice()), "!NULL/0@0.00 YES/1@0.03 !NULL/0@0.03 0>1=10,0 1>2=0,0");
}

TEST(DecoderResultsLattice, HeaderEntriesGoToBothLatticesExceptScaleAndPenalty) {
    const Fixture f;
    NDecoderResults unbound;
    // Converting the penalty needs the scale of the models, so this key fails on an object that
    // was never configured.
    EXPECT_EQ(
        ThrownText([&] { unbound.addToLatticeHeader(NString("wdpenalty"), NString("-2.0")); }),
        "NDecoderResults::addToLatticeHeader() - acoustic models have not been set (need fix-point scaling)");
    NDecoderResults results;
    f.configure(results);
    results.addToLatticeHeader(NString("lattype"), NString("NBEST"));
    results.addToLatticeHeader(NString("latprune"), NString("30"));
    // The empty value takes back the entry set one line earlier.
    results.addToLatticeHeader(NString("latprune"), NString());
    results.addToLatticeHeader(NString("wdpenalty"), NString("-2.0"));
    results.addToLatticeHeader(NString("lmscale"), NString("3.5"));
    NHTKNetwork& one = results.getSkinnyLattice();
    // An empty lattice is enough to let getRealLattice build; the header entries added before must
    // survive that build.
    results.setStateResultsLattice(NDecoderResults::StateLattice());
    NHTKNetwork& many = results.getRealLattice();
    for (NHTKNetwork* lattice : {&one, &many}) {
        EXPECT_EQ(Text(lattice->header()[NString("lattype")]), "NBEST");
        EXPECT_FALSE(lattice->header().contains(NString("latprune")));
        EXPECT_FALSE(lattice->header().contains(NString("lmscale")));
    }
    // -2.0 times 1024, stored as an integer.
    EXPECT_EQ(one.wordPenalty(), -2048);
    EXPECT_EQ(one.LMScale(), 3.5f);
    // The N-best lattice keeps its neutral penalty and scale, since these two keys reach the
    // one-best lattice alone.
    EXPECT_EQ(many.wordPenalty(), 0);
    EXPECT_EQ(many.LMScale(), 1.0f);
    results.resetLatticeHeader();
    EXPECT_EQ(one.header().numItems(), 0u);
    EXPECT_EQ(many.header().numItems(), 0u);
}

// A lattice of word ends as a search leaves it: YES then NO (twice, YES ending at different
// frames), YES then a state without a word then NO, and NO then YES.
NDecoderResults::StateLattice WordLattice() {
    NDecoderResults::StateLattice lattice;
    lattice.setScale(1024.0f);
    // The end node is added first, so the arcs into it run from a higher to a lower number and the
    // lattice must be sorted before paths can be searched.
    const unsigned int end = lattice.addNode(Record{Record::kNoState, -30, 5});
    const unsigned int yes = lattice.addNode(Record{3, -10, 3});
    const unsigned int no = lattice.addNode(Record{5, -25, 5});
    const unsigned int yesEarly = lattice.addNode(Record{3, -11, 2});
    const unsigned int between = lattice.addNode(Record{2, -20, 4});
    const unsigned int noFirst = lattice.addNode(Record{5, -12, 3});
    const unsigned int yesLast = lattice.addNode(Record{3, -40, 5});
    // The best path costs -10 for reaching YES, -15 here and -5 to the end, which gives the -30
    // recorded in the end node.
    lattice.addArc(yes, no, -15);
    lattice.addArc(no, end, -5);
    // The early YES gives -11 - 16 - 5 = -32, with the same words as the best path.
    lattice.addArc(yesEarly, no, -16);
    // The detour gives -10 - 12 - 6 - 5 = -33 and has one node more.
    lattice.addArc(yes, between, -12);
    lattice.addArc(between, no, -6);
    // NO then YES gives -12 - 28 - 2 = -42.
    lattice.addArc(noFirst, yesLast, -28);
    lattice.addArc(yesLast, end, -2);
    return lattice;
}

TEST(DecoderResultsNBest, DistinctWordSequencesBestFirstEachWithItsWholeScore) {
    const Fixture f;
    NDecoderResults unbound;
    EXPECT_EQ(ThrownText([&] { unbound.getRealLattice(); }),
              "NDecoderResults::doLatticeFrameLevelAssignments() - results object not configured");
    NDecoderResults results;
    f.configure(results);
    results.setFrameLen(0.01f);
    // Once configured, the next thing missing is the lattice, so the error changes.
    EXPECT_EQ(ThrownText([&] { results.getRealLattice(); }),
              "NDecoderResults::doLatticeFrameLevelAssignments() - lattice of state network paths not set");
    results.setStateResultsLattice(WordLattice());
    // The root in front of the first word ends carries their scores; ends are !NULL.
    EXPECT_EQ(
        Nodes(results.getRealLattice()),
        "!NULL/0@0.00 NO/2@0.03 YES/1@0.05 YES/1@0.02 YES/1@0.03 !NULL/0@0.04 NO/2@0.05 !NULL/0@0.05 "
        "0>1=-12,0 0>3=-11,0 0>4=-10,0 1>2=-28,0 2>7=-2,0 3>6=-16,0 4>5=-12,0 4>6=-15,0 5>6=-6,0 6>7=-5,0");
    // YES NO through YES at frame 2 repeats the best words over as many nodes: left out. The path
    // through the state without a word has one node more: a hypothesis of its own.
    EXPECT_EQ(Hypotheses(results.getNBestList(5, 0)), "YES NO -30,0 | YES NO -33,0 | NO YES -42,0");
    // A variant number is shown only above 1, so YES stays bare and NO becomes NO(2); -30 / 1024
    // prints as -0.029.
    EXPECT_EQ(Text(results.printNBestList(5, 0, true)),
              "YES NO(2) [-0.029]\nYES NO(2) [-0.032]\nNO(2) YES [-0.041]\n");
    // The first 45 characters are exactly the first line with its line end.
    EXPECT_EQ(Text(results.printNBestList(5, 0, false)).substr(0, 45),
              "YES NO(2) [Sc=-0.029 Ac+Dur=-0.029 LM=0.000]\n");
}

TEST(DecoderResultsNBest, TheListIsKeptPerSizeUntilTheNextLattice) {
    const Fixture f;
    NDecoderResults results;
    f.configure(results);
    results.setStateResultsLattice(WordLattice());
    NNBestHypothesisList const& list = results.getNBestList(3, 0);
    EXPECT_EQ(list.size(), 3u);
    // The examination limit is not compared: the kept list comes back.
    EXPECT_EQ(results.getNBestList(3, 1).size(), 3u);
    // Another size discards the kept list and builds a new one.
    EXPECT_EQ(results.getNBestList(2, 0).size(), 2u);
    EXPECT_EQ(results.getNBestList(2, 2).size(), 2u);
    // With two paths examined, -30 and -32, the second repeats YES NO and is dropped, so one
    // hypothesis is left although four were asked for.
    EXPECT_EQ(results.getNBestList(4, 2).size(), 1u);
    // Size 0 right after a new lattice is the empty list, without building anything: an unbound
    // object answers it too.
    NDecoderResults unbound;
    unbound.setStateResultsLattice(WordLattice());
    EXPECT_EQ(unbound.getNBestList(0, 0).size(), 0u);
    // A new lattice drops the kept list of size 4; the queries for sizes 0 and 1 start afresh.
    results.setStateResultsLattice(WordLattice());
    EXPECT_EQ(results.getNBestList(0, 0).size(), 0u);
    EXPECT_EQ(results.getNBestList(1, 0).size(), 1u);
    // Each of the two lines before it has 19 characters, line end included, so the third
    // hypothesis begins at 38.
    EXPECT_EQ(Text(results.printNBestList(7, 0, true)).find("NO(2) YES"), 38u);
}

TEST(DecoderResultsNBest, StatePathsAndTheirSegmentations) {
    const Fixture f;
    NDecoderResults results;
    f.configure(results);
    NDecoderResults::StateLattice lattice;
    lattice.setScale(1024.0f);
    const unsigned int a = lattice.addNode(Record{2, -5, 3});
    const unsigned int b = lattice.addNode(Record{4, -9, 5});
    lattice.addArc(a, b, -4);
    results.setStateResultsLattice(lattice);
    NArray<NSegmentation> segs;
    NArray<int> scores;
    results.getNBestStateSegmentations(3, segs, scores);
    // Three paths are asked for but the lattice has one, and both arrays shrink to that.
    ASSERT_EQ(segs.size(), 1u);
    ASSERT_EQ(scores.size(), 1u);
    // The record score -5 of the first node plus the arc score -4.
    EXPECT_EQ(scores[0], -9);
    ASSERT_EQ(segs[0].size(), 2u);
    // A segment starts at its record's own frame and lasts until the next record: from 3 to 5
    // here.
    EXPECT_EQ(segs[0][0].start, 3u);
    EXPECT_EQ(segs[0][0].length, 2u);
    EXPECT_EQ(segs[0][0].label, 0u);
    // The record's score is passed on as it stands, not as a difference to its neighbour.
    EXPECT_EQ(segs[0][0].acoustic, -5);
    EXPECT_EQ(segs[0][1].start, 5u);
    // Nothing follows the last record, so its segment is empty.
    EXPECT_EQ(segs[0][1].length, 0u);
    EXPECT_EQ(segs[0][1].label, 1u);
    EXPECT_EQ(segs[0][1].pron, 1u);

    NLinkedList<NDecoderResults::NSinglePath> paths;
    results.setStateResultsLattice(WordLattice());
    results.getNBestPath(10, paths);
    // Every path, repeats included: four, the best scoring the search's -30.
    ASSERT_EQ(paths.size(), 4u);
    EXPECT_EQ(paths[0].score, -30);
    EXPECT_EQ(paths[3].score, -42);
    // The verification prints to standard output, so the output has to be captured.
    testing::internal::CaptureStdout();
    results.NBestVerification(2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "-0.029297\n-0.031250\n");

    NDecoderResults empty;
    f.configure(empty);
    // The list still holds the four paths from above; the call must replace them even when there
    // is nothing to find.
    empty.getNBestPath(3, paths);
    EXPECT_EQ(paths.size(), 0u);
}

}  // namespace
