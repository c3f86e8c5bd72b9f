/*
 * Keeps a binary heap of element pointers in which the parent of position p is p / 2 and its
 * children are 2p and 2p + 1. Insertion appends and sifts up; removal moves the last pointer into
 * the gap and sifts it both ways. Each move also writes the new position into the element, which
 * is the number a caller hands back for removal. The elements stay the caller's: the queue frees
 * only its array and its own record.
 */
#include "priqueue/priqueue.h"

#include <cstdio>
#include <cstdlib>

namespace {

void* DefaultRealloc(void* block, unsigned long bytes) {
    return realloc(block, bytes);
}

PQueueRealloc g_pfnRealloc = DefaultRealloc;

void SetIndex(PQueue* queue, int position) {
    *reinterpret_cast<int*>(static_cast<char*>(queue->items[position]) + queue->indexOffset) = position;
}

// Exchanges the two pointers only; the caller must then store both new positions, or the elements'
// position fields go stale.
void Swap(PQueue* queue, int a, int b) {
    void* element = queue->items[a];
    queue->items[a] = queue->items[b];
    queue->items[b] = element;
}

// Rises the element at `position`; returns its final position.
int SiftUp(PQueue* queue, int position) {
    // The strict > 0 leaves an element that equals its parent below it.
    while (position > 1 && queue->comparison(queue->items[position / 2], queue->items[position]) > 0) {
        Swap(queue, position, position / 2);
        SetIndex(queue, position);
        position /= 2;
    }
    SetIndex(queue, position);
    return position;
}

int SiftDown(PQueue* queue, int position) {
    while (2 * position <= queue->count) {
        int child = 2 * position;
        if (child + 1 <= queue->count && queue->comparison(queue->items[child + 1], queue->items[child]) < 0)
            ++child;
        if (queue->comparison(queue->items[position], queue->items[child]) < 1)
            break;
        Swap(queue, position, child);
        SetIndex(queue, position);
        position = child;
    }
    SetIndex(queue, position);
    return position;
}

}  // namespace

void priqueue_set_realloc(PQueueRealloc function) {
    g_pfnRealloc = function != nullptr ? function : DefaultRealloc;
}

PQueue* priqueue_new(PQueueCompare comparison, int indexOffset, int capacity) {
    PQueue* queue = static_cast<PQueue*>(calloc(1, sizeof(PQueue)));
    if (queue == nullptr)
        return nullptr;
    queue->items = static_cast<void**>(calloc(static_cast<size_t>(capacity) + 1, sizeof(void*)));
    if (queue->items == nullptr) {
        free(queue);
        return nullptr;
    }
    queue->capacity = capacity;
    queue->comparison = comparison;
    queue->indexOffset = indexOffset;
    return queue;
}

void priqueue_free(PQueue* queue) {
    if (queue == nullptr)
        return;
    free(queue->items);
    free(queue);
}

PQueue* ResizePQueue(PQueue* queue, int newCapacity) {
    // A shrink to count or below is ignored and the unchanged queue returned, so a non-null result
    // does not prove the new capacity.
    if (newCapacity == queue->capacity || (newCapacity < queue->capacity && newCapacity <= queue->count))
        return queue;
    void* items = g_pfnRealloc(queue->items, (static_cast<unsigned long>(newCapacity) + 1) * sizeof(void*));
    if (items == nullptr) {
        fprintf(stderr, "ResizePQueue %p failed , old=%d , new=%d  // %s,%d\n", static_cast<void*>(queue),
                queue->capacity, newCapacity, __FILE__, __LINE__);
        return nullptr;
    }
    queue->items = static_cast<void**>(items);
    queue->capacity = newCapacity;
    return queue;
}

int priqueue_insert(PQueue* queue, void* element) {
    if (queue->count >= queue->capacity) {
        const int old = queue->capacity;
        // Tries two growth steps, the second milder on all but tiny queues: a capacity of 50
        // becomes 81 (50 * 1.618034 + 1 = 81.9, cut), or 58 if that fails.
        if (ResizePQueue(queue, static_cast<int>(old * 1.618034 + 1)) == nullptr &&
            ResizePQueue(queue, static_cast<int>(old * 1.1 + 3)) == nullptr)
            return 0;
    }
    queue->items[++queue->count] = element;
    return SiftUp(queue, queue->count);
}

void* priqueue_remove(PQueue* queue, int position) {
    if (position < 1 || position > queue->count)
        return nullptr;
    void* element = queue->items[position];
    queue->items[position] = queue->items[queue->count];
    queue->items[queue->count--] = nullptr;
    *reinterpret_cast<int*>(static_cast<char*>(element) + queue->indexOffset) = 0;
    // The moved leaf may come from another subtree and be smaller than its new parent, so sifting
    // down alone is not enough. When the last position itself was removed, nothing is left to
    // place.
    if (position <= queue->count)
        SiftUp(queue, SiftDown(queue, position));
    return element;
}

void priqueue_check(const PQueue* queue) {
    for (int i = 2; i <= queue->count; ++i) {
        if (queue->comparison(queue->items[i / 2], queue->items[i]) > 0) {
            fprintf(stderr, "Invariant Failure\n");
            abort();
        }
    }
}
