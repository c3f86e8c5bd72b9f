#pragma once
// The reserved cleaning times: up to ten alarms, each a time of day with a set of weekdays,
// armed or disabled, once or repeating. The list lives in memory; its file is its exact image
// (ten 4-byte entries, no header), read at construction and rewritten whole on save.
#include <cstdint>

#include "driver/rtc.h"

// One alarm; also the unit of the file.
struct SAlarmInfo_t {
    uint8_t m_nState;    // eAlarmState_t
    uint8_t m_nDayMask;  // bit 6 = weekday 0 ... bit 0 = weekday 6; bit 7 = repeat
    uint8_t m_nHour;
    uint8_t m_nMinute;
};
static_assert(sizeof(SAlarmInfo_t) == 4, "an alarm entry is 4 bytes");

enum eAlarmState_t {
    eALARM_EMPTY = 0,
    eALARM_DISABLED = 1,
    eALARM_ARMED = 2,
    eALARM_FIRED = 4,  // a repeating alarm within the minute it fired in
};

class CAlarmManager {
public:
    static constexpr int MAX_ALARMS = 10;
    static constexpr int FILE_SIZE = MAX_ALARMS * static_cast<int>(sizeof(SAlarmInfo_t));
    static constexpr uint8_t DAYMASK_REPEAT = 0x80;

    // Reads the file; a missing, unreadable or short file gives an empty list.
    explicit CAlarmManager(const char* path);
    virtual ~CAlarmManager() = default;

    // Index of the first alarm that fires now (read from the clock), or -1.
    int CheckAlarm();
    // The same against a given clock record (weekday, hour and minute are used).
    int CheckAlarm(const RTC_DATETIME_T& now);

    SAlarmInfo_t GetAlarmInfo(int index) const;
    // Arms entry `index`; the list becomes that entry (count 1). The index, or -1.
    int SetAlarmInfo(int index, unsigned char hour, unsigned char minute, unsigned char dayMask);
    int SetAlarmInfo(int index, SAlarmInfo_t info);
    // 0 for an entry in use, 1 for an empty one (DisableAlarm then empties the list).
    int EnableAlarm(int index);
    int DisableAlarm(int index);
    void ResetAlarmInfo(int index);
    // Empties the list: every entry empty, count 0.
    void ResetAll();
    // 0; -1 without a path, -2 when the file cannot be written, -3 on a short write.
    int SaveAlarmList(const char* path) const;
    // Appends an alarm (armed when enable is 1, else disabled): its index, or -1 when full.
    int AddAlarmInfo(int enable, unsigned char hour, unsigned char minute, unsigned char dayMask);
    // Rewrites entry `index` of the list in use: the index, or -1.
    int EditAlarmInfo(int index, int enable, unsigned char hour, unsigned char minute, unsigned char dayMask);
    // Removes entry `index` and closes the gap: 0, or -1.
    int RemoveAlarmInfo(int index);
    // Copies the entries in use; their count.
    int GetAllAlarmInfo(SAlarmInfo_t* out) const;
    int GetCount() const { return m_nCount; }

private:
    void Read(const char* path);

    SAlarmInfo_t m_astAlarm[MAX_ALARMS];
    int m_nCount;
};
