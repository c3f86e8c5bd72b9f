/*
 * Runs the unit search and its pruning step on small voices built in the test and compares what is
 * chosen. Apart from the helper test, each case adds units to a TestVoice, opens the data set,
 * fills MC by hand or through Synthesis_Text, and only then starts the search. Results come back
 * through shared globals: MC holds the ranked candidates and back pointers, q_seq one candidate
 * index per target, pSData the chosen unit's playback data. A q_seq entry is an index into pnUnit,
 * not a unit number, so the tests go through MC to name a unit.
 */
#include "hsyn_synthesis_select.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "hsyn_synthesis_engine.h"
#include "hsyn_synthesis_targets.h"
#include "hsyn_synthesis_testdata.h"
#include "hsyn_synthesis_wave.h"

namespace {

// Zeroing first leaves boundaries, pitch and duration targets at 0 and pnUnit[0] at unit 0. The
// '#' neighbours make it an isolated diphone, so a test changes context only by altering the unit.
Mul_Cand Target(char left, char right) {
    Mul_Cand t;
    std::memset(&t, 0, sizeof t);
    t.cph[0] = left;
    t.cph[1] = right;
    t.lrph[0] = t.lrph[1] = t.lrph2[0] = t.lrph2[1] = '#';
    t.nCandidate = 1;
    return t;
}

// Lists units from up to but not including to, two bytes each with the low byte first: unit 599
// becomes 87, 2. The stream closes on return, so the file is complete before the caller opens the
// data set.
void PutPenalties(const TestVoice& v, int from, int to) {
    std::ofstream out(v.File("penalty.dat"), std::ios::binary);
    for (int u = from; u < to; ++u)
        out.put(char(u & 255)).put(char(u >> 8));
}

}  // namespace

