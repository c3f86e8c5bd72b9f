#pragma once
// The application state "JOY": so far only what every state shares.
#include "App/states/tstate_app.h"

class CStateJoy : public TStateApp<CStateJoy, eAPPSTATE_JOY> {
public:
    static constexpr const char* CLASS_NAME = "CStateJoy";
};
