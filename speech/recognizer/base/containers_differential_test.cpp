// Drives NHeap, NMap and NLinkedList with seeded random operation streams side by side with the
// standard containers and compares every observable result. Seeds and stream lengths are fixed,
// so a failure repeats exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <list>
#include <queue>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/nerror_test_util.h"
#include "base/nheap.h"
#include "base/nlinkedlist.h"
#include "base/nmap.h"

namespace {

// Each seed gets a new generator and new containers, so a failing stream does not depend on the
// streams run before it.
constexpr unsigned int kSeeds[] = {1, 7, 2024};
constexpr int kOperations = 20000;

// True when the call threw an NString.
template <class Call>
bool Throws(Call call) {
    // Only an NString counts as the expected refusal. An exception of another type passes through
    // and fails the calling test.
    try {
        call();
    } catch (NString const&) {
        return true;
    }
    return false;
}

// A uniform value from 0 to n - 1. n must be at least 1, because n - 1 wraps for zero and would
// open the whole unsigned range; callers therefore pass a count plus one or test for zero first.
unsigned int Below(std::mt19937& random, unsigned int n) {
    return std::uniform_int_distribution<unsigned int>(0, n - 1)(random);
}

// Short keys over a small alphabet with bytes above 0x7F, so that keys collide and the signed
// byte hash matters.
std::string RandomKey(std::mt19937& random) {
    static const char acAlphabet[] = {'a', 'b', 'z', '\x80', '\xe9', '\xff'};
    // Lengths run from 0 to 3, so with six letters there are only 1 + 6 + 36 + 216 = 259 possible
    // keys, and a stream returns to each many times. The empty key is one draw in four.
    std::string sKey(Below(random, 4), ' ');
    for (char& c : sKey)
        c = acAlphabet[Below(random, sizeof(acAlphabet))];
    return sKey;
}

NString ToNString(std::string const& s) {
    return NString(s.data(), static_cast<unsigned int>(s.size()));
}

// Follows the forward links from the first element instead of using size() or the index operator,
// so a broken chain shows even where the count is right.
std::vector<unsigned int> Contents(NLinkedList<unsigned int> const& list) {
    std::vector<unsigned int> values;
    for (auto* p = list.firstElement(); p != nullptr; p = p->m_pNext)
        values.push_back(p->m_tValue);
    return values;
}

}  // namespace

TEST(ContainersDifferentialTest, HeapPopsWhatPriorityQueuePops) {
    for (unsigned int nSeed : kSeeds) {
        std::mt19937 random(nSeed);
        NHeap<int> heap;
        // std::greater puts the smallest value on top, the order in which NHeap is expected to
        // pop.
        std::priority_queue<int, std::vector<int>, std::greater<int>> reference;
        for (int i = 0; i < kOperations; ++i) {
            // Three operations in five insert, so the heap gains about one element every five
            // steps and holds some 4000 when the stream ends.
            if (Below(random, 5) < 3) {
                // Only the 200 values from -100 to 99 occur, so the heap soon holds many equal
                // elements and both signs.
                const int nValue = static_cast<int>(Below(random, 200)) - 100;
                heap.insert(nValue);
                reference.push(nValue);
            } else if (reference.empty()) {
                ASSERT_TRUE(Throws([&] { heap.pop(); })) << "seed " << nSeed << " op " << i;
            } else {
                ASSERT_EQ(heap.pop(), reference.top()) << "seed " << nSeed << " op " << i;
                reference.pop();
            }
            ASSERT_EQ(heap.size(), reference.size()) << "seed " << nSeed << " op " << i;
        }
        // Emptying both checks the order of everything left, including large values that the pops
        // of the stream never reached.
        while (!reference.empty()) {
            ASSERT_EQ(heap.pop(), reference.top());
            reference.pop();
        }
    }
}

