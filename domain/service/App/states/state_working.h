#pragma once
// The application state "WORKING": so far only what every state shares.
#include "App/states/tstate_app.h"

class CStateWorking : public TStateApp<CStateWorking, eAPPSTATE_WORKING> {
public:
    static constexpr const char* CLASS_NAME = "CStateWorking";
};
