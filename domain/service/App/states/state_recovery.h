#pragma once
// The application state "RECOVERY": so far only what every state shares.
#include "App/states/tstate_app.h"

class CStateRecovery : public TStateApp<CStateRecovery, eAPPSTATE_RECOVERY> {
public:
    static constexpr const char* CLASS_NAME = "CStateRecovery";
};
