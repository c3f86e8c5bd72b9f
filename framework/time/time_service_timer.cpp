/*
 * Keeps timer slots in two lists and moves them between these as timers start, pause, expire or
 * stop; a slot is in one list at a time and is deleted only by RemoveAllService. In the active
 * list m_nTicks counts from the slot in front, while outside it the field holds the ticks left in
 * total. ExtractService and InsertService convert between the two forms, so the other methods
 * unlink a slot, edit it and link it again. A parked slot with a non-zero m_nCount is paused and
 * can resume; zero marks it finished or removed.
 */
#include "time/time_service_timer.h"

namespace {

std::list<CServiceTimerSlot*>::iterator Find(std::list<CServiceTimerSlot*>& slots, int service, int timerId) {
    auto it = slots.begin();
    while (it != slots.end() && !(*it)->Is(service, timerId))
        ++it;
    return it;
}

}  // namespace

CTimeServiceTimer::CTimeServiceTimer(ITimerExpiry* expiry) : m_poExpiry(expiry) {}

CTimeServiceTimer::~CTimeServiceTimer() {
    RemoveAllService();
}

int CTimeServiceTimer::AddService(int service, int period, int count, int timerId) {
    auto itPaused = Find(m_lstPaused, service, timerId);
    // Tested before the period, because a resume uses the slot's own values and may come with
    // period 0.
    if (itPaused != m_lstPaused.end() && (*itPaused)->m_nCount != 0) {
        CServiceTimerSlot* poSlot = *itPaused;
        m_lstPaused.erase(itPaused);
        InsertService(poSlot);
        return 0;
    }
    if (period <= 0)
        return eTIMER_BAD_PERIOD;
    // A running timer starts over instead of getting a second slot that would expire as well.
    CServiceTimerSlot* poSlot = ExtractService(service, timerId);
    if (poSlot == nullptr)
        poSlot = FindPausedService(service, timerId);
    if (poSlot == nullptr) {
        poSlot = new CServiceTimerSlot(service, period, period, count, timerId);
    } else {
        poSlot->m_nTicks = period;
        poSlot->m_nPeriod = period;
        poSlot->m_nCount = count;
    }
    InsertService(poSlot);
    return 0;
}

int CTimeServiceTimer::ResetService(int service, int period, int count, int timerId) {
    if (period <= 0)
        return eTIMER_BAD_PERIOD;
    CServiceTimerSlot* poSlot = ExtractService(service, timerId);
    if (poSlot == nullptr)
        poSlot = FindPausedService(service, timerId);
    // The new timer is linked before the error is returned, so the caller must not add it again on
    // eTIMER_NOT_RUNNING.
    if (poSlot == nullptr) {
        InsertService(new CServiceTimerSlot(service, period, period, count, timerId));
        return eTIMER_NOT_RUNNING;
    }
    poSlot->m_nPeriod = period;
    poSlot->m_nCount = count;
    if (count != 0) {
        poSlot->m_nTicks = period;
        InsertService(poSlot);
        return 0;
    }
    // The slot keeps the ticks it had left. With m_nCount already 0, UpdateService reports it once
    // and then parks it.
    InsertService(poSlot);
    return eTIMER_NOT_RUNNING;
}

int CTimeServiceTimer::PauseService(int service, int, int, int timerId) {
    CServiceTimerSlot* poSlot = ExtractService(service, timerId);
    if (poSlot == nullptr)
        return eTIMER_NOT_RUNNING;
    InsertPausedService(poSlot);
    return 0;
}

void CTimeServiceTimer::RemoveService(int service, int timerId) {
    CServiceTimerSlot* poSlot = ExtractService(service, timerId);
    if (poSlot != nullptr) {
        poSlot->m_nCount = 0;
        InsertPausedService(poSlot);
        return;
    }
    // A paused timer that is removed must not resume with its old values when it is added again.
    auto itPaused = Find(m_lstPaused, service, timerId);
    if (itPaused != m_lstPaused.end())
        (*itPaused)->m_nCount = 0;
}

