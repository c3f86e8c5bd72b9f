#pragma once
// Typed reads of a simulator service's parameters; a missing or malformed value gives the
// fallback (a malformed one is reported on the console).
#include <cstdint>
#include <string>

class IService;

std::string SIMPARAM_Text(IService* service, const char* name, const char* fallback);
// Decimal or 0x hexadecimal.
int64_t SIMPARAM_Integer(IService* service, const char* name, int64_t fallback);
double SIMPARAM_Number(IService* service, const char* name, double fallback);
