#include "App/states/state_initializing.h"

#include "App/states/state_table.h"

REGISTER_STATE(CStateInitializing, eAPPSTATE_INITIALIZING);