// Reporting and relinking are separate passes: a repeating timer put back during the first would
// alter the list being walked. For the same reason OnTimerExpiry must not remove the slot it is
// told about.
void CTimeServiceTimer::UpdateService() {
    if (m_lstActive.empty())
        return;
    --m_lstActive.front()->m_nTicks;
    for (CServiceTimerSlot* poSlot : m_lstActive) {
        if (poSlot->m_nTicks != 0)
            break;
        if (m_poExpiry != nullptr)
            m_poExpiry->OnTimerExpiry(poSlot->m_nService, poSlot->m_nTimerId);
    }
    while (!m_lstActive.empty() && m_lstActive.front()->m_nTicks == 0) {
        CServiceTimerSlot* poSlot = m_lstActive.front();
        m_lstActive.pop_front();
        // A negative count is never lowered, so it repeats without end; a count of 2 is relinked
        // at 1 and parked at 0.
        if (poSlot->m_nCount > 0)
            --poSlot->m_nCount;
        if (poSlot->m_nCount != 0) {
            poSlot->m_nTicks = poSlot->m_nPeriod;
            InsertService(poSlot);
        } else {
            InsertPausedService(poSlot);
        }
    }
}

void CTimeServiceTimer::RemoveAllService() {
    for (CServiceTimerSlot* poSlot : m_lstActive)
        delete poSlot;
    for (CServiceTimerSlot* poSlot : m_lstPaused)
        delete poSlot;
    // Emptying the lists lets the destructor run this again after an explicit call without
    // deleting a slot twice.
    m_lstActive.clear();
    m_lstPaused.clear();
}

void CTimeServiceTimer::InsertService(CServiceTimerSlot* slot) {
    // Between ticks the front slot has at least one tick left; a slot with none left (a finished
    // timer restarted for one more expiry) expires at the next tick rather than never.
    int nTicks = slot->m_nTicks < 1 ? 1 : slot->m_nTicks;
    auto it = m_lstActive.begin();
    // With deltas 3, 2 (expiries at 3 and 5), a slot of 4 passes the first, keeps 1 and cuts the
    // next to 1, giving 3, 1, 1. Passing equal values puts it behind slots due at the same tick,
    // including those at 0 still waiting to be relinked.
    while (it != m_lstActive.end() && (*it)->m_nTicks <= nTicks) {
        nTicks -= (*it)->m_nTicks;
        ++it;
    }
    slot->m_nTicks = nTicks;
    if (it != m_lstActive.end())
        (*it)->m_nTicks -= nTicks;
    m_lstActive.insert(it, slot);
}

CServiceTimerSlot* CTimeServiceTimer::ExtractService(int service, int timerId) {
    int nLeft = 0;
    for (auto it = m_lstActive.begin(); it != m_lstActive.end(); ++it) {
        nLeft += (*it)->m_nTicks;
        if (!(*it)->Is(service, timerId))
            continue;
        CServiceTimerSlot* poSlot = *it;
        auto itNext = m_lstActive.erase(it);
        // The follower takes over the removed delta so that its expiry stays put: taking the
        // middle slot out of 3, 1, 1 leaves 3, 2, and the slot gets 3 + 1 = 4.
        if (itNext != m_lstActive.end())
            (*itNext)->m_nTicks += poSlot->m_nTicks;
        poSlot->m_nTicks = nLeft;
        return poSlot;
    }
    return nullptr;
}

void CTimeServiceTimer::InsertPausedService(CServiceTimerSlot* slot) {
    m_lstPaused.push_back(slot);
}

CServiceTimerSlot* CTimeServiceTimer::FindPausedService(int service, int timerId) {
    auto it = Find(m_lstPaused, service, timerId);
    if (it == m_lstPaused.end())
        return nullptr;
    CServiceTimerSlot* poSlot = *it;
    m_lstPaused.erase(it);
    return poSlot;
}
