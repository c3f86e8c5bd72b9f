#pragma once
// The search keeps record indices and an inactive flag in one 32-bit word, so every index it
// hands out must stay below that flag. Before a free-list array grows, its growth is capped at
// the limit; with no index left a recognition stops with an error instead of reading its newest
// records as inactive theories.
#include "base/nerror.h"
#include "base/nfreelistarray.h"

// Indices at or above this bit read as inactive theories.
constexpr unsigned int kInactiveTheory = 0x08000000u;

// Makes room for one more allocation with an index of at most `limit`, or throws naming `owner`.
template <class T>
void NReserveBelowLimit(NFreeListArray<T>& array, unsigned int const& limit, char const* owner) {
    if (array.firstFree() != 0)
        return;
    if (array.size() >= limit)
        Error::chuck("%s - all %u record indices in use; recognition stopped", owner, limit);
    if (array.grownSize() > limit)
        array.resize(limit);
}
