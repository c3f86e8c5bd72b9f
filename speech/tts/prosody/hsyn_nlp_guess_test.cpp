/*
 * Runs the five word-boundary guessers over a table of tagged words and compares each 0 or 1
 * answer with the expected one. A row's morpheme string becomes a sentence record, and the row's
 * guesser is asked about word 0 of it. Neighbouring rows often differ in one thing only, such as
 * the prefix length, the next morpheme or its tag, so a failing row points at the condition that
 * moved.
 */
#include "hsyn_nlp_guess.h"

#include <gtest/gtest.h>

#include "hsyn_nlp_phrasing_testdata.h"

namespace {

using Guesser = int (*)(int, int, PSENTENCE, int);

// Each case: one word's morphemes, the morpheme after which it would end, the prefix's length
// in bytes, the guesser and its answer.
TEST(WordBoundaryGuessTest, RulesInOrder) {
    struct Case {
        const char* morphemes;
        // `pos` counts morphemes from 0. `sum` is handed over as written and not computed from the
        // morphemes, so a row can pair a word with a length of its own choosing: 빨리 is tried with
        // 4 bytes and again with 2.
        int pos, sum;
        Guesser guess;
        int expected;
    };
    // The length limit shows where morphemes repeat: 거실+을 before 청소 may end at 6 bytes but not at
    // 2, and 청소하+ㄴ before 방 at 6 but not at 4. A changed threshold should flip one row of such a
    // pair.
    const Case cases[] = {
        // Adverbs: never before 하/해 or the suffixes, never for a one-syllable prefix.
        {"빨리/A+청소/NC", 0, 4, IsUnknownAdv, 1},
        {"빨리/A+청소/NC", 0, 2, IsUnknownAdv, 0},
        {"조용/A+히/XPA", 0, 4, IsUnknownAdv, 0},
        {"깨끗/A+하/XPA", 0, 4, IsUnknownAdv, 0},
        {"빨리/A+,/SYM_COMMA", 0, 4, IsUnknownAdv, 0},
        {"청소/NC+빨리/A", 0, 4, IsUnknownAdv, 1},
        // Determiners.
        {"모든/MD+방/NC", 0, 4, IsUnknownDet, 1},
        {"모든/MD+개/NBU", 0, 4, IsUnknownDet, 0},
        {"모든/MD+데/NC", 0, 4, IsUnknownDet, 0},
        {"새/MD+방/NC", 0, 2, IsUnknownDet, 0},
        {"방/NC+새/M+집/NC", 1, 2, IsUnknownDet, 1},
        {"방/NC+새/M+다/EF", 1, 2, IsUnknownDet, 0},
        {"거실/NC+이/JCS+그/M", 1, 6, IsUnknownDet, 1},
        {"거실/NC+그/M", 0, 4, IsUnknownDet, 0},
        // Particles.
        {"거실/NC+을/JCO+청소/NC", 1, 6, IsUnknownParticle, 1},
        {"거실/NC+을/JCO+청소/NC", 1, 2, IsUnknownParticle, 0},
        {"거실/NC+을/JCO+도/NC", 1, 6, IsUnknownParticle, 0},
        {"거실/NC+도/JX+가/JCS", 1, 6, IsUnknownParticle, 0},
        {"거실/NC+도/JX+만/JX", 1, 6, IsUnknownParticle, 1},
        {"거실/NC+이/JCS+다/EF", 1, 6, IsUnknownParticle, 0},
        {"거실/NC+이/JCS+만/JX", 1, 6, IsUnknownParticle, 1},
        {"청소/NC+기/XPANC+개/NBU", 1, 6, IsUnknownParticle, 1},
        {"청소/NC+기/XPANC+만/NBU", 1, 6, IsUnknownParticle, 0},
        {"청소/NC+적/XPANC+개/NBU", 1, 6, IsUnknownParticle, 0},
        {"청소/NC+기/XPANC+로/NC", 1, 6, IsUnknownParticle, 0},
        {"청소/NC+기/XPANC+방/NC", 1, 6, IsUnknownParticle, 1},
        {"기/XPANC+방/NC", 0, 2, IsUnknownParticle, 0},
        {"청소/NC+기/XPANC+방/PV", 1, 4, IsUnknownParticle, 0},
        {"청소/NC+기/XPANC+방/PV", 1, 6, IsUnknownParticle, 1},
        // Endings.
        {"빠르/PA+게/ECS+청소/NC", 1, 2, IsUnknownEnding, 1},
        {"하/PV+ㄴ/ETM+너/NPP", 1, 2, IsUnknownEnding, 1},
        {"하/PV+ㄴ/ETM+방/NC", 1, 2, IsUnknownEnding, 0},
        {"청소하/PV+ㄹ/ETM+수/NB", 1, 6, IsUnknownEnding, 1},
        {"청소하/PV+ㄹ/ETM+데/NB", 1, 6, IsUnknownEnding, 0},
        {"청소하/PV+ㄴ/ETM+방/NC", 1, 6, IsUnknownEnding, 1},
        {"청소하/PV+ㄴ/ETM+방/NC", 1, 4, IsUnknownEnding, 0},
        {"청소하/PV+고/ECS+가/PV", 1, 8, IsUnknownEnding, 1},
        {"청소하/PV+고/ECS+.,/SYM_PERIOD", 1, 8, IsUnknownEnding, 0},
        {"고맙/PA+어/ECS+하/PV", 1, 6, IsUnknownEnding, 0},
        {"닦/PV+어/ECS+주/PV", 1, 6, IsUnknownEnding, 1},
        {"청소/NC+만/JX+하/PV", 1, 6, IsUnknownEnding, 0},
        {"청소만/NC+하/PV", 0, 6, IsUnknownEnding, 0},
        {"거실/NC+청소/PV", 0, 4, IsUnknownEnding, 1},
        // Nouns.
        {"거실은/NC+방/NC", 0, 6, IsUnknownNoun, 1},
        {"거실로/NC+가방/NC", 0, 6, IsUnknownNoun, 0},
        {"거실로/NC+방/NC", 0, 6, IsUnknownNoun, 1},
        {"거실/NC+방/NC", 0, 4, IsUnknownNoun, 0},
        {"우리거실/NC+방문/NC", 0, 12, IsUnknownNoun, 1},
        {"셋/MN+방/NC", 0, 2, IsUnknownNoun, 1},
        {"셋/MN+이/JCS", 0, 2, IsUnknownNoun, 0},
        {"할/PV+데/NB+가/NC", 1, 4, IsUnknownNoun, 1},
        {"할/PV+데/NB+다/EF", 1, 4, IsUnknownNoun, 0},
        {"거실/NCA+하/XPV", 0, 8, IsUnknownNoun, 0},
        {"청소거실/NCA+방/XPV", 0, 8, IsUnknownNoun, 1},
        {"서울/NPROPER+거실방/NC", 0, 8, IsUnknownNoun, 1},
        {"서울/NPROPER+거실로/NC", 0, 8, IsUnknownNoun, 0},
        // Bad places: a morpheme past the word's last or another word.
        {"거실/NC+방/NC", 5, 4, IsUnknownNoun, 0},
        {"거실/NC+방/NC", -1, 4, IsUnknownParticle, 0},
    };
    for (const Case& c : cases) {
        // Each row gets a fresh record, so no case depends on the one before it.
        auto s = MorphemeRecord(c.morphemes);
        EXPECT_EQ(c.guess(0, c.pos, s.get(), c.sum), c.expected)
            << c.morphemes << " after " << c.pos << ", " << c.sum;
    }
    // The loop passes word 0 throughout, so a word index past the record's only word needs its own
    // call. The 12 bytes are a length that a noun row above accepts.
    auto s = MorphemeRecord("거실/NC+방/NC");
    EXPECT_EQ(IsUnknownNoun(1, 0, s.get(), 12), 0);
}

}  // namespace
