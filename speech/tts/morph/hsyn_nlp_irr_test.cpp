#include "hsyn_nlp_irr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hsyn_morph_testdata.h"
#include "hsyn_nlp_dict.h"
#include "hsyn_nlp_morph.h"

namespace {

TEST(IrrTable, PatternsByLengthAndHandlers) {
    const int sizes[5] = {4, 113, 187, 29, 10};
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(IrrPatternCount(n), sizes[n - 1]) << n;
    struct Case {
        const char* pattern;
        int handlers[3];
    };
    const Case cases[] = {{"ga", {0, 1, 17}},     {"m8", {12, 13, 19}},  {"ow", {4, -1, -1}},
                          {"kye", {15, 17, -1}},  {"yaN", {11, -1, -1}}, {"Lle", {5, -1, -1}},
                          {"onela", {10, -1, -1}}};
    for (const Case& c : cases) {
        const IRRTABLE& table = IrrTables()[std::string(c.pattern).size() - 1];
        int handlers[3];
        ASSERT_EQ(BinSearch(table.irr_tbl, table.size, c.pattern, handlers), 1) << c.pattern;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(handlers[i], c.handlers[i]) << c.pattern;
    }
    int none[3];
    EXPECT_EQ(BinSearch(IrrTables()[1].irr_tbl, IrrTables()[1].size, "zz", none), 0);
}

// Where the marks land: (word letters, letter, handler, marked).
TEST(IrrMarks, ContextChecksDecideTheMarks) {
    struct Case {
        const char* letters;
        int letter;
        int handler;
        bool marked;
    };
    const Case cases[] = {
        {"ke", 0, 0, true},         // 커: the stem 크 before 어
        {"dowa", 2, 4, true},       // 도와: w read as the final B of 돕
        {"dowa", 2, 16, true},      // ... or as the o of 오 before 아
        {"ge", 0, 0, true},         // "ge" at the word's end passes
        {"geM", 0, 0, false},       // followed by a letter that cannot begin the ending
        {"gwa", 0, 16, false},      // 과: w right after an initial consonant
        {"haGgyoda", 6, 19, true},  // 학교다: the copula before 다
        {"haGgyoda", 6, 1, false},  // no ㄹ to restore at the end of the word
        {"buLle", 2, 5, true},      // 불러: 부르
        {"hayaN", 3, 11, true},     // 하얀: 하얗
    };
    std::unique_ptr<MAContext> context(NewContext());
    ASSERT_TRUE(LoadBuiltDictionary());
    for (const Case& c : cases) {
        PreMorphAn(c.letters, context.get());
        EXPECT_EQ(context->inputWP[c.letter].irr[c.handler] == 'o', c.marked)
            << c.letters << " letter " << c.letter << " handler " << c.handler;
    }
    CloseDict();
}

TEST(IrrCategories, PredicatesEndingsAndTheCopula) {
    InitTagTables();
    EXPECT_TRUE(CatCheck('p', TagIdx("vb")));
    EXPECT_TRUE(CatCheck('p', TagIdx("xj")));
    EXPECT_FALSE(CatCheck('p', TagIdx("nc")));
    EXPECT_TRUE(CatCheck('e', TagIdx("ed")));
    EXPECT_FALSE(CatCheck('e', TagIdx("xn")));
    EXPECT_TRUE(CatCheck('d', TagIdx("pp")));
    EXPECT_TRUE(CatCheck('d', TagIdx("ep")));
    EXPECT_FALSE(CatCheck('x', TagIdx("vb")));
}

}  // namespace
