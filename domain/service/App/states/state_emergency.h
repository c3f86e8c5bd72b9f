#pragma once
// The application state "EMERGENCY": so far only what every state shares.
#include "App/states/tstate_app.h"

class CStateEmergency : public TStateApp<CStateEmergency, eAPPSTATE_EMERGENCY> {
public:
    static constexpr const char* CLASS_NAME = "CStateEmergency";
};
