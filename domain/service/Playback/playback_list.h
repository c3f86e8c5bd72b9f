#pragma once
// The play list of "/Playback": at most 16 requests in arrival order, filled by the service
// thread and emptied from the head by the handler. It has no lock of its own: its users hold
// "/PlayListMutex" around every call. Every append posts "/PlayerSemaphore", which wakes the
// handler; a priority-0 request first empties the list.
#include <cstdint>

#include "osac/semaphore.h"

constexpr int PLAYLIST_MAX_ENTRIES = 16;
constexpr int PLAYLIST_TEXT_SIZE = 152;  // 151 characters and the zero

struct PlayListEntry_t {
    int32_t nType;      // the request's message id: 0xA06 sound file, 0xA07 text, 0xA08 text file
    int32_t nPriority;  // 0 plays at once, anything else queues
    char acText[PLAYLIST_TEXT_SIZE];  // a zero-terminated path or text, or an i32 value
    // Counts the appends: tells an entry that has just come to the head from one the handler
    // has already begun (a text spoken piece by piece keeps its entry at the head).
    uint32_t nArrival;
};

class CPlaybackList {
public:
    // Opens "/PlayerSemaphore", which the service has created.
    CPlaybackList();
    CPlaybackList(const CPlaybackList&) = delete;
    CPlaybackList& operator=(const CPlaybackList&) = delete;

    // Appends a text of `length` bytes, its zero included: 0. -1, with nothing changed, for a
    // text that is not zero-terminated within `length` bytes or longer than the entry's field
    // (refused) and for a request of non-zero priority to a full list (lost, no post).
    int push_back(int type, const signed char* text, int length, int priority);
    // The same append for an entry that carries an i32 value.
    int push_back(int type, int value, int priority);
    // Removes the head entry: 0; -1 when the list is empty. Does not post.
    int pop_front();
    // Applies the emptying rule of an append: 1 when the list is empty afterwards, else 0.
    int check_priority(int priority);

    int GetCount() const { return m_nCount; }
    // The entry at `index` (0 the head); null beyond the count.
    const PlayListEntry_t* At(int index) const;

private:
    int Append(int type, int priority, const void* data, int length);

    int m_nCount;
    PlayListEntry_t m_astEntry[PLAYLIST_MAX_ENTRIES];
    OSAC::CSemaphore m_oPlayerSemaphore;
    uint32_t m_nArrivals;
};
