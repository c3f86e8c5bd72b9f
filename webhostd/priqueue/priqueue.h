#pragma once
// Binary min-heap of element pointers that writes each element's heap position into an int field
// of the element, so that any element can be removed by its position without a search.

typedef int (*PQueueCompare)(const void* a, const void* b);

struct PQueue {
    int count;     // positions 1..count are in use
    int capacity;  // usable positions
    PQueueCompare comparison;
    int indexOffset;  // byte offset of the element's int position field
    void** items;     // capacity + 1 pointers; position 0 is never used
};

PQueue* priqueue_new(PQueueCompare comparison, int indexOffset, int capacity);
void priqueue_free(PQueue* queue);
// Returns the element's final position, or 0 when the queue was full and could not grow (the
// element is then not in the queue).
int priqueue_insert(PQueue* queue, void* element);
// Removes and returns the element at `position`; null unless 1 <= position <= count.
void* priqueue_remove(PQueue* queue, int position);
// Null when the reallocation failed; the queue then keeps its old array.
PQueue* ResizePQueue(PQueue* queue, int newCapacity);
// Aborts with "Invariant Failure" when a parent compares above one of its children.
void priqueue_check(const PQueue* queue);

// Lets a test make the next reallocations fail (null restores the default).
typedef void* (*PQueueRealloc)(void* block, unsigned long bytes);
void priqueue_set_realloc(PQueueRealloc function);
