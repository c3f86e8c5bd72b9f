#include "App/states/state_emergency.h"

#include "App/states/state_table.h"

REGISTER_STATE(CStateEmergency, eAPPSTATE_EMERGENCY);
