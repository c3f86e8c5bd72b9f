/*
 * Adds, subtracts and compares times held as seconds and microseconds, and gets the clock and the
 * calendar fields from the DEBG_ layer. Microseconds decide a comparison only when the seconds are
 * equal, so an operand with a whole second or more in its microseconds would be ordered wrongly.
 */
#include "osac/time_stamp.h"

#include "osal/debug.h"

namespace OSAC {

namespace {
constexpr uint32_t kMicroSecondsPerSecond = 1000000;
}

CTimeStamp CTimeStamp::GetDateTime() {
    DEBG_TIMEDATE_T now = {};
    DEBG_TimeDate(&now);
    return CTimeStamp(now.nSeconds, now.nMicroSeconds);
}

CTimeStamp CTimeStamp::operator+(const CTimeStamp& other) const {
    // 5 s 900000 us plus 1 s 200000 us gives 1100000 us, so one second is carried: 7 s 100000 us.
    uint32_t microseconds = m_nMicroSeconds + other.m_nMicroSeconds;
    CTimeStamp sum(m_nSeconds + other.m_nSeconds + microseconds / kMicroSecondsPerSecond,
                   microseconds % kMicroSecondsPerSecond);
    return sum;
}

CTimeStamp CTimeStamp::operator-(const CTimeStamp& other) const {
    // Borrows a second: 5 s 100000 us minus 1 s 200000 us gives 3 s 900000 us.
    if (m_nMicroSeconds < other.m_nMicroSeconds) {
        return CTimeStamp(m_nSeconds - other.m_nSeconds - 1,
                          m_nMicroSeconds + kMicroSecondsPerSecond - other.m_nMicroSeconds);
    }
    return CTimeStamp(m_nSeconds - other.m_nSeconds, m_nMicroSeconds - other.m_nMicroSeconds);
}

bool CTimeStamp::operator<(const CTimeStamp& other) const {
    return m_nSeconds < other.m_nSeconds ||
           (m_nSeconds == other.m_nSeconds && m_nMicroSeconds < other.m_nMicroSeconds);
}

bool CTimeStamp::operator>(const CTimeStamp& other) const {
    return other < *this;
}

bool CTimeStamp::operator==(const CTimeStamp& other) const {
    return m_nSeconds == other.m_nSeconds && m_nMicroSeconds == other.m_nMicroSeconds;
}

int CTimeStamp::GetDateInfo(DATEINFO_T* info) const {
    // This record takes microseconds first, the reverse of the CTimeStamp constructor.
    DEBG_TIMEDATE_T value = {m_nMicroSeconds, m_nSeconds};
    return DEBG_GetDateInfo(&value, info);
}

}  // namespace OSAC
