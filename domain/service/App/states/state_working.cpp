#include "App/states/state_working.h"

#include "App/states/state_table.h"

REGISTER_STATE(CStateWorking, eAPPSTATE_WORKING);
