// The last date the robot has seen: a clock that lost its time at a power failure runs behind
// it, and is set forward to it once at start.
#include <cstdio>

#include "App/states/astate_app.h"
#include "App/states/state_standby.h"
#include "catalog/das_records.h"
#include "catalog/das_service_message.h"
#include "driver/rtc_driver.h"
#include "osal/host.h"

namespace {

constexpr int kLastYear = 38;

// (year, month, day) as one number to compare.
int DayNumber(const RtcTimeDate_t& date) {
    return (date.nYear * 100 + date.nMonth) * 100 + date.nDay;
}

}  // namespace

bool STANDBY_CheckBackupLastDate(const char* path) {
    CRTCDriver oClock;
    RtcTimeDate_t stNow = {};
    oClock.Read(reinterpret_cast<char*>(&stNow), sizeof(stNow), 0);
    stNow.nYear = static_cast<uint8_t>(stNow.nYear % 100);
    char acPath[256];
    if (path == nullptr || HOST_ResolvePath(path, acPath, sizeof(acPath)) == nullptr)
        return false;
    FILE* poFile = fopen(acPath, "rb");
    if (poFile != nullptr) {
        RtcTimeDate_t stStored = {};
        const bool bWhole = fread(&stStored, sizeof(stStored), 1, poFile) == 1;
        fclose(poFile);
        stStored.nYear = static_cast<uint8_t>(stStored.nYear % 100);
        if (stStored.nYear > kLastYear)
            stStored.nYear = 0;
        if (bWhole && DayNumber(stStored) > DayNumber(stNow)) {
            printf("CStateStandby - Change Last Backup Date 20%02d-%02d-%02d\n", stStored.nYear,
                   stStored.nMonth, stStored.nDay);
            if (AStateApp::m_poDASMessage != nullptr)
                AStateApp::m_poDASMessage->DasSendSetRTCDate(&stStored);
            oClock.Write(reinterpret_cast<char*>(&stStored), sizeof(stStored), 0);
            return true;
        }
    }
    poFile = fopen(acPath, "wb");
    if (poFile == nullptr)
        return false;
    printf("CStateStandby - Write Last Backup Date 20%02d-%02d-%02d\n", stNow.nYear, stNow.nMonth,
           stNow.nDay);
    stNow.nSpare = 0;
    fwrite(&stNow, sizeof(stNow), 1, poFile);
    fclose(poFile);
    return false;
}
