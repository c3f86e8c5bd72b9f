/*
 * Checks which indices NFreeListArray hands out through growth, release, reset and refused calls.
 * Release puts a slot at the front of the free list, growth puts the new slots ahead of older free
 * ones, and reset links them from 1 upward again. Each test works on through the same arrays, so
 * the order of earlier calls decides the indices expected later.
 */
#include "base/nfreelistarray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/nerror_test_util.h"

TEST(NFreeListArrayTest, AllocationGrowsAndReusesSlots) {
    NFreeListArray<NString> records(0, 0, 2.0f);
    EXPECT_EQ(records.size(), 0u);
    EXPECT_EQ(records.entries(), 0u);
    EXPECT_EQ(records.firstFree(), 0u);
    struct Step {
        unsigned int nIndex;
        unsigned int nSize;
    };
    // With step 0 and factor 2 a full array of size s grows to 2s + 1, so the sizes run 1, 3, 7,
    // 15.
    const Step steps[] = {{1, 1}, {2, 3}, {3, 3}, {4, 7}, {5, 7}, {6, 7}, {7, 7}, {8, 15}};
    for (Step const& s : steps) {
        const unsigned int i = records.allocate(s.nIndex - 1);
        records[i] = NString(("record " + std::to_string(i)).c_str());
        EXPECT_EQ(i, s.nIndex);
        EXPECT_EQ(records.size(), s.nSize);
        EXPECT_EQ(records.link(i), s.nIndex - 1);
    }
    // Records keep their indices through every growth.
    for (unsigned int i = 1; i <= 8; ++i)
        EXPECT_EQ(Text(records[i]), "record " + std::to_string(i));

    records.release(2);
    records.release(1);
    EXPECT_EQ(records.entries(), 6u);
    EXPECT_EQ(records.allocate(0), 1u);
    EXPECT_EQ(records.allocate(0), 2u);

    records.release(3);
    EXPECT_EQ(ThrownText([&] { records.setlink(3, 1); }),
              "NFreeListArray<TYPE>::setlink() - setting link of free element.");
    // Bit 31 is the free mark, so setlink masks it off and stores 9.
    records.setlink(4, 0x80000009u);
    EXPECT_EQ(records.link(4), 9u);

    // Growing while slots are used hands out the new slots first, in order.
    NFreeListArray<int> grown(3, 0, 2.0f);
    grown.allocate(0);
    grown.allocate(0);
    grown[2] = 22;
    grown.release(1);
    // The free list is 1, 3 here. Slots 4 and 5 go in front and 5 links to 1, which gives 4, 5, 1,
    // 3.
    grown.resize(5);
    EXPECT_EQ(grown[2], 22);
    EXPECT_EQ(grown.allocate(0), 4u);
    EXPECT_EQ(grown.allocate(0), 5u);
    EXPECT_EQ(grown.allocate(0), 1u);
    EXPECT_EQ(grown.allocate(0), 3u);
}

TEST(NFreeListArrayTest, ResizeResetAndTheirRefusals) {
    NFreeListArray<int> records(7, 0, 2.0f);
    records.allocate(0);
    // Keeping the size is refused too while a slot is used: only a size above 7 takes the growing
    // path.
    EXPECT_EQ(ThrownText([&] { records.resize(7); }),
              "NFreeListArray::resize() - can only reduce size of empty NFreeListArray");
    EXPECT_EQ(ThrownText([&] { records.resize(3); }),
              "NFreeListArray::resize() - can only reduce size of empty NFreeListArray");
    EXPECT_EQ(records.size(), 7u);
    EXPECT_EQ(records.entries(), 1u);
    records.allocate(0);
    records.allocate(0);
    records.release(2);
    records.reset();
    EXPECT_EQ(records.entries(), 0u);
    EXPECT_EQ(records.size(), 7u);
    for (unsigned int i = 1; i <= 7; ++i)
        EXPECT_EQ(records.allocate(0), i);

    NFreeListArray<int> empty(4, 0, 2.0f);
    empty.resize(4);
    EXPECT_EQ(empty.size(), 4u);
    empty.resize(0);
    EXPECT_EQ(empty.firstFree(), 0u);
    EXPECT_EQ(empty.allocate(0), 1u);

    NFreeListArray<int> stepped(2, 3, 1.0f);
    stepped.allocate(0);
    stepped.allocate(0);
    // The full array grows to 2 * 1.0 + 3 + 1 = 6 slots.
    EXPECT_EQ(stepped.allocate(0), 3u);
    EXPECT_EQ(stepped.size(), 6u);

    EXPECT_EQ(ThrownText([] { NFreeListArray<int> bad(0, 0, 0.5f); }),
              "NFreeListArray::NFreeListArray() - Growth factor must be 1.0 or greater");
    // Indices live in 31 bits: a larger array is refused instead of corrupting its links.
    EXPECT_EQ(ThrownText([&] { empty.resize(0x80000000u); }),
              "NFreeListArray::resize() - 2147483648 slots do not fit the 31-bit links");
}
