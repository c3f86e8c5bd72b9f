/*
 * Keeps reservation alarms in a fixed array of ten slots, decides which of them go off at a given
 * clock record, and moves the array to and from a 40-byte file. The constructor loads the file,
 * repeated CheckAlarm calls advance the states, and the editing methods change slots in memory
 * until SaveAlarmList writes them out. Slots below m_nCount form the list: adding appends at the
 * count, removing shifts the later slots down. The state byte drives firing: an armed slot fires,
 * after which a one-shot alarm is disabled and a repeating one waits as fired until its minute is
 * over.
 */
#include "Event/alarm_manager.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "osal/debug.h"
#include "osal/file.h"
#include "osal/host.h"

namespace {

// Weekday bit of the day mask, by the clock's weekday (0 Sunday).
const uint8_t kWeekdayBit[7] = {0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};

bool IsIndex(int index) {
    return index >= 0 && index < CAlarmManager::MAX_ALARMS;
}

// The assertion line of an index check, naming the operation.
bool CheckIndex(int index, const char* operation) {
    if (IsIndex(index))
        return true;
    DEBG_AssertFailed("0", operation, __LINE__);
    return false;
}

// Exactly 1 arms the alarm; 0, 2 or a negative value gives a disabled one.
uint8_t StateFor(int enable) {
    return enable == 1 ? eALARM_ARMED : eALARM_DISABLED;
}

}  // namespace

CAlarmManager::CAlarmManager(const char* path) : m_astAlarm(), m_nCount(0) {
    Read(path);
}

void CAlarmManager::Read(const char* path) {
    // A list that cannot be read starts empty, so new reservations can still be added.
    if (path == nullptr || path[0] == '\0') {
        DEBG_Print(eDEBG_INFO, "CAlarmManager - alarm is not exist\n");
        return;
    }
    const FILE_HANDLE hFile = FILE_Open(path, eFILE_READ);
    if (hFile == FILE_INVALID_HANDLE) {
        DEBG_Print(eDEBG_INFO, "CAlarmManager - can't open %s\n", path);
        return;
    }
    // The bytes land in a local array first, so a short read cannot leave m_astAlarm half filled.
    SAlarmInfo_t astRead[MAX_ALARMS] = {};
    const int nRead = FILE_Read(hFile, astRead, FILE_SIZE);
    FILE_Close(hFile);
    if (nRead < FILE_SIZE) {
        DEBG_Print(eDEBG_INFO, "CAlarmManager - %s read error\n", path);
        return;
    }
    memcpy(m_astAlarm, astRead, sizeof(m_astAlarm));
    // The count starts at ten and drops to the index of the first empty slot, so a file without an
    // empty slot counts as full. With slots 0 to 2 in use and slot 3 empty it becomes 3.
    m_nCount = MAX_ALARMS;
    for (int i = 0; i < MAX_ALARMS; ++i) {
        if (m_astAlarm[i].m_nState == eALARM_EMPTY) {
            m_nCount = i;
            break;
        }
    }
    DEBG_Print(eDEBG_INFO, "CAlarmManager - %s read ok\n", path);
}

// Fired slots count as a reason to read the clock too, because the check after their minute is
// what arms them again. A clock that cannot be read gives -1 and leaves the states alone.
int CAlarmManager::CheckAlarm() {
    RTC_DATETIME_T stNow = {};
    for (const SAlarmInfo_t& stAlarm : m_astAlarm) {
        // The clock is read only when some alarm can fire.
        if (stAlarm.m_nState >= eALARM_ARMED) {
            if (RTC_Read(0, reinterpret_cast<char*>(&stNow), RTC_RECORD_LENGTH, 0) != 0)
                return -1;
            return CheckAlarm(stNow);
        }
    }
    return -1;
}

// Has to run at least once within an alarm's minute, or that alarm is missed. With mask 0xC0 at
// 07:30 on weekday 0, 0xC0 & 0x40 is set and the repeat bit leads to fired; further calls at 07:30
// skip the slot, and the call at 07:31 arms it again.
int CAlarmManager::CheckAlarm(const RTC_DATETIME_T& now) {
    int nFired = -1;
    // A weekday above 6 gives 0, which matches no mask and keeps the table from being read past
    // its end.
    const uint8_t nDayBit = now.nWeekDay < 7 ? kWeekdayBit[now.nWeekDay] : 0;
    for (int i = 0; i < MAX_ALARMS; ++i) {
        SAlarmInfo_t& stAlarm = m_astAlarm[i];
        if (stAlarm.m_nState < eALARM_ARMED)
            continue;
        if (stAlarm.m_nHour == now.nHour && stAlarm.m_nMinute == now.nMinute &&
            (stAlarm.m_nDayMask & nDayBit) != 0) {
            if (stAlarm.m_nState == eALARM_FIRED)
                continue;
            stAlarm.m_nState = (stAlarm.m_nDayMask & DAYMASK_REPEAT) != 0 ? eALARM_FIRED : eALARM_DISABLED;
            // The loop goes on after a hit: two alarms of the same minute both change state in
            // this pass and the lowest index is returned, so the second does not fire in the next
            // call.
            if (nFired < 0)
                nFired = i;
        } else {
            // A repeating alarm is armed again once its minute has passed.
            stAlarm.m_nState = eALARM_ARMED;
        }
    }
    return nFired;
}

SAlarmInfo_t CAlarmManager::GetAlarmInfo(int index) const {
    if (!CheckIndex(index, "GetAlarmInfo"))
        return SAlarmInfo_t{};
    return m_astAlarm[index];
}

