/*
 * Checks which diphone targets a phone string produces and what context each record carries. A
 * Piece supplies the parallel input arrays, and its Run sends them through Synthesis_Text, so
 * building and selection both take place. The tests then read MC, pSData and the target count,
 * which hold the latest run only. A voice is opened first, because Synthesis_Text builds nothing
 * while MC is null.
 */
#include "hsyn_synthesis_targets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hsyn_synthesis_engine.h"
#include "hsyn_synthesis_select.h"
#include "hsyn_synthesis_testdata.h"
#include "hsyn_synthesis_wave.h"

namespace {

struct Piece {
    std::string phones;
    std::vector<uint8_t> bnd, pit, ldur, rdur, zero;

    // The arrays have one entry per phone, as the builder indexes them together. Each '#' gets
    // boundary 3 and the other phones 0; tests overwrite single entries before Run.
    explicit Piece(const std::string& p, uint8_t pitch = 60, uint8_t dur = 30)
        : phones(p),
          bnd(p.size(), 0),
          pit(p.size(), pitch),
          ldur(p.size(), dur),
          rdur(p.size(), dur),
          zero(p.size(), 0) {
        for (size_t k = 0; k < p.size(); ++k)
            if (p[k] == '#')
                bnd[k] = 3;
    }
    // The emoticon values are cleared because Synthesis_Text copies them per target and an earlier
    // run could have left some.
    void Run() {
        std::memset(real_emoticon, 0, sizeof real_emoticon);
        Synthesis_Text(static_cast<int>(phones.size()), reinterpret_cast<unsigned char*>(&phones[0]),
                       bnd.data(), pit.data(), ldur.data(), rdur.data(), zero.data(), zero.data(),
                       zero.data());
    }
};

std::string Pair(const Mul_Cand& t) {
    return std::string(1, char(t.cph[0])) + char(t.cph[1]);
}

}  // namespace

TEST(UnitTargets, DiphonesPausesAndLetterReplacements) {
    TestVoice v;
    v.Add(TestUnit('r', 'a', 400, 400, 60), 'r', 'a');
    v.Add(TestUnit('l', 'a', 400, 400, 60), 'l', 'a');
    ASSERT_TRUE(v.Open()) << TtsDataSetError();
    struct Case {
        const char* phones;
        std::vector<std::string> pairs;
    } cases[] = {
        {"##la##", {"#r", "ra", "a#"}},
        {"##Lla##", {"#L", "Ll", "la", "a#"}},
        {"##ga##", {"ga", "a#"}},   // a pause before a plain stop gives no target
        {"##aK##", {"#a", "aK"}},   // nor a stop coda before a pause
        {"##aHa##", {"#a", "a#"}},  // no diphone with a letter that is no phone
        {"##a###a##", {"#a", "a#", "##", "##", "#a", "a#"}},
    };
    // Pairs such as "Ll" or "aK" have no unit in this voice; they still have to appear, since a
    // missing diphone remains a target.
    for (const Case& c : cases) {
        Piece p(c.phones);
        p.Run();
        std::vector<std::string> got;
        for (int k = 0; k < Synthesis_TargetCount(); ++k)
            got.push_back(Pair(MC[k]));
        EXPECT_EQ(got, c.pairs) << c.phones;
        EXPECT_EQ(g_nUnitCount, Synthesis_TargetCount());
    }
    Piece pause("####");
    pause.Run();
    ASSERT_EQ(Synthesis_TargetCount(), 1);
    EXPECT_EQ(MC[0].nCandidate, 1);
    EXPECT_EQ(MC[0].pnUnit[0], TOT_DIP_NUM + 1);
    EXPECT_EQ(pSData[0].spos, -2);
    EXPECT_EQ(pSData[0].cpit[0], 0);
}

TEST(UnitTargets, ContextFieldsOfOneTarget) {
    TestVoice v;
    v.Add(TestUnit('a', 'n', 400, 400, 60), 'a', 'n');
    ASSERT_TRUE(v.Open()) << TtsDataSetError();
    Piece p("##gangsa##");
    for (size_t k = 0; k < p.phones.size(); ++k)
        p.pit[k] = static_cast<uint8_t>(40 + k);
    // Index 5 is the second 'g', two phones after the 'a', so this 2 must turn up in bnd2[1].
    p.bnd[5] = 2;
    p.Run();
    // Targets: ga an ng gs sa a#.
    const Mul_Cand& t = MC[1];
    ASSERT_EQ(Pair(t), "an");
    EXPECT_EQ(t.lrph[0], 'g');
    EXPECT_EQ(t.lrph[1], 'g');
    EXPECT_EQ(t.lrph2[0], '#');
    EXPECT_EQ(t.lrph2[1], 's');
    EXPECT_EQ(t.lcrbnd[0], 0);
    EXPECT_EQ(t.bnd2[1], 2);
    EXPECT_EQ(t.cuv[0], 1);
    EXPECT_EQ(t.cuv[1], 1);
    EXPECT_EQ(t.tpit[0], 43);  // vowel: its pitch target
    EXPECT_EQ(t.tpit[1], 44);
    EXPECT_EQ(t.tpit2[0], 43);  // nucleus of the left phone's syllable
    EXPECT_EQ(t.tpit2[1], 0);   // 'n' is an onset letter: the nucleus two on is 'g', none
    EXPECT_EQ(t.tdur[0], 30);
    // The 'n' counts as an onset letter, so the 'a' before it ends its syllable.
    EXPECT_EQ(t.bIsBndSyllable, 1);
    EXPECT_EQ(t.nCandidate, 1);
}
