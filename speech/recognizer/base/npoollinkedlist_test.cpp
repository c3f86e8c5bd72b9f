/*
 * Checks lists that draw their elements from a pool: how its blocks grow, in which order freed and
 * unused slots are handed out, how long a shared pool lives, and how elements pass from one list
 * to another. Many checks compare element addresses, because values alone cannot tell a reused or
 * moved element from a copied one. A list must be empty before it changes or leaves its pool,
 * which decides the order of calls here. A separate test covers the string hash's bucket counts
 * and what it owns.
 */
#include "base/npoollinkedlist.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/nerror_test_util.h"
#include "base/nstringhash.h"

namespace {

std::vector<unsigned int> Values(NLinkedList<unsigned int> const& list) {
    std::vector<unsigned int> values;
    for (auto* p = list.firstElement(); p != nullptr; p = p->m_pNext)
        values.push_back(p->m_tValue);
    return values;
}

// Works out the expected sizes from the growth rule instead of reading them from the pool, whose
// own record is private; the comparison with the pool's nominal size ties the two together.
// nFirstNominal must be the value the pool had before its first block.
std::vector<unsigned int> BlockSizes(NElementPool<unsigned int> const& pool, unsigned int nFirstNominal) {
    // Each block holds trunc(nominal x 1.5) + 1 elements and adds that many to the nominal size.
    std::vector<unsigned int> sizes;
    unsigned int nNominal = nFirstNominal;
    for (unsigned int i = 0; i < pool.m_blocks.size(); ++i) {
        // From 20 the sizes run 30 + 1 = 31, then trunc(51 x 1.5) + 1 = 77, then trunc(128 x 1.5)
        // + 1 = 193. The float arithmetic matches addBlock(), so both round alike.
        const unsigned int n = static_cast<unsigned int>(static_cast<float>(nNominal) * 1.5f) + 1;
        sizes.push_back(n);
        nNominal += n;
    }
    EXPECT_EQ(pool.m_nNominalSize, nNominal);
    return sizes;
}

}  // namespace

TEST(NPoolLinkedListTest, BlocksGrowAndElementsAreReused) {
    NPoolLinkedList<unsigned int> list;
    NElementPool<unsigned int>* pPool = list.pool();
    // A new pool owns no memory; the first element taken brings the first block.
    EXPECT_EQ(pPool->m_blocks.size(), 0u);
    list.append(0);
    EXPECT_EQ(BlockSizes(*pPool, 20), (std::vector<unsigned int>{31}));
    for (unsigned int i = 1; i < 31; ++i)
        list.append(i);
    EXPECT_EQ(pPool->m_blocks.size(), 1u);
    list.append(31);
    EXPECT_EQ(BlockSizes(*pPool, 20), (std::vector<unsigned int>{31, 77}));
    // Brings the list to 109 elements, one more than the 31 + 77 slots of two blocks, so the last
    // append opens the third.
    for (unsigned int i = 32; i < 31 + 77 + 1; ++i)
        list.append(i);
    EXPECT_EQ(BlockSizes(*pPool, 20), (std::vector<unsigned int>{31, 77, 193}));

    NPoolLinkedList<unsigned int> small;
    small.append(1);
    small.append(2);
    small.append(3);
    auto* pFirst = small.firstElement();
    auto* pSecond = pFirst->m_pNext;
    // reset() hands the whole chain over head to tail, which is why the order survives; releasing
    // the elements one at a time would reverse it.
    small.reset();
    // The former list's elements come back first, in their former order.
    small.append(7);
    EXPECT_EQ(small.firstElement(), pFirst);
    small.append(8);
    EXPECT_EQ(small.lastElement(), pSecond);
    // One by one, the last released is reused first.
    small.removeHead();
    auto* pReleased = small.firstElement();
    // The free elements are now pSecond, pFirst and the former third one, in that order.
    small.removeHead();
    small.append(9);
    EXPECT_EQ(small.firstElement(), pReleased);
    small.deleteElement(nullptr);
}

// A block's elements are made only when first handed out, yet in the order of a block chained
// whole: freed elements first, then the block's next slot; a pool of strings destroys exactly
// the elements it made, a partly used block included.
TEST(NPoolLinkedListTest, UnusedSlotsFollowTheFreedElementsInBlockOrder) {
    NPoolLinkedList<unsigned int> list;
    for (unsigned int i = 0; i < 4; ++i)
        list.append(i);
    auto* pFirst = list.firstElement();
    for (auto* p = pFirst; p->m_pNext != nullptr; p = p->m_pNext)
        EXPECT_EQ(p->m_pNext, p + 1);
    auto* pLast = list.lastElement();
    list.removeHead();
    // The freed first slot is taken before the block's fifth slot, which the next append then
    // uses.
    list.append(4);
    EXPECT_EQ(list.lastElement(), pFirst);
    list.append(5);
    EXPECT_EQ(list.lastElement(), pLast + 1);
    EXPECT_EQ(Values(list), (std::vector<unsigned int>{1, 2, 3, 4, 5}));
    while (list.size() < 31)
        list.append(list.size() + 1);
    EXPECT_EQ(list.pool()->m_blocks.size(), 1u);
    // Reusing one slot means that 31 live elements exactly fill the block, the last of them in its
    // final slot.
    EXPECT_EQ(list.lastElement(), pFirst + 30);
    list.append(99);
    EXPECT_EQ(list.pool()->m_blocks.size(), 2u);
    EXPECT_EQ(list.lastElement(), list.pool()->m_blocks.tail());

    NPoolLinkedList<NString> words;
    words.append(NString("alpha"));
    words.append(NString("beta"));
    words.removeHead();
    // Takes over the element "alpha" left behind. A freed element keeps its constructed string, so
    // the new value is assigned to it and the pool has made two elements, not three.
    words.append(NString("a longer word than any short string buffer holds"));
    EXPECT_EQ(Text(words.join(NString(" "))), "beta a longer word than any short string buffer holds");
}

