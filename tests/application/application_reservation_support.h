#pragma once
// What the runs of the reservation and the clock setting need besides the cleaning runs: the
// remote control's keys and the run's robot clock, which is this process's clock (the run's
// origin and pace) plus the offset the run keeps under its root when its clock was set.
#include <ctime>
#include <string>

#include "application/application_run.h"

namespace app_reservation {

// Raw codes of the remote control's keys.
constexpr int REMOTE_UP = 11;
constexpr int REMOTE_SETDATE = 8;
constexpr int REMOTE_RESERVATION = 15;
constexpr int REMOTE_DIAGNOSIS = 7;
// Long enough to outlast the pause the input manager keeps after a held key's release.
constexpr int REMOTE_HOLD_MS = 600;

// A person presses a key of the remote control (all four receivers see it) for `holdMs`.
bool PressRemote(int code, int holdMs = REMOTE_HOLD_MS);
// The run's robot clock as local time.
struct tm RobotClock(const CApplicationRun& run);
// Sets the run's robot clock to a time of today, as a clock set before the test would have.
bool SetRobotClock(const CApplicationRun& run, int hour, int minute, int second);

}  // namespace app_reservation
