#include "App/states/state_joy.h"

#include "App/states/state_table.h"

REGISTER_STATE(CStateJoy, eAPPSTATE_JOY);