TEST(UnitSelection, OneCandidateTargetsMissingAndPauseUnits) {
    TestVoice v;
    v.Add(TestUnit('a', 'n', 400, 400, 60), 'a', 'n');
    ASSERT_TRUE(v.Open()) << TtsDataSetError();
    const int n = TOT_DIP_NUM;
    MC[0] = Target('#', '#');
    // The pause marker is set by hand here; for the absent (g, g) pair below, the marker
    // TOT_DIP_NUM has to come from the selection itself.
    MC[0].pnUnit[0] = n + 1;
    MC[1] = Target('a', 'n');
    MC[2] = Target('g', 'g');  // not in the database
    MC[3] = Target('a', 'n');
    UnitSelection_WeightedViterbi(4);
    struct Case {
        int target, unit, spos;
    } cases[] = {{0, n + 1, -2}, {1, 0, 0}, {2, n, -1}, {3, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(MC[c.target].pnUnit[q_seq[c.target]], c.unit) << c.target;
        EXPECT_EQ(pSData[c.target].spos, c.spos) << c.target;
    }
    EXPECT_EQ(pSData[0].cpit[0], 0);
    EXPECT_EQ(pSData[2].cpit[1], 0);
    // Integer scaling truncates: 60 * 5960 = 357600, and shifting right by 13 gives 43.
    EXPECT_EQ(pSData[1].cpit[0], (60 * 5960) >> 13);
    EXPECT_EQ(pSData[1].cdur[1], 400);
}

TEST(UnitSelection, UnvoicedValuesBecomeTheDefaultJoinLength) {
    TestVoice v;
    v.Add(TestUnit('s', 'a', 100, 50, 0), 's', 'a');
    v.Add(TestUnit('a', 's', 100, 100, 0), 'a', 's');
    ASSERT_TRUE(v.Open()) << TtsDataSetError();
    MC[0] = Target('s', 'a');
    MC[1] = Target('a', 's');
    UnitSelection_WeightedViterbi(2);
    // The stored pitch is 0 on both sides, yet the join still needs a length, hence 36. The second
    // unit has 100 + 100 samples and keeps it on its right side too.
    EXPECT_EQ(pSData[0].cpit[0], 36);
    EXPECT_EQ(pSData[0].cpit[1], 0);  // 150 samples: too short to hold back a period
    EXPECT_EQ(pSData[1].cpit[1], 36);
}

TEST(UnitSelection, EqualCostPredecessorsTakeTheEarlierCandidate) {
    TestVoice v;
    // Identical units make the path costs tie, so only the order of comparison decides. Each back
    // pointer must stay at 0; a search that let an equal cost replace the best one would end at 2.
    for (int k = 0; k < 3; ++k)
        v.Add(TestUnit('a', 'n', 400, 400, 60), 'a', 'n');
    for (int k = 0; k < 3; ++k)
        v.Add(TestUnit('n', 'a', 400, 400, 60), 'n', 'a');
    ASSERT_TRUE(v.Open()) << TtsDataSetError();
    MC[0] = Target('a', 'n');
    MC[1] = Target('n', 'a');
    MC[2] = Target('a', 'n');
    UnitSelection_WeightedViterbi(3);
    for (int n = 1; n < 3; ++n) {
        ASSERT_EQ(MC[n].nCandidate, 3);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(MC[n].pnPsi[c], 0) << n << "," << c;
    }
    EXPECT_EQ(q_seq[2], 0);
}

TEST(UnitSelection, ListHelpers) {
    short values[] = {5, 3, 3, 9, 1, 1};
    // The range is half open and the first of equal minima wins: over 0 to 6 the value 1 sits at 4
    // and 5, giving 4. An empty range returns its start, as 3 to 3 does.
    struct Case {
        int st, end, expected;
    } cases[] = {{0, 6, 4}, {0, 3, 1}, {2, 3, 2}, {3, 3, 3}, {1, 2, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(arg_min(c.st, c.end, values), c.expected) << c.st << "-" << c.end;
    // The cost is not symmetric: target 4 against unit 3 costs 2, target 3 against unit 4 costs 4.
    // The 9 is limited to 4 before it is compared.
    struct Bnd {
        int t, u, cost;
    } bnd[] = {{0, 3, 8}, {4, 3, 2}, {3, 4, 4}, {2, 2, 0}, {9, 0, 8}};
    for (const Bnd& b : bnd)
        EXPECT_EQ(BndCost(b.t, b.u), b.cost);
}

// More than 400 candidates with more than 400 of class 1 or better: the units of class 2 or
// better come first and the list stops at 400, so the last class-1 units are never scored.
TEST(UnitSelection, CandidateClassThreshold) {
    TestVoice v;
    // The neighbours 'g' differ from the target's '#', which lowers these units to class 1. They
    // get numbers 0 to 349, the class-2 units 350 to 449.
    auto classOne = [] {
        Unit_Data u = TestUnit('a', 'n', 400, 400, 60);
        u.lrph[0] = u.lrph[1] = 'g';
        return u;
    };
    Unit_Data classTwo = TestUnit('a', 'n', 400, 400, 60);
    classTwo.lcrbnd[1] = 1;
    for (int k = 0; k < 350; ++k)
        v.Add(classOne(), 'a', 'n');
    for (int k = 0; k < 100; ++k)
        v.Add(classTwo, 'a', 'n');
    ASSERT_TRUE(v.Write());
    // Penalise every unit but 300 to 349: they would win if they were scored.
    std::ofstream out(v.File("penalty.dat"), std::ios::binary);
    // The 100 class-2 units fill the list first, leaving room for 300 of class 1, units 0 to 299.
    // Units 300 to 349 therefore fall past the end.
    for (int u = 0; u < 450; ++u)
        if (u < 300 || u >= 350)
            out.put(char(u & 255)).put(char(u >> 8));
    // Closing flushes the buffered bytes; the data set is opened next and must find the whole
    // list.
    out.close();
    ASSERT_EQ(TtsOpenDataSet(v.Dir().c_str()), 0) << TtsDataSetError();
    EXPECT_EQ(ContextClass(Target('a', 'n'), pUData[0]), 1);
    EXPECT_EQ(ContextClass(Target('a', 'n'), pUData[400]), 2);
    MC[0] = Target('a', 'n');
    PruningCandidate_TargetCost(0);
    ASSERT_EQ(MC[0].nCandidate, TTS_MAX_CANDIDATES);
    for (int c = 0; c < MC[0].nCandidate; ++c)
        EXPECT_TRUE(MC[0].pnUnit[c] < 300 || MC[0].pnUnit[c] >= 350) << c;
}

// A diphone found through its replacement pair is capped at 600 listed units too.
TEST(UnitSelection, ReplacementListIsCapped) {
    TestVoice v;
    Unit_Data classOne = TestUnit('n', 'a', 400, 400, 60);
    // Only the first 600 units get the differing left neighbour and a penalty. Units 600 to 699
    // would rank ahead if listed, so finding one among the candidates shows that the cap failed.
    classOne.lrph[0] = 'g';
    for (int k = 0; k < 600; ++k)
        v.Add(classOne, 'n', 'a');
    for (int k = 0; k < 100; ++k)
        v.Add(TestUnit('n', 'a', 400, 400, 60), 'n', 'a');
    ASSERT_TRUE(v.Write());
    PutPenalties(v, 0, 600);
    ASSERT_EQ(TtsOpenDataSet(v.Dir().c_str()), 0) << TtsDataSetError();
    MC[0] = Target('C', 'a');  // looked up as (n, a)
    PruningCandidate_TargetCost(0);
    ASSERT_EQ(MC[0].nCandidate, TTS_MAX_CANDIDATES);
    for (int c = 0; c < MC[0].nCandidate; ++c)
        EXPECT_LT(MC[0].pnUnit[c], 600) << c;
}

// Units cut from a recording, with distractors of the same diphones from other contexts:
// the selection for the recorded phone string takes the recorded units in order.
TEST(UnitSelection, RecordedStringPicksItsConsecutiveUnits) {
    std::string phones = "##gamanibodasuL##";
    const int n = static_cast<int>(phones.size());
    std::vector<uint8_t> bnd(n, 0), pit(n, 50), dur(n, 30), zero(n, 0);
    // Boundary 3 marks the pauses at both ends and the last phone, 'L' at index 14. Index 7 is the
    // 'i', giving one weaker boundary inside the string.
    bnd[0] = bnd[1] = bnd[n - 1] = bnd[n - 2] = bnd[n - 3] = 3;
    bnd[7] = 1;
    std::vector<Mul_Cand> targets(TTS_MAX_TARGETS);
    const auto* p = reinterpret_cast<const unsigned char*>(phones.data());
    // Built into a local vector, so the contexts can be copied into units before any voice is
    // open.
    const int count = BuildUnitTargets(n, p, bnd.data(), pit.data(), dur.data(), dur.data(), zero.data(),
                                       zero.data(), zero.data(), targets.data(), nullptr);
    TestVoice v;
    std::vector<int> recorded;
    for (int k = 0; k < count; ++k) {
        const Mul_Cand& t = targets[k];
        if (t.cph[0] == '#' && t.cph[1] == '#')
            continue;
        Unit_Data u = TestUnit(t.cph[0], t.cph[1], 600, 600, t.cuv[0] ? 70 : 0);
        u.cpit[1] = t.cuv[1] ? 70 : 0;
        std::memcpy(u.lcrbnd, t.lcrbnd, 3);
        std::memcpy(u.lrph, t.lrph, 2);
        std::memcpy(u.lrph2, t.lrph2, 2);
        // The right code of unit k equals the left code of unit k + 1, so recorded neighbours
        // match at the join. The distractors carry 100 on both sides.
        u.ccep[0] = static_cast<uint8_t>(k);
        u.ccep[1] = static_cast<uint8_t>(k + 1);
        Unit_Data other = u;
        other.lrph[0] = other.lrph[1] = 'i';
        other.ccep[0] = other.ccep[1] = 100;
        // A distractor on either side of the recorded unit keeps a search that simply takes the
        // first or last candidate from passing.
        v.Add(other, t.cph[0], t.cph[1]);
        recorded.push_back(v.Add(u, t.cph[0], t.cph[1]));
        v.Add(other, t.cph[0], t.cph[1]);
    }
    v.m_set.cep.assign(TTS_TRI_TABLE_BYTES, 40);
    ASSERT_TRUE(v.Open()) << TtsDataSetError();
    std::memset(real_emoticon, 0, sizeof real_emoticon);
    Synthesis_Text(n, reinterpret_cast<unsigned char*>(&phones[0]), bnd.data(), pit.data(), dur.data(),
                   dur.data(), zero.data(), zero.data(), zero.data());
    // The counts must agree, since index k is used for MC and q_seq below.
    ASSERT_EQ(Synthesis_TargetCount(), count);
    std::vector<int> chosen;
    for (int k = 0; k < count; ++k)
        if (MC[k].cph[0] != '#' || MC[k].cph[1] != '#')
            chosen.push_back(MC[k].pnUnit[q_seq[k]]);
    EXPECT_EQ(chosen, recorded);
}