TEST(ContainersDifferentialTest, MapAgreesWithUnorderedMap) {
    for (unsigned int nSeed : kSeeds) {
        std::mt19937 random(nSeed);
        // The bucket count asked for runs from 0 to 19, so some maps may be built with none at
        // all.
        NMap<NString, int> map(Below(random, 20));
        std::unordered_map<std::string, int> reference;
        for (int i = 0; i < kOperations; ++i) {
            const std::string sKey = RandomKey(random);
            const NString key = ToNString(sKey);
            // Taken before the switch and with count, which inserts nothing; reference[sKey] would
            // add a missing key and spoil the comparison.
            const bool bPresent = reference.count(sKey) != 0;
            // The const reference selects the read-only index operator, which must throw on a
            // missing key. The modifying one, used in cases 0 and 1, inserts it.
            const NMap<NString, int>& view = map;
            // Two draws in eight write and one removes, so the map keeps a mixture of present and
            // absent keys for the other cases to meet.
            switch (Below(random, 8)) {
                case 0:
                case 1: {
                    const int nValue = static_cast<int>(Below(random, 1000));
                    map[key] = nValue;
                    reference[sKey] = nValue;
                    break;
                }
                case 2:
                    ASSERT_EQ(map.contains(key), bPresent);
                    break;
                case 3:
                    if (bPresent) {
                        ASSERT_EQ(view[key], reference[sKey]);
                    } else {
                        ASSERT_TRUE(Throws([&] { view[key]; }));
                    }
                    break;
                // find reports a missing key by null instead of throwing, and a present one by a
                // pointer to its value.
                case 4: {
                    int* pValue = map.find(key);
                    ASSERT_EQ(pValue != nullptr, bPresent);
                    if (pValue != nullptr) {
                        ASSERT_EQ(*pValue, reference[sKey]);
                    }
                    break;
                }
                case 5:
                    if (bPresent) {
                        map.remove(key);
                        reference.erase(sKey);
                    } else {
                        ASSERT_TRUE(Throws([&] { map.remove(key); }));
                    }
                    break;
                case 6: {
                    const bool bExact = Below(random, 2) == 0;
                    const unsigned int nBuckets = Below(random, 40);
                    // An exact request for zero buckets must be refused while items are held, as
                    // they would have nowhere to go. Every other request has to succeed and leave
                    // the items in place. Should an accepted request leave no bucket, as an exact
                    // zero on an empty map may, one is added before the stream goes on.
                    if (bExact && nBuckets == 0 && !reference.empty()) {
                        ASSERT_TRUE(Throws([&] { map.resize(nBuckets, bExact); }));
                    } else {
                        map.resize(nBuckets, bExact);
                        if (map.numBuckets() == 0)
                            map.resize(1, true);
                    }
                    break;
                }
                default:
                    // Taken about once in 400 operations, some 50 times a stream, so that the map
                    // can fill up again between resets.
                    if (Below(random, 50) == 0) {
                        map.reset();
                        reference.clear();
                    }
                    break;
            }
            // Also run after the calls that must throw, so a refused removal that still changed
            // the count is caught here.
            ASSERT_EQ(map.numItems(), reference.size()) << "seed " << nSeed << " op " << i;
        }
        std::vector<std::string> keys;
        // The list needs a name: the loop walks its elements, and a temporary would be destroyed
        // before the first step.
        const NLinkedList<NString> keyList = map.keys();
        for (auto* p = keyList.firstElement(); p != nullptr; p = p->m_pNext)
            keys.push_back(Text(p->m_tValue));
        std::vector<std::string> expected;
        for (auto const& entry : reference)
            expected.push_back(entry.first);
        // The two maps list their keys in unrelated orders, so both sides are sorted first. A key
        // held twice would still show as an extra entry.
        std::sort(keys.begin(), keys.end());
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(keys, expected) << "seed " << nSeed;
    }
}

