/*
 * Looks up each value as text in the calling thread's service and converts it here.
 */
#include "library/navi_parameter.h"

#include <cstdlib>

#include "service/aservice.h"
#include "service/current_service.h"

namespace {

const char* ValueText(const char* key) {
    AService* poService = GetService();
    return poService == nullptr ? nullptr : poService->GetParameterValue(key);
}

}  // namespace

int NAVI_GetParameterInt(const char* key, int defaultValue) {
    const char* pcValue = ValueText(key);
    // Only a null text gives the default; a text without digits gives 0, and "12.9" read as an
    // integer gives 12.
    if (pcValue == nullptr)
        return defaultValue;
    return static_cast<int>(strtol(pcValue, nullptr, 10));
}

float NAVI_GetParameterFloat(const char* key, float defaultValue) {
    const char* pcValue = ValueText(key);
    if (pcValue == nullptr)
        return defaultValue;
    return strtof(pcValue, nullptr);
}
