/*
 * Checks that a queue entry's column is independent of the caller's array and that length zero
 * leaves it null.
 */
#include "search/pqnode.h"

#include <gtest/gtest.h>

#include "search/dictionary.h"
#include "search/wnode.h"

TEST(PQNode, CopiesTheColumnAndHoldsNoneForLengthZero) {
    dic_entry entry{const_cast<char*>("call"), nullptr, 0};
    WNode node(&entry);
    float column[] = {0.0f, -1.5f, -3.0f};
    PQNode copied(&node, -2.0f, column, 3, 1);
    // Changing the source now tells a copy from a shared pointer: the entry must keep -1.5.
    column[1] = 99.0f;
    ASSERT_NE(nullptr, copied.column);
    EXPECT_NE(column, copied.column);
    EXPECT_EQ(-1.5f, copied.column[1]);
    EXPECT_EQ(3, copied.length);
    EXPECT_EQ(1, copied.start);
    EXPECT_TRUE(copied.words.empty());

    PQNode empty(&node, 0.0f, column, 0, 0);
    EXPECT_EQ(nullptr, empty.column);
    EXPECT_EQ(0, empty.length);
}
