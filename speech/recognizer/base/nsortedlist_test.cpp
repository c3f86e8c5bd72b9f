/*
 * Checks the order of a sorted list, its bound, the change of sense and the errors for an empty
 * list. A table of cases runs the same insertions through differing senses and bounds, with keys
 * that carry a tag so that equal ones can be told apart; the second test then takes one list
 * through sense, bound and pop in sequence.
 */
#include "base/nsortedlist.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/nerror_test_util.h"

namespace {

template <class T>
std::vector<T> Values(NSortedList<T> const& sorted) {
    std::vector<T> values;
    for (auto* p = sorted.list().firstElement(); p != nullptr; p = p->m_pNext)
        values.push_back(p->m_tValue);
    return values;
}

// A key with a payload that takes no part in the order, to see which of two equal keys is kept.
struct Keyed {
    int nKey;
    int nTag;
    bool operator<(Keyed const& other) const { return nKey < other.nKey; }
    bool operator>(Keyed const& other) const { return nKey > other.nKey; }
    // Equality looks at the tag although the order does not, so a comparison of results shows
    // which equal key survived.
    bool operator==(Keyed const& other) const { return nKey == other.nKey && nTag == other.nTag; }
};

}  // namespace

TEST(NSortedListTest, InsertionKeepsTheOrderAndTheBound) {
    struct Case {
        bool bAscending;
        unsigned int nMax;
        std::vector<Keyed> inserted;
        std::vector<Keyed> expected;
    };
    // In the fifth case the list is full with (7,0), (6,1) when (6,2) arrives. The tail 6 is not
    // strictly before 6, so the value is taken and placed at 1, ahead of its equal, and (6,1)
    // drops off the end. In the sixth case 4 is before 5, so 5 is turned away at once.
    const Case cases[] = {
        {true, 0xFFFFFFFFu, {{3, 0}, {1, 0}, {2, 0}}, {{1, 0}, {2, 0}, {3, 0}}},
        {true, 0xFFFFFFFFu, {{2, 1}, {2, 2}}, {{2, 2}, {2, 1}}},
        {false, 2, {{5, 0}, {7, 0}, {6, 0}}, {{7, 0}, {6, 0}}},
        {false, 2, {{5, 0}, {7, 0}, {6, 0}, {4, 0}}, {{7, 0}, {6, 0}}},
        {false, 2, {{7, 0}, {6, 1}, {6, 2}}, {{7, 0}, {6, 2}}},
        {true, 2, {{1, 0}, {4, 1}, {5, 0}}, {{1, 0}, {4, 1}}},
        {true, 2, {{1, 0}, {4, 1}, {4, 2}}, {{1, 0}, {4, 2}}},
        {true, 2, {{1, 0}, {4, 1}, {0, 0}}, {{0, 0}, {1, 0}}},
        {true, 0xFFFFFFFFu, {{-5, 0}, {3, 0}}, {{-5, 0}, {3, 0}}},
    };
    for (Case const& c : cases) {
        NSortedList<Keyed> sorted;
        sorted.setSense(c.bAscending);
        sorted.setMaxSize(c.nMax);
        for (Keyed const& k : c.inserted)
            sorted.insert(k);
        EXPECT_EQ(Values(sorted), c.expected);
    }
    // Compared as signed numbers, 4294967295 would be -1 and come first.
    NSortedList<unsigned int> unsignedKeys;
    unsignedKeys.insert(4294967295u);
    unsignedKeys.insert(3);
    EXPECT_EQ(Values(unsignedKeys), (std::vector<unsigned int>{3, 4294967295u}));
}

TEST(NSortedListTest, SenseBoundPopAndTheirErrors) {
    NSortedList<int> sorted;
    for (int n : {1, 2, 3})
        sorted.insert(n);
    sorted.setSense(false);
    EXPECT_EQ(Values(sorted), (std::vector<int>{3, 2, 1}));
    // Setting the same sense again must not reverse the list, which would give 1, 2, 3.
    sorted.setSense(false);
    EXPECT_EQ(Values(sorted), (std::vector<int>{3, 2, 1}));
    sorted.setSense(true);
    sorted.setMaxSize(2);
    EXPECT_EQ(Values(sorted), (std::vector<int>{1, 2}));
    EXPECT_EQ(sorted.pop(), 1);
    EXPECT_EQ(Values(sorted), (std::vector<int>{2}));
    sorted.setMaxSize(0);
    EXPECT_EQ(sorted.list().size(), 0u);
    // With a bound of 0 the test for a full list, 0 >= 0, holds while the list is empty, so the
    // error comes from the list's tail().
    EXPECT_EQ(ThrownText([&] { sorted.insert(1); }),
              "NLinkedList::tail() - cannot access tail of empty list");
    EXPECT_EQ(ThrownText([&] { sorted.pop(); }), "NSortedList::pop() - Trying to pop from empty list");

    NSortedList<int> empty;
    // There is nothing to reverse, but the sense is still stored, and clearing the values later
    // does not change it.
    empty.setSense(false);
    EXPECT_FALSE(empty.ascending());
    empty.insert(1);
    empty.insert(9);
    empty.list().reset();
    EXPECT_EQ(empty.list().size(), 0u);
    EXPECT_FALSE(empty.ascending());
}
