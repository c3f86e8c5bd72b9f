#pragma once
// One line in the program's log when a wait on the lockstep turns (osal/host_lockstep.h) gives
// up: the reason, then the turn's holder and every service with frames pending, by name, so that
// a run that stopped settling under load says where.
void LOCKSTEP_Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