TEST(NPoolLinkedListTest, SharedPoolsLiveWithTheirLastList) {
    // On the heap so that it can be destroyed before the second list, which must keep the pool
    // alive.
    auto* pFirst = new NPoolLinkedList<unsigned int>();
    NPoolLinkedList<unsigned int> second;
    second.usePool(pFirst->pool());
    NElementPool<unsigned int>* pShared = pFirst->pool();
    EXPECT_EQ(pShared->m_nUsers, 2u);
    pFirst->append(1);
    second.append(2);
    EXPECT_EQ(pShared->m_blocks.size(), 1u);
    // The emptiness check comes before the comparison of pools, so a list with elements is refused
    // even the pool it already uses.
    EXPECT_EQ(ThrownText([&] { second.usePool(pShared); }),
              "NPoolLinkedList::usePool() - Can only change allocation type for empty lists");
    EXPECT_EQ(ThrownText([&] { second.detachPool(); }),
              "NPoolLinkedList::detachPool() - Can only change allocation type for empty lists");
    EXPECT_EQ(Values(second), (std::vector<unsigned int>{2}));
    delete pFirst;
    EXPECT_EQ(second.pool(), pShared);
    EXPECT_EQ(pShared->m_nUsers, 1u);
    // With the 2 already there this makes 38 elements, more than the first block's 31 slots, so
    // the pool must still grow after the list that created it is gone.
    for (unsigned int i = 3; i < 40; ++i)
        second.append(i);
    EXPECT_EQ(second.size(), 38u);

    // Assignment copies values into the target's own pool.
    NPoolLinkedList<unsigned int> copy;
    copy = second;
    // Emptying the source gives its elements back to its own pool; the copy must not notice.
    second.reset();
    EXPECT_EQ(copy.size(), 38u);
    EXPECT_EQ(copy.firstElement()->m_tValue, 2u);
    EXPECT_NE(copy.pool(), second.pool());

    // Without a pool the list allocates on the heap.
    copy.reset();
    // Works only after the reset above, since detachPool() refuses a list with elements: pool
    // memory must not reach the heap's delete. As its last user, the list destroys the pool here.
    copy.detachPool();
    EXPECT_EQ(copy.pool(), nullptr);
    copy.append(5);
    copy.append(6);
    copy.removeHead();
    EXPECT_EQ(Values(copy), (std::vector<unsigned int>{6}));
}

TEST(NStringHashTest, HoldsItsValuesButNotWhatPointersReach) {
    NStringHash<unsigned int> noBuckets;
    EXPECT_EQ(noBuckets.numBuckets(), 0u);
    EXPECT_EQ(ThrownText([&] { noBuckets["a"]; }), "NHash::contains() - zero length hash table");
    noBuckets.resize(15, false);
    // Bucket counts are raised here to the next prime, 15 to 17 and, below, 200 to 211.
    EXPECT_EQ(noBuckets.numBuckets(), 17u);
    EXPECT_EQ(NStringHash<int>(200).numBuckets(), 211u);

    int nAlive = 7;
    {
        NStringHash<int*> pointers(10);
        // Points at a local variable, so a table that deleted what its pointers reach would fail
        // when the scope ends.
        pointers["x"] = &nAlive;
        NStringHash<NLinkedList<NString>> lists(10);
        lists["y"].append("one");
        // The first use of "y" made its list; this one must find the same list, not a fresh one.
        lists["y"].append("two");
        EXPECT_EQ(lists["y"].size(), 2u);
    }
    EXPECT_EQ(nAlive, 7);
}

// A list of the same pool hands its elements over as they are; a target holding elements or a
// list of another pool is refused and nothing moves.
TEST(NPoolLinkedListTest, TakesTheElementsOfAListOfItsPool) {
    NPoolLinkedList<unsigned int> source;
    NPoolLinkedList<unsigned int> target;
    target.usePool(source.pool());
    for (unsigned int i = 1; i <= 5; ++i)
        source.append(i);
    auto* pFirst = source.firstElement();
    target.takeElements(source);
    EXPECT_EQ(Values(target), (std::vector<unsigned int>{1, 2, 3, 4, 5}));
    // The same address shows that the element itself changed lists.
    EXPECT_EQ(target.firstElement(), pFirst);
    EXPECT_EQ(source.size(), 0u);
    EXPECT_EQ(source.firstElement(), nullptr);
    // Both lists must stay usable: the source starts again from a cleared head and tail, and the
    // target appends behind the tail it took over.
    source.append(9);
    target.append(6);
    EXPECT_EQ(Values(source), (std::vector<unsigned int>{9}));
    EXPECT_EQ(target.lastElement()->m_tValue, 6u);

    EXPECT_EQ(ThrownText([&] { target.takeElements(source); }),
              "NPoolLinkedList::takeElements() - Can only change allocation type for empty lists");
    NPoolLinkedList<unsigned int> stranger;
    // The target is empty, so only the pools differ. Elements taken this way would later go to the
    // wrong pool's free list and could outlive the block that holds them.
    EXPECT_EQ(ThrownText([&] { stranger.takeElements(source); }),
              "NPoolLinkedList::takeElements() - Can only take elements of a list of the same pool");
    EXPECT_EQ(Values(source), (std::vector<unsigned int>{9}));
    EXPECT_EQ(stranger.size(), 0u);
}
