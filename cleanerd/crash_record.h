#pragma once
// The crash record file "/usr/data/blackbox/last_unexpected_info.txt": exactly 2048 bytes, the
// 16 newest 128-byte records, newest first, rewritten at every death of a service process.
#include "osal/osal_types.h"

constexpr int CRASH_RECORD_SIZE = 128;
constexpr int CRASH_FILE_SIZE = 2048;
constexpr int CRASH_DATE_SIZE = 24;

// One space-padded record of the moment `now`: the date at offset 0, then the kind ("Killed" when
// the wait status says a signal ended the child, else "Unexpected close"), pid, status and name.
void BuildCrashRecord(char (&record)[CRASH_RECORD_SIZE], const DEBG_TIMEDATE_T& now, int pid, int status,
                      const char* name);

// Puts a record of now in front of the file's records; 0, or -1 when the file cannot be opened
// or created.
int WriteLastUnexpectedInfo(int pid, int status, const char* name);
