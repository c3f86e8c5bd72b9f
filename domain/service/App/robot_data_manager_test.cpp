/*
 * Pins down the rules of the robot state that callers can observe: slot limits, clock bytes,
 * display mode, wheel bits and mode steps. Each test builds its own manager and calls SetDefault
 * before checking state, then works through a sequence in which later expectations depend on
 * earlier calls, so the order of lines matters.
 */
#include "App/robot_data_manager.h"

#include <gtest/gtest.h>

namespace {

TEST(RobotDataManager, DefaultsAndSlotCount) {
    struct Case {
        signed char nSlots;
        int nExpected;
    };
    // 0 and 11 lie just outside the accepted range and fall back to 10; 2 and 10 are taken as
    // given.
    for (const Case& c : {Case{0, 10}, Case{11, 10}, Case{2, 2}, Case{10, 10}}) {
        CRobotDataManager data(c.nSlots);
        EXPECT_EQ(data.GetReservationSlots(), c.nExpected);
        // The index equal to the count is the first one refused, and the one below it is the last
        // accepted.
        EXPECT_EQ(data.SetReservationIndex(c.nExpected), -1);
        EXPECT_EQ(data.SetReservationIndex(c.nExpected - 1), c.nExpected - 1);
    }
    CRobotDataManager data(2);
    data.SetDefault();
    EXPECT_EQ(data.GetModeMajorCleaning(), 2);
    EXPECT_EQ(data.GetModeSelection(), 2);
    EXPECT_EQ(data.GetModePlanning(), 2);
    EXPECT_EQ(data.GetRobotState(), 2);
    EXPECT_EQ(data.GetDustBin(), 1);
}

TEST(RobotDataManager, ClockHourOfTheDisplay) {
    CRobotDataManager data(2);
    data.SetDefault();
    struct Case {
        signed char nHour;
        unsigned char nByte;
    };
    for (const Case& c :
         {Case{0, 12}, Case{5, 5}, Case{12, 0x8C}, Case{13, 0x81}, Case{23, 0x8B}, Case{-1, 0xFF}})
        EXPECT_EQ(static_cast<unsigned char>(data.GetDashboardPacket(c.nHour, 30, 1, 0)[0]), c.nByte)
            << int(c.nHour);
    // -2 leaves the bytes as they were.
    EXPECT_EQ(static_cast<unsigned char>(data.GetDashboardPacket(-2, -2, 0, -1)[0]), 0xFF);
    // Minute 30 comes from the loop above, since the packet buffer survives between calls.
    EXPECT_EQ(data.GetDashboardPacket(-2, -2, 0, -1)[1], 30);
}

TEST(RobotDataManager, ReservationMarkAndModeDisplay) {
    CRobotDataManager data(2);
    data.SetDefault();
    data.SetReservationData(1, 1, 7, 30);
    // A mark of -1 asks for the computed one; the daily bit sends it to byte 3 and clears byte 2.
    signed char* p = data.GetDashboardPacket(-1, -1, 0, -1);
    EXPECT_EQ(p[3], 1);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[9], 1);   // standby shows the clock
    EXPECT_EQ(p[11], 5);  // zigzag selected
    // A paused sector cleaning that must find its place again blinks the sector mode.
    data.SetModePlanning(1);
    data.SetRobotState(5);
    data.SetRecoveryRequired(2);
    // Planning mode 1 displays as 4, and 4 * 16 is 0x40.
    EXPECT_EQ(static_cast<unsigned char>(data.GetDashboardPacket(-1, -1, 0, -1)[11]), 0x40);
    // Spot never moves into the high nibble.
    data.SetModePlanning(3);
    EXPECT_EQ(data.GetDashboardPacket(-1, -1, 0, -1)[11], 3);
    data.SetRobotState(14);
    data.SetCurrentTurboMode(1);
    p = data.GetDashboardPacket(-1, -1, 0, -1);
    // State 14 clears the turbo byte although turbo was just switched on.
    EXPECT_EQ(p[5], 0);
    EXPECT_EQ(p[11], 0);
}

TEST(RobotDataManager, WheelStatusAndErrors) {
    CRobotDataManager data(2);
    data.SetDefault();
    data.SetWheelEncoderError(2);
    EXPECT_EQ(data.GetWheelEncoderError(), 2);
    EXPECT_EQ(data.GetEmergencyStatus(), 4);
    // Status 0x42 & 0xE0 leaves 0x40: the code is gone, but the flag still reports the encoder
    // error.
    data.SetWheelStuckLeft(0);
    EXPECT_EQ(data.GetWheelEncoderError(), 0);
    EXPECT_EQ(data.CheckErrorState(), 0x40);
    data.ResetEmergencyStatus();
    EXPECT_EQ(data.CheckErrorState(), 0);
    data.SetDustBin(2);
    EXPECT_EQ(data.CheckErrorState(), 5);
    data.SetRobotLift(0x11);
    EXPECT_EQ(data.GetRobotLift(), 1);
    // Lift comes first in the order of errors, so it is reported despite the full dust bin.
    EXPECT_EQ(data.GetEmergencyStatus(), 1);
}

TEST(RobotDataManager, ModeSelectionSteps) {
    CRobotDataManager data(2);
    data.SetDefault();
    EXPECT_EQ(data.ChangeModeSelection(), 1);  // 2 -> 1
    EXPECT_EQ(data.GetModeMajorCleaning(), 1);
    EXPECT_EQ(data.ChangeModeSelection(), 3);  // off the charger: spot
    EXPECT_EQ(data.GetModeMajorCleaning(), 1);
    EXPECT_EQ(data.ChangeModeSelection(), 2);
    data.SetDockState(1);
    EXPECT_EQ(data.ChangeModeSelection(), 1);
    EXPECT_EQ(data.ChangeModeSelection(), 2);  // on the charger: no spot
    EXPECT_EQ(data.ToggleVoiceRecognition(), 1);
    data.SetVoiceRecognitionShopMode();
    EXPECT_EQ(data.ToggleVoiceRecognition(), 0);
    // The shop mode set while recognition was on shows up here, at the next switch-on.
    EXPECT_EQ(data.ToggleVoiceRecognition(), 2);
}

}  // namespace
