/*
 * Reads service parameters as text, integer or floating-point number. Each read goes through
 * Value, which treats an empty parameter like a missing one; the numeric reads also report text
 * they cannot use.
 */
#include "service/sim_parameters.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "osal/debug.h"
#include "service/iservice.h"

namespace {

const char* Value(IService* service, const char* name) {
    const char* value = service->GetParameterValue(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

void ReportMalformed(IService* service, const char* name, const char* value) {
    DEBG_Print(eDEBG_ERROR, "%s: parameter %s=\"%s\" is not a number; default used\n",
               service->GetName() != nullptr ? service->GetName() : "", name, value);
}

}  // namespace

// The fallback must not be null, since it may become the returned string.
std::string SIMPARAM_Text(IService* service, const char* name, const char* fallback) {
    const char* value = Value(service, name);
    return value != nullptr ? value : fallback;
}

int64_t SIMPARAM_Integer(IService* service, const char* name, int64_t fallback) {
    const char* value = Value(service, name);
    if (value == nullptr) {
        return fallback;
    }
    char* end = nullptr;
    // strtoll reports overflow only through errno and does not clear it on success. Base 0 reads
    // 0x1F as 31 and a leading zero as octal; trailing text as in "12ms" is rejected through the
    // end pointer.
    errno = 0;
    const long long number = std::strtoll(value, &end, 0);
    if (errno != 0 || *end != '\0') {
        ReportMalformed(service, name, value);
        return fallback;
    }
    return number;
}

double SIMPARAM_Number(IService* service, const char* name, double fallback) {
    const char* value = Value(service, name);
    if (value == nullptr) {
        return fallback;
    }
    char* end = nullptr;
    const double number = std::strtod(value, &end);
    // The finite check also rejects "inf", "nan" and numbers too large for a double.
    if (*end != '\0' || !std::isfinite(number)) {
        ReportMalformed(service, name, value);
        return fallback;
    }
    return number;
}
