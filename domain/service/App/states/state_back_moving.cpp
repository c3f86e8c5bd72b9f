#include "App/states/state_back_moving.h"

#include "App/states/state_table.h"

REGISTER_STATE(CStateBackMoving, eAPPSTATE_BACKMOVING);
