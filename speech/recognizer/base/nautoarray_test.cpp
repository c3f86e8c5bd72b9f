/*
 * Checks how NAutoArray grows, which switch governs which access, and how its capacity follows
 * each way of changing the size. Growth needs both a permitted access past the end and an index
 * beyond the capacity; within the capacity only the size changes.
 */
#include "base/nautoarray.h"

#include <gtest/gtest.h>

#include "base/nerror_test_util.h"

TEST(NAutoArrayTest, AccessPastTheEndGrowsByTheFactor) {
    struct Case {
        unsigned int nIndex;
        float fFactor;
        unsigned int nSize;
        unsigned int nCapacity;
    };
    // The product is truncated and never falls below the size needed: 5 times 1.5 is 7.5 and gives
    // 7, while 10 times 0.5 gives 5 and is raised to 10. Factors of zero or less ask for no spare
    // slots.
    const Case cases[] = {{0, 2.0f, 1, 2},   {9, 2.0f, 10, 20},  {9, 1.0f, 10, 10}, {9, 0.5f, 10, 10},
                          {9, 0.0f, 10, 10}, {9, -1.0f, 10, 10}, {4, 1.5f, 5, 7}};
    for (const Case& c : cases) {
        NAutoArray<int> a;
        a.m_fGrowthFactor = c.fFactor;
        a[c.nIndex] = 3;
        EXPECT_EQ(a.size(), c.nSize) << c.nIndex << " x" << c.fFactor;
        EXPECT_EQ(a.capacity(), c.nCapacity) << c.nIndex << " x" << c.fFactor;
        EXPECT_EQ(a[c.nIndex], 3);
    }

    NAutoArray<int> a;
    a[0] = 1;
    int* pBlock = &a[0];
    a[1] = 2;  // within the capacity: appended in place
    EXPECT_EQ(&a[0], pBlock);
    EXPECT_EQ(a.size(), 2u);
}

TEST(NAutoArrayTest, SwitchesGovernTheirAccess) {
    NAutoArray<int> a(3);
    a.m_bAutoResize = false;
    EXPECT_EQ(ThrownText([&] { a[5]; }),
              "NAutoArray::operator[] AutoResize=false and out-of-bounds (size = 3, [] = 5)");
    EXPECT_EQ(a.size(), 3u);
    NAutoArray<int> const& view = a;
    // A plain read is enough to grow the array, since AutoInit is still on; AutoResize does not
    // affect it.
    view[5];
    EXPECT_EQ(a.size(), 6u);

    NAutoArray<int> b(2);
    b.m_bAutoInit = false;
    NAutoArray<int> const& bView = b;
    EXPECT_EQ(ThrownText([&] { bView[4]; }),
              "NAutoArray::operator[] AutoInit=false and out-of-bounds (size = 2, [] = 4)");
    // With AutoInit off the modifying access still grows the array.
    b[4] = 1;
    EXPECT_EQ(b.size(), 5u);
    EXPECT_EQ(ThrownText([&] { b[0xFFFFFFFFu]; }), "NAutoArray::operator[] - access out of integer bound");
}

TEST(NAutoArrayTest, CapacityAlwaysMatchesTheBlock) {
    NAutoArray<int> a;
    for (int i = 0; i < 5; ++i)
        a[i] = i + 1;
    a.resize(2, 8);
    EXPECT_EQ(a.size(), 2u);
    EXPECT_EQ(a.capacity(), 8u);
    EXPECT_EQ(a[1], 2);
    // A capacity below the count is raised to it, so 3 becomes 5.
    a.resize(5, 3);
    EXPECT_EQ(a.capacity(), 5u);
    // The one-count resize leaves no capacity beyond the block.
    a.resize(3);
    EXPECT_EQ(a.capacity(), 3u);
    // Index 3 is past the three slots, so four elements times 2 give eight.
    a[3] = 9;
    EXPECT_EQ(a.capacity(), 8u);
    a.resize(0, 0);
    EXPECT_EQ(a.capacity(), 0u);

    NAutoArray<int> target;
    const int anSeven[] = {1, 2, 3, 4, 5, 6, 7};
    target = NArray<int>(anSeven, 7);
    EXPECT_EQ(target.size(), 7u);
    EXPECT_EQ(target.capacity(), 14u);
    target = NArray<int>(anSeven, 2);
    EXPECT_EQ(target.size(), 2u);
    EXPECT_EQ(target.capacity(), 14u);
    target.fromArray(anSeven, 7);
    EXPECT_EQ(target.capacity(), 14u);
    // fromArray ignores the growth factor: too small a block is replaced by one of exactly seven
    // slots, whereas assigning seven elements above made 14.
    NAutoArray<int> small(2);
    small.fromArray(anSeven, 7);
    EXPECT_EQ(small.capacity(), 7u);
    EXPECT_EQ(small[6], 7);

    NAutoArray<int> settings;
    settings.m_fGrowthFactor = 1.5f;
    settings.m_bAutoResize = false;
    NAutoArray<int> copy;
    // Assignment carries over elements only, so the target keeps its own factor and switches.
    copy = settings;
    EXPECT_TRUE(copy.m_bAutoResize);
    EXPECT_EQ(copy.m_fGrowthFactor, 2.0f);
}
