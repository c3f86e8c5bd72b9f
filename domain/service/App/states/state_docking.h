#pragma once
// The application state "DOCKING": so far only what every state shares.
#include "App/states/tstate_app.h"

class CStateDocking : public TStateApp<CStateDocking, eAPPSTATE_DOCKING> {
public:
    static constexpr const char* CLASS_NAME = "CStateDocking";
};
