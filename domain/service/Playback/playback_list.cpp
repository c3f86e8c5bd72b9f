/*
 * Keeps the waiting requests in a fixed array whose first m_nCount entries are in use, the head at
 * index 0. Both push_back forms end in Append, which lets check_priority empty the list, fills the
 * next slot, numbers the entry and then posts the semaphore. pop_front closes the gap at the head,
 * and At gives the handler a view of an entry.
 */
#include "Playback/playback_list.h"

#include <cstring>

#include "Playback/playback_names.h"
#include "osal/debug.h"

CPlaybackList::CPlaybackList() : m_nCount(0), m_astEntry{}, m_nArrivals(0) {
    if (m_oPlayerSemaphore.Open(PLAYBACK_PLAYER_SEMAPHORE) != 0)
        DEBG_Print(eDEBG_ERROR, "CPlaybackList: %s does not open: no request will wake the handler\n",
                   PLAYBACK_PLAYER_SEMAPHORE);
}

int CPlaybackList::push_back(int type, const signed char* text, int length, int priority) {
    // The text must end inside what the caller hands over and inside the field: a longer one
    // would be cut to another path or text, or run past the entry.
    const void* pvZero = text != nullptr && length > 0 ? std::memchr(text, 0, length) : nullptr;
    // The difference is the text's length without its zero: 151 passes, 152 is refused.
    if (pvZero == nullptr || static_cast<const signed char*>(pvZero) - text >= PLAYLIST_TEXT_SIZE) {
        DEBG_Print(
            eDEBG_ERROR,
            "CPlaybackList::push_back: request 0x%X refused: its text is not terminated within %d bytes\n",
            static_cast<unsigned>(type), PLAYLIST_TEXT_SIZE);
        // Refusing before Append matters for priority 0: a bad text must not empty the list.
        return -1;
    }
    const int nLength = static_cast<int>(static_cast<const signed char*>(pvZero) - text) + 1;
    DEBG_Print(eDEBG_INFO, "CPlaybackList::push_back(%d).. %d %s %d\n", m_nCount, type,
               reinterpret_cast<const char*>(text), priority);
    return Append(type, priority, text, nLength);
}

int CPlaybackList::push_back(int type, int value, int priority) {
    DEBG_Print(eDEBG_INFO, "CPlaybackList::push_back(%d).. %d %d %d\n", m_nCount, type, value, priority);
    const int32_t nValue = value;
    return Append(type, priority, &nValue, sizeof(nValue));
}

int CPlaybackList::Append(int type, int priority, const void* data, int length) {
    // Comes before the capacity test, so with 16 waiting a priority-0 request still gets slot 0.
    check_priority(priority);
    if (m_nCount >= PLAYLIST_MAX_ENTRIES)
        return -1;
    PlayListEntry_t& stEntry = m_astEntry[m_nCount];
    stEntry.nType = type;
    stEntry.nPriority = priority;
    // Unchecked here: push_back limits a text to 152 bytes, and a value takes 4.
    std::memcpy(stEntry.acText, data, length);
    // Emptying and removal leave the counter alone, so a reused slot gets a new number; the first
    // is 1.
    stEntry.nArrival = ++m_nArrivals;
    ++m_nCount;
    m_oPlayerSemaphore.Post();
    DEBG_Print(eDEBG_INFO, "CPlaybackList::push_back ... SemaCount %d\n", m_oPlayerSemaphore.GetCount());
    return 0;
}

int CPlaybackList::pop_front() {
    if (m_nCount <= 0)
        return -1;
    std::memmove(&m_astEntry[0], &m_astEntry[1], sizeof(m_astEntry[0]) * (m_nCount - 1));
    DEBG_Print(eDEBG_INFO, "\n\nCPLAYBACKLIST\n");
    for (int i = 0; i < m_nCount; ++i)
        DEBG_Print(eDEBG_INFO, "Type\t:\t%d\n", m_astEntry[i].nType);
    --m_nCount;
    return 0;
}

int CPlaybackList::check_priority(int priority) {
    if (priority == 0)
        m_nCount = 0;
    return m_nCount == 0 ? 1 : 0;
}

// The pointer refers to a slot, not to a request: after pop_front the same address holds the next
// entry.
const PlayListEntry_t* CPlaybackList::At(int index) const {
    return index >= 0 && index < m_nCount ? &m_astEntry[index] : nullptr;
}
