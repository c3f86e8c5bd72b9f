#pragma once
// The application state "INITIALIZING": so far only what every state shares.
#include "App/states/tstate_app.h"

class CStateInitializing : public TStateApp<CStateInitializing, eAPPSTATE_INITIALIZING> {
public:
    static constexpr const char* CLASS_NAME = "CStateInitializing";
};
