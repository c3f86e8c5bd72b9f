#pragma once
// The application state "RESERVATION": so far only what every state shares.
#include "App/states/tstate_app.h"

class CStateReservation : public TStateApp<CStateReservation, eAPPSTATE_RESERVATION> {
public:
    static constexpr const char* CLASS_NAME = "CStateReservation";
};
