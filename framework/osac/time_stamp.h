#pragma once
// Wall-clock time of the program's records and frames: seconds since 1970 (UTC), then
// microseconds. Eight bytes, copied by value.
#include <cstdint>
#include "osal/osal_types.h"

namespace OSAC {

class CTimeStamp {
public:
    CTimeStamp(unsigned long seconds = 0, unsigned long microseconds = 0)
        : m_nSeconds(static_cast<uint32_t>(seconds)), m_nMicroSeconds(static_cast<uint32_t>(microseconds)) {}

    static CTimeStamp GetDateTime();

    // Operands are expected normalised (microseconds below one second); a negative
    // difference wraps in u32.
    CTimeStamp operator+(const CTimeStamp& other) const;
    CTimeStamp operator-(const CTimeStamp& other) const;
    bool operator<(const CTimeStamp& other) const;
    bool operator>(const CTimeStamp& other) const;
    bool operator==(const CTimeStamp& other) const;

    // Calendar fields (UTC); 0, or -1 for a null record.
    int GetDateInfo(DATEINFO_T* info) const;

    uint32_t m_nSeconds;
    uint32_t m_nMicroSeconds;
};
static_assert(sizeof(CTimeStamp) == 8, "CTimeStamp is two u32");

}  // namespace OSAC
