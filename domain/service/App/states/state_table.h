#pragma once
// The twelve application states by number. Each state's own source file registers its class
// with REGISTER_STATE, so the application creates and destroys them without knowing their
// headers.
class AStateApp;

using StateCreate_t = AStateApp* (*)(int reason);
using StateDestroy_t = void (*)();

class CStateRegistration {
public:
    CStateRegistration(int state, StateCreate_t create, StateDestroy_t destroy);
};

// In the state's source file: REGISTER_STATE(CStateStandby, eAPPSTATE_STANDBY).
#define REGISTER_STATE(Class, state) \
    static CStateRegistration s_oStateRegistration_##Class(state, &Class::CreateBase, &Class::DestroyInstance)

namespace StateTable {
// The state's singleton, created on first use, entered with `reason`; null for a state that is
// not registered.
AStateApp* Create(int state, int reason);
// Deletes the state's singleton when it exists.
void Destroy(int state);
}  // namespace StateTable