TEST(ContainersDifferentialTest, LinkedListAgreesWithList) {
    for (unsigned int nSeed : kSeeds) {
        std::mt19937 random(nSeed);
        NLinkedList<unsigned int> list;
        std::list<unsigned int> reference;
        for (int i = 0; i < kOperations; ++i) {
            // Ten values only, so the list holds duplicates and remove can be told apart from
            // removeAll.
            const unsigned int nValue = Below(random, 10);
            // The size before the operation; the cases below choose their positions from it.
            const unsigned int nSize = static_cast<unsigned int>(reference.size());
            switch (Below(random, 10)) {
                case 0:
                    list.append(nValue);
                    reference.push_back(nValue);
                    break;
                case 1:
                    list.prepend(nValue);
                    reference.push_front(nValue);
                    break;
                case 2: {
                    // Positions run one beyond the valid ones. With three elements 0 to 4 are
                    // drawn: 3 inserts at the end and 4 must throw.
                    const unsigned int nPosition = Below(random, nSize + 2);
                    if (nPosition > nSize) {
                        ASSERT_TRUE(Throws([&] { list.insert(nPosition, nValue); }));
                    } else {
                        list.insert(nPosition, nValue);
                        reference.insert(std::next(reference.begin(), nPosition), nValue);
                    }
                    break;
                }
                case 3:
                    if (reference.empty()) {
                        ASSERT_TRUE(Throws([&] { list.removeHead(); }));
                    } else {
                        list.removeHead();
                        reference.pop_front();
                    }
                    break;
                case 4:
                    if (reference.empty()) {
                        ASSERT_TRUE(Throws([&] { list.removeTail(); }));
                    } else {
                        list.removeTail();
                        reference.pop_back();
                    }
                    break;
                case 5: {
                    // Only the first match goes: removing 4 from 4, 7, 4 must leave 7, 4. An
                    // absent value must throw.
                    auto found = std::find(reference.begin(), reference.end(), nValue);
                    if (found == reference.end()) {
                        ASSERT_TRUE(Throws([&] { list.remove(nValue); }));
                    } else {
                        list.remove(nValue);
                        reference.erase(found);
                    }
                    break;
                }
                case 6:
                    // Unlike remove, this must accept a value that is not in the list and change
                    // nothing, as std::list does.
                    list.removeAll(nValue);
                    reference.remove(nValue);
                    break;
                case 7:
                    if (nSize != 0) {
                        const unsigned int nPosition = Below(random, nSize);
                        // removeElement takes the element itself, not a value, so the walk fetches
                        // the one at the drawn position. With duplicates about, removing by value
                        // could hit an earlier one.
                        auto* pElement = list.firstElement();
                        for (unsigned int k = 0; k < nPosition; ++k)
                            pElement = pElement->m_pNext;
                        list.removeElement(pElement);
                        reference.erase(std::next(reference.begin(), nPosition));
                    }
                    break;
                case 8: {
                    // The position equal to the size must throw. On an empty list 0 is the only
                    // draw, so that case is covered too.
                    const unsigned int nPosition = Below(random, nSize + 1);
                    if (nPosition == nSize) {
                        ASSERT_TRUE(Throws([&] { list[nPosition]; }));
                    } else {
                        ASSERT_EQ(list[nPosition], *std::next(reference.begin(), nPosition));
                    }
                    break;
                }
                default:
                    if (Below(random, 20) == 0) {
                        // The copy dies at the end of this block. If the list shared elements with
                        // it after the assignment, the later comparisons would read freed memory.
                        const NLinkedList<unsigned int> copy(list);
                        list = copy;
                    }
                    break;
            }
            ASSERT_EQ(list.size(), reference.size()) << "seed " << nSeed << " op " << i;
            // Guarded because front and back of an empty std::list are undefined.
            if (!reference.empty()) {
                ASSERT_EQ(list.head(), reference.front());
                ASSERT_EQ(list.tail(), reference.back());
            }
            // The list stays short (removals balance insertions), so comparing it whole is cheap.
            if (i % 16 == 0) {
                ASSERT_EQ(Contents(list), std::vector<unsigned int>(reference.begin(), reference.end()));
            }
        }
        // The last whole comparison in the loop falls on operation 19984, so this one covers the
        // fifteen after it.
        ASSERT_EQ(Contents(list), std::vector<unsigned int>(reference.begin(), reference.end()));
    }
}
