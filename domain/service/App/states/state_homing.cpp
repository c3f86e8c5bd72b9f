#include "App/states/state_homing.h"

#include "App/states/state_table.h"

REGISTER_STATE(CStateHoming, eAPPSTATE_HOMING);
