/*
 * Checks lookup in both directions, the refusal of a second index for a known symbol, and what two
 * symbols on one index do to insertion and deletion.
 */
#include "search/symbolmap.h"

#include <gtest/gtest.h>

#include <string>

TEST(SymbolMapTest, InsertLooksUpBothWaysAndRefusesAnotherIndex) {
    SymbolMap symbols;
    std::string name = "ng";
    EXPECT_TRUE(symbols.InsertSym(name.c_str(), 3));
    name = "xx";  // the map keeps its own copy
    EXPECT_EQ(symbols.Sym2Idx("ng"), 3);
    EXPECT_EQ(symbols["ng"], 3);
    EXPECT_STREQ(symbols.Idx2Sym(3), "ng");
    EXPECT_STREQ(symbols[static_cast<IDX_TYPE>(3)], "ng");

    // Repeating a known pair succeeds without a change; only a different index is refused, and
    // index 4 then stays unused.
    EXPECT_TRUE(symbols.InsertSym("ng", 3));
    EXPECT_FALSE(symbols.InsertSym("ng", 4));
    EXPECT_EQ(symbols.Sym2Idx("ng"), 3);
    EXPECT_EQ(symbols.Idx2Sym(4), nullptr);
    EXPECT_EQ(symbols.size(), 1);

    EXPECT_EQ(symbols.Sym2Idx("k"), kNoSymbol);
    EXPECT_EQ(symbols.Idx2Sym(-1), nullptr);
    EXPECT_EQ(symbols.Sym2Idx(nullptr), kNoSymbol);
}

TEST(SymbolMapTest, ASecondSymbolOfOneIndexTakesTheIndexMapAndDeleteClearsIt) {
    SymbolMap symbols;
    ASSERT_TRUE(symbols.InsertSym("a", 0));
    ASSERT_TRUE(symbols.InsertSym("b", 0));
    EXPECT_STREQ(symbols.Idx2Sym(0), "b");
    EXPECT_EQ(symbols.Sym2Idx("a"), 0);
    // The size counts indices, so two names on index 0 make one.
    EXPECT_EQ(symbols.size(), 1);

    // Deletion clears the entry of index 0, which pointed at "b" by then; "b" itself still
    // resolves by name.
    symbols.DeleteSym("a");
    EXPECT_EQ(symbols.Sym2Idx("a"), kNoSymbol);
    EXPECT_EQ(symbols.Idx2Sym(0), nullptr);
    EXPECT_EQ(symbols.Sym2Idx("b"), 0);
    symbols.DeleteSym("absent");

    ASSERT_TRUE(symbols.InsertSym("c", 5));
    symbols.clear();
    EXPECT_EQ(symbols.size(), 0);
    EXPECT_EQ(symbols.Sym2Idx("b"), kNoSymbol);
    EXPECT_EQ(symbols.Idx2Sym(5), nullptr);
}
