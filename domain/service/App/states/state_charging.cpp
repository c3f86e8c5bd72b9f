#include "App/states/state_charging.h"

#include "App/states/state_table.h"

REGISTER_STATE(CStateCharging, eAPPSTATE_CHARGING);
