#pragma once
// The application state "HOMING": so far only what every state shares.
#include "App/states/tstate_app.h"

class CStateHoming : public TStateApp<CStateHoming, eAPPSTATE_HOMING> {
public:
    static constexpr const char* CLASS_NAME = "CStateHoming";
};
