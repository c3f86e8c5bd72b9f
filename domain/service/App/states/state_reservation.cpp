#include "App/states/state_reservation.h"

#include "App/states/state_table.h"

REGISTER_STATE(CStateReservation, eAPPSTATE_RESERVATION);
