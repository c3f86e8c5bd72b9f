#include "App/states/state_docking.h"

#include "App/states/state_table.h"

REGISTER_STATE(CStateDocking, eAPPSTATE_DOCKING);
