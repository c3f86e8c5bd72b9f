#pragma once
// Parameter keys of the navigation service and its parts, read from the calling thread's
// service. A missing key (or no service) keeps the caller's default.

// The value as a decimal integer: its leading digits, 0 when there are none.
int NAVI_GetParameterInt(const char* key, int defaultValue);
// The value as a decimal number that may carry a fraction.
float NAVI_GetParameterFloat(const char* key, float defaultValue);
