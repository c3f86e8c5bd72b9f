/*
 * Exercises the heap through its public calls with items that carry their own position and a key.
 * The larger test compares the stored positions with the array and lets the heap check itself, so
 * a sift that forgets to write a position fails even when the order is right. Growth failure is
 * simulated by a replaced reallocation function, which must be set back because it is shared by
 * all queues.
 */
#include "priqueue/priqueue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

struct Item {
    int index;
    int key;
    int order;  // insertion order, to see which of two equal keys is on top
};

int CompareKeys(const void* a, const void* b) {
    const int x = static_cast<const Item*>(a)->key;
    const int y = static_cast<const Item*>(b)->key;
    return x < y ? -1 : x > y ? 1 : 0;
}

void ExpectPositionsCurrent(const PQueue* queue) {
    for (int i = 1; i <= queue->count; ++i)
        EXPECT_EQ(static_cast<const Item*>(queue->items[i])->index, i);
}

void* FailingRealloc(void*, unsigned long) {
    return nullptr;
}

TEST(PriorityQueue, GrowsByTheGoldenRatioAndKeepsEveryPositionCurrent) {
    // Offset 0 fits because index is the first field of Item.
    PQueue* queue = priqueue_new(CompareKeys, 0, 50);
    std::vector<Item> items(400);
    const int expectedCapacities[] = {81, 132, 214, 347, 562};
    int next = 0;
    srand(7);
    for (int i = 0; i < 400; ++i) {
        items[i] = {0, rand() % 1000, i};
        ASSERT_GT(priqueue_insert(queue, &items[i]), 0);
        // The insert after a full array grows it: the 51st element takes 50 to 81, the 82nd takes
        // 81 to 132 (81 * 1.618034 + 1 = 132.06).
        if (i + 1 == 51 || i + 1 == 82 || i + 1 == 133 || i + 1 == 215 || i + 1 == 348) {
            EXPECT_EQ(queue->capacity, expectedCapacities[next++]);
        }
    }
    priqueue_check(queue);
    ExpectPositionsCurrent(queue);
    // Remove from the middle, then drain from the top: always the smallest key.
    for (int p = queue->count / 2; p > 0; p -= 7) {
        // The start is 200 and the step 7, so 29 items leave here and 371 remain for the drain.
        Item* removed = static_cast<Item*>(priqueue_remove(queue, p));
        ASSERT_NE(removed, nullptr);
        priqueue_check(queue);
        ExpectPositionsCurrent(queue);
    }
    int last = -1;
    while (queue->count > 0) {
        Item* top = static_cast<Item*>(priqueue_remove(queue, 1));
        EXPECT_GE(top->key, last);
        last = top->key;
        ExpectPositionsCurrent(queue);
    }
    priqueue_free(queue);
}

TEST(PriorityQueue, RemovalOutsideTheCountChangesNothing) {
    PQueue* queue = priqueue_new(CompareKeys, 0, 50);
    Item a = {0, 5, 0};
    priqueue_insert(queue, &a);
    EXPECT_EQ(priqueue_remove(queue, 0), nullptr);
    EXPECT_EQ(priqueue_remove(queue, 2), nullptr);
    EXPECT_EQ(queue->count, 1);
    priqueue_free(queue);
}

TEST(PriorityQueue, EqualKeysKeepTheFirstOnTop) {
    PQueue* queue = priqueue_new(CompareKeys, 0, 50);
    Item first = {0, 3, 1};
    Item second = {0, 3, 2};
    priqueue_insert(queue, &first);
    priqueue_insert(queue, &second);
    // The second item goes to position 2 and does not rise past an equal parent, so position 1
    // still holds the first.
    EXPECT_EQ(static_cast<Item*>(priqueue_remove(queue, 1))->order, 1);
    priqueue_free(queue);
}

TEST(PriorityQueue, AnInsertThatCannotGrowReportsIt) {
    PQueue* queue = priqueue_new(CompareKeys, 0, 2);
    std::vector<Item> items(3, Item{0, 1, 0});
    EXPECT_GT(priqueue_insert(queue, &items[0]), 0);
    EXPECT_GT(priqueue_insert(queue, &items[1]), 0);
    priqueue_set_realloc(FailingRealloc);
    // Both growth attempts, to 4 and then to 5, go through the failing function; the full queue
    // must come out unchanged.
    EXPECT_EQ(priqueue_insert(queue, &items[2]), 0);
    priqueue_set_realloc(nullptr);
    EXPECT_EQ(queue->count, 2);
    EXPECT_EQ(queue->capacity, 2);
    EXPECT_GT(priqueue_insert(queue, &items[2]), 0);
    priqueue_free(queue);
}

}  // namespace
