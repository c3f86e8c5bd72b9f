#pragma once
// The application state "CHARGING": so far only what every state shares.
#include "App/states/tstate_app.h"

class CStateCharging : public TStateApp<CStateCharging, eAPPSTATE_CHARGING> {
public:
    static constexpr const char* CLASS_NAME = "CStateCharging";
};
