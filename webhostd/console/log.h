#pragma once
// Log lines by mask: to standard output when the command line's debug mask has the bit, and to
// every console that switched the bit on. Lines end with "\r\n".

void http_log(int mask, const char* format, ...) __attribute__((format(printf, 2, 3)));
// 1 when a line of this mask would go anywhere (to skip expensive formatting).
int http_log_wanted(int mask);
