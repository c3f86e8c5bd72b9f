// The alarm list against its 40-byte file in the test's root and against given clock records.
#include "Event/alarm_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "osal/file.h"

namespace {

constexpr const char* kPath = "/usr/data/alarm.dat";

RTC_DATETIME_T At(int weekday, int hour, int minute) {
    RTC_DATETIME_T stNow = {};
    stNow.nWeekDay = static_cast<uint8_t>(weekday);
    stNow.nHour = static_cast<uint8_t>(hour);
    stNow.nMinute = static_cast<uint8_t>(minute);
    return stNow;
}

void WriteBytes(const std::string& bytes) {
    FILE_Control_MakeDirectory("/usr");
    FILE_Control_MakeDirectory("/usr/data");
    const FILE_HANDLE hFile = FILE_Open(kPath, eFILE_WRITE | eFILE_CREATE_TRUNCATE);
    ASSERT_NE(hFile, FILE_INVALID_HANDLE);
    FILE_Write(hFile, bytes.data(), static_cast<int>(bytes.size()));
    FILE_Close(hFile);
}

std::string ReadBytes() {
    char acData[64] = {};
    const FILE_HANDLE hFile = FILE_Open(kPath, eFILE_READ);
    if (hFile == FILE_INVALID_HANDLE)
        return std::string();
    const int nRead = FILE_Read(hFile, acData, sizeof(acData));
    FILE_Close(hFile);
    return std::string(acData, nRead > 0 ? nRead : 0);
}

TEST(AlarmManagerTest, UnreadableFilesGiveAnEmptyListThatTakesAlarms) {
    // Missing, short: an empty list, not a full one, so a reservation is not refused.
    FILE_Control_Remove(kPath);
    CAlarmManager missing(kPath);
    EXPECT_EQ(missing.GetCount(), 0);
    EXPECT_EQ(missing.AddAlarmInfo(1, 7, 30, 0x7F), 1);
    EXPECT_EQ(missing.GetCount(), 1);
    CAlarmManager none(nullptr);
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_EQ(none.SaveAlarmList(nullptr), -1);
    WriteBytes(std::string(12, '\2'));
    CAlarmManager shortFile(kPath);
    EXPECT_EQ(shortFile.GetCount(), 0);
    EXPECT_EQ(shortFile.GetAlarmInfo(0).m_nState, eALARM_EMPTY);

    // A full file: the count is the first empty entry.
    std::string bytes(CAlarmManager::FILE_SIZE, '\0');
    bytes.replace(0, 4, std::string("\x02\x40\x07\x1e", 4));
    WriteBytes(bytes);
    CAlarmManager one(kPath);
    EXPECT_EQ(one.GetCount(), 1);
    EXPECT_EQ(one.GetAlarmInfo(0).m_nMinute, 30);
    EXPECT_EQ(one.GetAlarmInfo(10).m_nState, 0);  // assertion line, empty entry
}

TEST(AlarmManagerTest, AddKeepsTheOtherAlarmsAndSaveWritesTheExactImage) {
    FILE_Control_Remove(kPath);
    CAlarmManager list(kPath);
    ASSERT_EQ(list.AddAlarmInfo(1, 7, 30, 0x40), 1);
    ASSERT_EQ(list.AddAlarmInfo(0, 8, 0, 0xFF), 1);
    ASSERT_EQ(list.AddAlarmInfo(1, 9, 15, 0x01), 1);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetAlarmInfo(1).m_nState, eALARM_DISABLED);
    EXPECT_EQ(list.SaveAlarmList(kPath), 0);
    const std::string bytes = ReadBytes();
    ASSERT_EQ(bytes.size(), 40u);
    EXPECT_EQ(bytes.substr(0, 12), std::string("\x02\x40\x07\x1e\x01\xff\x08\x00\x02\x01\x09\x0f", 12));
    EXPECT_EQ(bytes.substr(12), std::string(28, '\0'));
    CAlarmManager reread(kPath);
    EXPECT_EQ(reread.GetCount(), 3);

    // Edit within the list only; remove closes the gap.
    EXPECT_EQ(list.EditAlarmInfo(3, 1, 1, 1, 1), -1);
    EXPECT_EQ(list.EditAlarmInfo(1, 1, 8, 5, 0xFF), 1);
    EXPECT_EQ(list.GetAlarmInfo(1).m_nState, eALARM_ARMED);
    EXPECT_EQ(list.RemoveAlarmInfo(5), -1);
    EXPECT_EQ(list.RemoveAlarmInfo(0), 0);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetAlarmInfo(0).m_nHour, 8);
    EXPECT_EQ(list.GetAlarmInfo(1).m_nHour, 9);
    EXPECT_EQ(list.GetAlarmInfo(2).m_nState, eALARM_EMPTY);

    // Ten alarms fill it; the eleventh is refused.
    list.ResetAll();
    for (int i = 0; i < CAlarmManager::MAX_ALARMS; ++i)
        EXPECT_EQ(list.AddAlarmInfo(1, 10, static_cast<unsigned char>(i), 0x7F), 1);
    EXPECT_EQ(list.AddAlarmInfo(1, 11, 0, 0x7F), -1);
    EXPECT_EQ(list.RemoveAlarmInfo(9), 0);
    EXPECT_EQ(list.GetCount(), 9);
}

TEST(AlarmManagerTest, AlarmsFireOnceInTheirMinuteOnTheirDays) {
    CAlarmManager list(nullptr);
    struct Case {
        uint8_t nDayMask;
        RTC_DATETIME_T stNow;
        int nFired;
        uint8_t nStateAfter;
    };
    // One alarm for 07:30, checked in order.
    list.SetAlarmInfo(0, 7, 30, 0xC0);
    const Case repeating[] = {
        {0xC0, At(1, 7, 30), -1, eALARM_ARMED},  // weekday 1 is not in the mask
        {0xC0, At(0, 7, 29), -1, eALARM_ARMED}, {0xC0, At(0, 7, 30), 0, eALARM_FIRED},
        {0xC0, At(0, 7, 30), -1, eALARM_FIRED},  // not twice in its minute
        {0xC0, At(0, 7, 31), -1, eALARM_ARMED},  // re-armed once the minute has passed
    };
    for (const Case& c : repeating) {
        EXPECT_EQ(list.CheckAlarm(c.stNow), c.nFired);
        EXPECT_EQ(list.GetAlarmInfo(0).m_nState, c.nStateAfter);
    }
    // A one-shot alarm is disabled after it fired; two alarms of one minute both change.
    list.SetAlarmInfo(0, 7, 30, 0x40);
    list.AddAlarmInfo(1, 7, 30, 0xFF);
    EXPECT_EQ(list.CheckAlarm(At(0, 7, 30)), 0);
    EXPECT_EQ(list.GetAlarmInfo(0).m_nState, eALARM_DISABLED);
    EXPECT_EQ(list.GetAlarmInfo(1).m_nState, eALARM_FIRED);
    EXPECT_EQ(list.CheckAlarm(At(0, 7, 30)), -1);
    EXPECT_EQ(list.DisableAlarm(1), 0);
    EXPECT_EQ(list.EnableAlarm(2), 1);
}

}  // namespace
