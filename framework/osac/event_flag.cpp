/*
 * Passes each event-flag call to the EVTF_ layer with the handle that Create or Open stored in the
 * base class, and returns the layer's result unchanged.
 */
#include "osac/event_flag.h"

#include "ipc/evtf.h"

namespace OSAC {

CEventFlag::CEventFlag() : CNamedObject(EVTF_Destroy, EVTF_Close) {}

int CEventFlag::Create(const char* name) {
    return Adopt(EVTF_Create(name), name);
}

int CEventFlag::Open(const char* name) {
    // With a null name Adopt copies nothing, so an object that has only opened the flag cannot
    // Destroy() it.
    return Adopt(EVTF_Open(name), nullptr);
}

int CEventFlag::Set(uint32_t bits) {
    return EVTF_Set(m_hHandle, bits);
}

int CEventFlag::Wait(uint32_t mask, int ms) {
    return EVTF_Wait(m_hHandle, mask, ms);
}

int CEventFlag::WaitFor(uint32_t mask, int ms, uint32_t* word) {
    return EVTF_WaitFor(m_hHandle, mask, ms, word);
}

int CEventFlag::Clear(uint32_t bits) {
    return EVTF_Clear(m_hHandle, bits);
}

int CEventFlag::GetFlags() {
    return EVTF_GetFlags(m_hHandle);
}

}  // namespace OSAC
