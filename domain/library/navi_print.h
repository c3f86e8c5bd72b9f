#pragma once
// Diagnostics of the navigation service and its behaviours: each text goes to standard output
// and into the service's debug buffer, and only while the debug level is at most `level`.

void NAVI_PrintAt(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// At debug level info only.
void NAVI_Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
