#pragma once
// A cleanerd run that the test process joins: it builds the run's port map for itself, so it
// owns the mailboxes of the services the run leaves out and can stand in for them.
#include <sys/types.h>

#include <string>
#include <vector>

#include "supervisor/cleanerd_run.h"

// Writes `portMap` as the run's port map, starts `services` of it under `program` and joins the
// map as `node` once they run: cleanerd's pid, or -1 with the reason in `error`.
pid_t JOINEDRUN_Start(CCleanerdRun& run, const std::string& program, const char* portMap, const char* node,
                      const std::vector<std::string>& services, std::string* error);
// Ends the run with the final form, emptying `mailboxes` meanwhile so that no publication waits
// for room in them: false with the reason when cleanerd did not end cleanly.
bool JOINEDRUN_Finish(CCleanerdRun& run, const std::string& program, pid_t cleanerd, const char* node,
                      const std::vector<std::string>& mailboxes, std::string* error);
