#pragma once
// The application state "DIAGNOSIS": so far only what every state shares.
#include "App/states/tstate_app.h"

class CStateDiagnosis : public TStateApp<CStateDiagnosis, eAPPSTATE_DIAGNOSIS> {
public:
    static constexpr const char* CLASS_NAME = "CStateDiagnosis";
};
