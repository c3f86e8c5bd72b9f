// The history lists of every record kind: index order, growth, freeing, links, the fields each
// kind keeps, the printed record and the cap below the search's inactive flag.
#include "search/nhistoryfreelist.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

struct Kind {
    char const* name;
    bool frames;
    bool scores;
};

// The four combinations of the two flags, so a loop over this table builds each stored kind once.
const Kind kKinds[] = {{"state only", false, false},
                       {"with frame", true, false},
                       {"with score", false, true},
                       {"full", true, true}};

// The action is a plain function pointer, which a lambda without captures converts to, so it works
// on the list it is handed and nothing else. Errors are caught as NString; an exception of another
// type passes through and fails the test.
NString Message(NHistoryFreeListBase& list, void (*action)(NHistoryFreeListBase&)) {
    try {
        action(list);
    } catch (NString const& message) {
        return message;
    }
    return NString("no error");
}

TEST(HistoryFreeList, EveryKindGrowsFromNothingToOneThreeSevenAndHandsOutIndicesInOrder) {
    for (Kind const& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        NHistoryFreeList list(kind.frames, kind.scores);
        EXPECT_EQ(list->size(), 0u);
        std::vector<unsigned int> sizes, indices;
        for (unsigned int n = 0; n < 7; ++n) {
            indices.push_back(list->insert(0, n, n, -static_cast<int>(n)));
            sizes.push_back(list->size());
        }
        EXPECT_EQ(indices, (std::vector<unsigned int>{1, 2, 3, 4, 5, 6, 7}));
        // A full list grows from n slots to 2n + 1: 0, 1, 3, 7, and the eighth insert below makes
        // it 15. Indices start at 1 because firstFree() uses 0 to say that no slot is free.
        EXPECT_EQ(sizes, (std::vector<unsigned int>{1, 3, 3, 7, 7, 7, 7}));
        EXPECT_EQ(list->entries(), 7u);
        list->insert(0, 9, 9, 9);
        EXPECT_EQ(list->size(), 15u);
    }
}

TEST(HistoryFreeList, EveryKindAnswersWithTheFieldsItKeepsAndZeroForTheOthers) {
    for (Kind const& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        NHistoryFreeList list(kind.frames, kind.scores);
        const unsigned int i = list->insert(0x80000005u, 42, 17, -123);
        const NHistoryRecord record = list[i];
        EXPECT_EQ(record.state, 42u);
        EXPECT_EQ(record.frame, kind.frames ? 17u : 0u);
        EXPECT_EQ(record.score, kind.scores ? -123 : 0);
        // The link is stored with the free mark cleared.
        EXPECT_EQ(list->link(i), 5u);
    }
}

TEST(HistoryFreeList, ResizedListHandsOutItsSlotsFirstThenDoublesPlusOne) {
    NHistoryFreeList list(true, true);
    list->resize(5);
    for (unsigned int n = 1; n <= 5; ++n)
        EXPECT_EQ(list->insert(0, 0, 0, 0), n);
    EXPECT_EQ(list->size(), 5u);
    // The five slots are taken, so the sixth insert grows the list to 2 * 5 + 1 = 11.
    EXPECT_EQ(list->insert(0, 0, 0, 0), 6u);
    EXPECT_EQ(list->size(), 11u);
}

TEST(HistoryFreeList, RemovedRecordsComeBackFirstAndAreFreedOnce) {
    NHistoryFreeList list;
    list->resize(4);
    const unsigned int a = list->insert(0, 1, 0, 0);
    const unsigned int b = list->insert(a, 2, 0, 0);
    list->remove(a);
    // The record is already free, so this call must leave the count alone; remove() would free it
    // again without looking.
    list->removeIfUsed(a);
    EXPECT_EQ(list->entries(), 1u);
    // The freed slot 1 is handed out before slots 3 and 4, which have not been used yet.
    EXPECT_EQ(list->insert(b, 3, 0, 0), a);
    list->removeIfUsed(b);
    EXPECT_EQ(list->entries(), 1u);
    list->reset();
    EXPECT_EQ(list->entries(), 0u);
    EXPECT_EQ(list->insert(0, 0, 0, 0), 1u);
}

TEST(HistoryFreeList, RefusesToShrinkWhileInUseAndToLinkAFreeRecord) {
    NHistoryFreeList list;
    list->resize(3);
    list->insert(0, 0, 0, 0);
    // Even a resize to the present 3 slots is refused while one record is in use.
    EXPECT_EQ(Message(*list, [](NHistoryFreeListBase& l) { l.resize(3); }),
              NString("NFreeListArray::resize() - can only reduce size of empty NFreeListArray"));
    // The single insert took slot 1, so slot 2 still carries the free mark and setlink() refuses
    // it.
    EXPECT_EQ(Message(*list, [](NHistoryFreeListBase& l) { l.setlink(2, 1); }),
              NString("NFreeListArray<TYPE>::setlink() - setting link of free element."));
    EXPECT_EQ(list->entries(), 1u);
    list->setlink(1, 0x80000002u);
    EXPECT_EQ(list->link(1), 2u);
}

TEST(HistoryFreeList, GrowthStopsAtTheIndexLimitWithAnError) {
    for (Kind const& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        NHistoryFreeList list(kind.frames, kind.scores);
        list->limitIndices(5);
        std::vector<unsigned int> sizes;
        for (unsigned int n = 1; n <= 5; ++n) {
            EXPECT_EQ(list->insert(0, n, 0, 0), n);
            sizes.push_back(list->size());
        }
        // 3 would grow to 7: capped at 5.
        EXPECT_EQ(sizes, (std::vector<unsigned int>{1, 3, 3, 5, 5}));
        // With 5 slots and a limit of 5 the check throws before anything is allocated, so the
        // count below is still 5.
        EXPECT_EQ(Message(*list, [](NHistoryFreeListBase& l) { l.insert(0, 0, 0, 0); }),
                  NString("NHistoryFreeList::insert() - all 5 record indices in use; recognition stopped"));
        EXPECT_EQ(list->entries(), 5u);
        // One freed record is enough to go on: firstFree() finds a slot again and the limit is not
        // consulted.
        list->remove(3);
        EXPECT_EQ(list->insert(0, 0, 0, 0), 3u);
    }
}

TEST(HistoryRecord, PrintsSignedOnRecogniserStringsAndUnsignedOnStreams) {
    const NHistoryRecord root;
    NString text("root ");
    text << root;
    EXPECT_EQ(text, NString("root [ state: -1, frame: 0, score: 0 ]"));
    std::ostringstream stream;
    // The braces fill state, score and frame in the order of declaration, while the text prints
    // the frame before the score, so -20 comes out last.
    stream << root << NHistoryRecord{7, -20, 3};
    EXPECT_EQ(stream.str(), "[ state: 4294967295, frame: 0, score: 0 ][ state: 7, frame: 3, score: -20 ]");
}

}  // namespace