int CAlarmManager::SetAlarmInfo(int index, unsigned char hour, unsigned char minute, unsigned char dayMask) {
    return SetAlarmInfo(index, SAlarmInfo_t{eALARM_ARMED, dayMask, hour, minute});
}

// Whatever state the caller put into info is replaced by armed.
int CAlarmManager::SetAlarmInfo(int index, SAlarmInfo_t info) {
    if (!CheckIndex(index, "SetAlarmInfo"))
        return -1;
    info.m_nState = eALARM_ARMED;
    m_astAlarm[index] = info;
    m_nCount = 1;
    return index;
}

int CAlarmManager::EnableAlarm(int index) {
    if (!CheckIndex(index, "EnableAlarm"))
        return 0;
    if (m_astAlarm[index].m_nState == eALARM_EMPTY)
        return 1;
    m_astAlarm[index].m_nState = eALARM_ARMED;
    return 0;
}

int CAlarmManager::DisableAlarm(int index) {
    if (!CheckIndex(index, "DisableAlarm"))
        return 0;
    if (m_astAlarm[index].m_nState == eALARM_EMPTY) {
        m_nCount = 0;
        return 1;
    }
    m_astAlarm[index].m_nState = eALARM_DISABLED;
    return 0;
}

void CAlarmManager::ResetAlarmInfo(int index) {
    if (!CheckIndex(index, "ResetAlarmInfo"))
        return;
    m_astAlarm[index].m_nState = eALARM_EMPTY;
    m_nCount = 0;
}

void CAlarmManager::ResetAll() {
    for (SAlarmInfo_t& stAlarm : m_astAlarm)
        stAlarm.m_nState = eALARM_EMPTY;
    m_nCount = 0;
}

// std::rename needs host paths, hence the two HOST_ResolvePath calls after the write. A failure
// past the opening removes the temporary file again.
int CAlarmManager::SaveAlarmList(const char* path) const {
    if (path == nullptr || path[0] == '\0')
        return -1;
    // Written beside the file and renamed over it, so a failed write never loses the old list.
    const std::string temporary = std::string(path) + ".tmp";
    const FILE_HANDLE hFile = FILE_Open(temporary.c_str(), eFILE_WRITE | eFILE_CREATE_TRUNCATE);
    if (hFile == FILE_INVALID_HANDLE)
        return -2;
    const int nWritten = FILE_Write(hFile, m_astAlarm, FILE_SIZE);
    FILE_Close(hFile);
    char acFrom[PATH_MAX];
    char acTo[PATH_MAX];
    if (nWritten < FILE_SIZE || HOST_ResolvePath(temporary.c_str(), acFrom, sizeof(acFrom)) == nullptr ||
        HOST_ResolvePath(path, acTo, sizeof(acTo)) == nullptr || std::rename(acFrom, acTo) != 0) {
        FILE_Control_Remove(temporary.c_str());
        return nWritten < FILE_SIZE ? -3 : -2;
    }
    return 0;
}

int CAlarmManager::AddAlarmInfo(int enable, unsigned char hour, unsigned char minute, unsigned char dayMask) {
    if (m_nCount >= MAX_ALARMS) {
        DEBG_Print(eDEBG_INFO, "CAlarmManager::AddAlarmInfo - Alarm List Is Full \n");
        return -1;
    }
    // Appended behind the alarms in use, which stay as they were.
    m_astAlarm[m_nCount] = SAlarmInfo_t{StateFor(enable), dayMask, hour, minute};
    ++m_nCount;
    return 1;
}

// Replaces the whole slot, state included: a repeating alarm edited with enable 1 in the minute it
// fired is armed again.
int CAlarmManager::EditAlarmInfo(int index, int enable, unsigned char hour, unsigned char minute,
                                 unsigned char dayMask) {
    if (m_nCount == 0) {
        DEBG_Print(eDEBG_INFO, "CAlarmManager::EditAlarmInfo - Alarm List Is Empty \n");
        return -1;
    }
    if (index < 0 || index >= m_nCount) {
        DEBG_AssertFailed("0", "EditAlarmInfo", __LINE__);
        return -1;
    }
    m_astAlarm[index] = SAlarmInfo_t{StateFor(enable), dayMask, hour, minute};
    return index;
}

int CAlarmManager::RemoveAlarmInfo(int index) {
    if (!CheckIndex(index, "RemoveAlarmInfo"))
        return -1;
    if (m_nCount == 0) {
        DEBG_Print(eDEBG_INFO, "CAlarmManager::RemoveAlarmInfo - Alarm List Is Empty \n");
        return -1;
    }
    // Only an entry in use can go: below the count the list has no gaps to close.
    if (index >= m_nCount) {
        DEBG_AssertFailed("0", "RemoveAlarmInfo", __LINE__);
        return -1;
    }
    m_astAlarm[index].m_nState = eALARM_EMPTY;
    // Capped at 9 so that m_astAlarm[i + 1] stays inside the array. Removing slot 0 of three
    // copies slots 1 to 3 down and empties slot 3; with ten in use slots 1 to 9 move down and slot
    // 9 is emptied.
    const int nLast = m_nCount < MAX_ALARMS ? m_nCount : MAX_ALARMS - 1;
    for (int i = index; i < nLast; ++i)
        m_astAlarm[i] = m_astAlarm[i + 1];
    m_astAlarm[nLast].m_nState = eALARM_EMPTY;
    --m_nCount;
    return 0;
}

// The caller's array needs room for m_nCount entries, at most ten.
int CAlarmManager::GetAllAlarmInfo(SAlarmInfo_t* out) const {
    if (out == nullptr)
        return 0;
    for (int i = 0; i < m_nCount; ++i)
        out[i] = m_astAlarm[i];
    return m_nCount;
}
