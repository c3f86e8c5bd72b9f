/*
 * Keeps one create and one destroy function per state number, filled in by static registration
 * objects and looked up by StateTable.
 */
#include "App/states/state_table.h"

#include "catalog/application_events.h"

namespace {

struct StateEntry_t {
    StateCreate_t pfCreate = nullptr;
    StateDestroy_t pfDestroy = nullptr;
};

StateEntry_t* Entries() {
    // Local to the function, so the table exists before the first registration, whichever source
    // file's static objects are initialised first.
    static StateEntry_t s_astEntries[eAPPSTATE_COUNT];
    return s_astEntries;
}

}  // namespace

CStateRegistration::CStateRegistration(int state, StateCreate_t create, StateDestroy_t destroy) {
    if (state >= 0 && state < eAPPSTATE_COUNT)
        Entries()[state] = {create, destroy};
}

AStateApp* StateTable::Create(int state, int reason) {
    if (state < 0 || state >= eAPPSTATE_COUNT || Entries()[state].pfCreate == nullptr)
        return nullptr;
    return Entries()[state].pfCreate(reason);
}

void StateTable::Destroy(int state) {
    if (state >= 0 && state < eAPPSTATE_COUNT && Entries()[state].pfDestroy != nullptr)
        Entries()[state].pfDestroy();
}
