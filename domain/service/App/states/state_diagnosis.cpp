#include "App/states/state_diagnosis.h"

#include "App/states/state_table.h"

REGISTER_STATE(CStateDiagnosis, eAPPSTATE_DIAGNOSIS);
