#pragma once
// Diagnostics of the motion service and its motions: each text goes to standard output and
// into the service's debug buffer, and only at debug level info.

void MOTION_Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
