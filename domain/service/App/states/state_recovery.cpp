#include "App/states/state_recovery.h"

#include "App/states/state_table.h"

REGISTER_STATE(CStateRecovery, eAPPSTATE_RECOVERY);
