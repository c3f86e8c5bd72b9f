/*
 * Sizes a table from nothing to 3 by 5 and then down to 2 by 2, checking that the recorded counts,
 * the row array and the rows themselves stay in step.
 */
#include "base/n2darray.h"

#include <gtest/gtest.h>

TEST(N2DArrayTest, SizingRecordsRowsAndColumnsAndSizesEveryRow) {
    N2DArray<int> table;
    EXPECT_EQ(table.rows(), 0u);
    EXPECT_EQ(table.columns(), 0u);
    const unsigned int n = 5;
    table.resize(3, n);
    EXPECT_EQ(table.rows(), 3u);
    EXPECT_EQ(table.columns(), n);
    ASSERT_EQ(table.size(), 3u);
    for (unsigned int r = 0; r < 3; ++r) {
        ASSERT_EQ(table[r].size(), n);
        for (unsigned int c = 0; c < n; ++c)
            EXPECT_EQ(table[r][c], 0);
    }
    table[2][n - 1] = 42;
    EXPECT_EQ(table[2][n - 1], 42);
    table.resize(2, 2);
    EXPECT_EQ(table[1].size(), 2u);
}
