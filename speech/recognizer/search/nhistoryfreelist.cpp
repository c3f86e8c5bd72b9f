/*
 * Picks the stored record kind from two flags, so a search that wants neither frames nor scores
 * keeps 4 bytes of fields a record instead of 12; a remade list starts empty, and indices from the
 * old one mean nothing in it.
 */
#include "search/nhistoryfreelist.h"

namespace {

std::unique_ptr<NHistoryFreeListBase> NewList(bool const& frames, bool const& scores) {
    if (frames && scores)
        return std::make_unique<NHistoryFreeListTemp<NHistoryRecord>>();
    if (frames)
        return std::make_unique<NHistoryFreeListTemp<NHistoryRecordWithFrame>>();
    if (scores)
        return std::make_unique<NHistoryFreeListTemp<NHistoryRecordWithScore>>();
    return std::make_unique<NHistoryFreeListTemp<NHistoryRecordStateOnly>>();
}

}  // namespace

NHistoryFreeList::NHistoryFreeList() : m_pList(NewList(false, false)) {}

NHistoryFreeList::NHistoryFreeList(bool const& frames, bool const& scores)
    : m_pList(NewList(frames, scores)) {}

void NHistoryFreeList::remake(bool const& frames, bool const& scores) {
    m_pList = NewList(frames, scores);
}
