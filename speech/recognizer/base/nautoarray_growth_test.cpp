// The growable array's remaining edge cases: growth by either access, assignment resetting spare
// slots, and fromArray keeping what lies beyond the new size.
#include <gtest/gtest.h>

#include "base/nautoarray.h"
#include "base/nerror_test_util.h"

TEST(NAutoArrayGrowthTest, EitherAccessGrowsTheSameWay) {
    struct Case {
        bool bReadOnly;
        unsigned int nStartSize;
        unsigned int nIndex;
        unsigned int nSize;
        unsigned int nCapacity;
        bool bSameBlock;
    };
    // Rows starting at size 2 own eight slots. Index 5 or 7 lies within them, so only the size
    // moves, to 6 or 8. Index 8 is the first outside: nine elements times the factor 2 give 18
    // slots in a new block, into which "kept" must be carried over.
    const Case cases[] = {
        {false, 0, 0, 1, 2, false}, {true, 0, 0, 1, 2, false},  {true, 0, 9, 10, 20, false},
        {true, 2, 5, 6, 8, true},   {true, 2, 8, 9, 18, false}, {false, 2, 7, 8, 8, true},
    };
    for (Case const& c : cases) {
        NAutoArray<NString> a;
        if (c.nStartSize != 0) {
            a.resize(c.nStartSize, 8);
            a[0] = "kept";
        }
        // Taken only when there are elements: on an empty array a[0] would itself grow it to one
        // element and two slots.
        NString const* pBlock = c.nStartSize != 0 ? &a[0] : nullptr;
        // The cast selects the read-only operator, which extends the array just as the modifying
        // one does.
        if (c.bReadOnly)
            static_cast<NAutoArray<NString> const&>(a)[c.nIndex];
        else
            a[c.nIndex] = "new";
        EXPECT_EQ(a.size(), c.nSize) << c.nIndex;
        EXPECT_EQ(a.capacity(), c.nCapacity) << c.nIndex;
        if (c.nStartSize != 0) {
            EXPECT_EQ(&a[0] == pBlock, c.bSameBlock) << c.nIndex;
            EXPECT_EQ(Text(a[0]), "kept");
        }
    }
    NAutoArray<int> readOnly(2);
    readOnly.resize(2, 8);
    readOnly.m_bAutoInit = false;
    EXPECT_EQ(ThrownText([&] { static_cast<NAutoArray<int> const&>(readOnly)[5]; }),
              "NAutoArray::operator[] AutoInit=false and out-of-bounds (size = 2, [] = 5)");
    // This index is refused because adding one to it would wrap to a size of zero.
    EXPECT_EQ(ThrownText([&] { static_cast<NAutoArray<int> const&>(NAutoArray<int>())[0xFFFFFFFFu]; }),
              "NAutoArray::operator[] - access out of integer bound");
}

TEST(NAutoArrayGrowthTest, AssignmentAndFromArrayKeepCapacityAndSlots) {
    NAutoArray<int> a;
    const int anValues[] = {1, 2, 3, 4, 5, 6, 7};
    a = NArray<int>(anValues, 7);
    int* pBlock = &a[0];
    // The 14 slots from the previous assignment, seven elements times 2, stay allocated; only the
    // size drops to zero.
    a = NArray<int>();
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.capacity(), 14u);
    // Each read lies one past the current end and extends the size by one within the capacity, so
    // the block is unchanged afterwards.
    for (unsigned int i = 0; i < 14; ++i)
        EXPECT_EQ(a[i], 0) << i;  // spare slots were reset to T()
    EXPECT_EQ(&a[0], pBlock);

    a = NArray<int>(anValues, 7);
    a = a;
    EXPECT_EQ(a.size(), 7u);
    EXPECT_EQ(a[6], 7);

    NAutoArray<int> b;
    b.resize(6, 10);
    for (unsigned int i = 0; i < 6; ++i)
        b[i] = 100 + static_cast<int>(i);
    int* pOld = &b[0];
    b.fromArray(anValues, 3);
    EXPECT_EQ(&b[0], pOld);
    // The size has to be tested before b[4] is read, as that access extends the array to five
    // elements.
    EXPECT_EQ(b.size(), 3u);
    EXPECT_EQ(b[4], 104);  // the slot beyond the new size kept its value
    EXPECT_EQ(b[0], 1);
}
