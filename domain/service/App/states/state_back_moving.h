#pragma once
// The application state "BACKMOVING": so far only what every state shares.
#include "App/states/tstate_app.h"

class CStateBackMoving : public TStateApp<CStateBackMoving, eAPPSTATE_BACKMOVING> {
public:
    static constexpr const char* CLASS_NAME = "CStateBackMoving";
};
