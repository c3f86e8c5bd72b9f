/*
 * Checks the smart-control link's messages byte by byte. A table row pairs a call on
 * CSmartControlManagerServiceMessage with the two message numbers and the payload it must produce,
 * and RunCases takes the rows together with a sender, a receiver and the mailbox to listen on.
 * Expected payloads are written at literal offsets, except the reservation list, which copies raw
 * records. Further tests cover the calls that must return -1 and send nothing, and the way back
 * from a received frame to typed fields.
 */
#include "catalog/smart_control_manager_service_message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalog/voice_link_messages_test_support.h"

using namespace voice_link_test;

namespace {

using SmartControlCase = Case<CSmartControlManagerServiceMessage>;

class SmartControlManagerServiceMessageTest : public VoiceLinkMessageTest {};

// A literal instead of a header constant, so a changed payload size fails here. The move-to layout
// ends exactly at this size, with a 4-byte value at 812.
constexpr size_t kPayload = 816;

// Kept at namespace scope because the table's lambdas capture nothing and can still name it. It
// holds zeros until a test fills it.
XYInt32_t g_astPoints[SMARTCONTROL_TRANSFER_POINTS];
XYInt32_t g_stPoint = {1500, -2500};
// The entries after these three are zero. The list is expected at its full size, with -1 as the
// byte 0xFF, although the call passes a count of 2.
signed char g_acRemoveList[SMARTCONTROL_REMOVE_LIST_SIZE] = {1, 3, -1};

// Expected payload of the three point-list transfers. The parameters are named after their place
// in the call, and the last two change places in the payload: Transfer(5, 11, 22, 33) puts 5 at
// byte 0, 11 at 804, 33 at 808 and 22 at 812.
Golden Transfer(int32_t first, int32_t third, int32_t fourth, int32_t fifth) {
    Golden golden(kPayload);
    golden.I32(0, first).I32(804, third).I32(808, fifth).I32(812, fourth);
    // Point i takes the 8 bytes from 4 + 8 * i, X before Y: point 2 has X at 20 and Y at 24.
    for (int i = 0; i < SMARTCONTROL_TRANSFER_POINTS; ++i)
        golden.I32(4 + 8 * i, g_astPoints[i].nXmm).I32(8 + 8 * i, g_astPoints[i].nYmm);
    return golden;
}

// Expected payload of a single reservation. The parameters follow the order of the call, not of
// the bytes: repeat and enable come before the mode text, at 4 and 5. The signed index is stored
// as its byte, so -1 becomes 0xFF; an added reservation, which has no index argument, expects 0.
Golden Reservation(int8_t index, uint8_t hour, uint8_t minute, uint8_t weekdays, const std::string& mode,
                   uint8_t repeat, uint8_t enable) {
    return Golden(kPayload)
        .U8(0, static_cast<uint8_t>(index))
        .U8(1, hour)
        .U8(2, minute)
        .U8(3, weekdays)
        .U8(4, repeat)
        .U8(5, enable)
        .Text(6, mode);
}

TEST_F(SmartControlManagerServiceMessageTest, ClientRequestsArePublishedOnSmartControlMessage) {
    // Must run before the table is built: Transfer copies the points into the expectation at once,
    // while the calls read the array later. X and Y follow different slopes, so swapped or shifted
    // points show; point 10 is (-230, 870).
    for (int i = 0; i < SMARTCONTROL_TRANSFER_POINTS; ++i)
        g_astPoints[i] = {i * 7 - 300, 1000 - i * 13};
    const Golden stNothing(0);
    // Each row gives a name, the call, the message id, the second number sent with it and the
    // payload. Under 0x1701, 0x1702, 0x1704 and 0x1705 the second number tells the requests apart,
    // while voice, connection and register mode carry their value there and have no payload. The
    // time-set bytes are shuffled: arguments 2 to 8 land at bytes 2, 4, 5, 1, 6, 0 and 3.
    const std::vector<SmartControlCase> vecCases = {
        {"shutdown", [](auto& m) { return m.PublishShutdown(); }, 0x1701, 0x170F, stNothing},
        {"update", [](auto& m) { return m.PublishRequestUpdate(); }, 0x1701, 0x1710, stNothing},
        {"inner state", [](auto& m) { return m.PublishRequestDiagnosisInnerState(); }, 0x1701, 0x1711,
         stNothing},
        {"cleaning time", [](auto& m) { return m.PublishRequestCleaningTime(); }, 0x1701, 0x1712, stNothing},
        {"diagnosis stop", [](auto& m) { return m.PublishDiagnosisStop(); }, 0x1701, 0x1713, stNothing},
        {"nickname", [](auto& m) { return m.PublishNicknameChanged(); }, 0x1701, 0x1714, stNothing},
        {"command", [](auto& m) { return m.PublishSmartControlManagerCommandMessage(0x171A); }, 0x1702,
         0x171A, Golden(4)},
        {"move to", [](auto& m) { return m.PublishTransferMovetoData(5, g_astPoints, 11, 22, 33); }, 0x1702,
         0x171F, Transfer(5, 11, 22, 33)},
        {"designated", [](auto& m) { return m.PublishTransferDesignatedData(-1, g_astPoints, 0, 1, 2); },
         0x1702, 0x1720, Transfer(-1, 0, 1, 2)},
        {"patrol", [](auto& m) { return m.PublishTransferPatrolData(100, g_astPoints, -7, -8, -9); }, 0x1702,
         0x1721, Transfer(100, -7, -8, -9)},
        {"instant move", [](auto& m) { return m.PublishInstantMoveDataTransfer(0x1722, 5, &g_stPoint); },
         0x1702, 0x1722, Golden(kPayload).I32(0, 1500).I32(4, -2500).I32(8, 5)},
        {"instant rotate", [](auto& m) { return m.PublishInstantRotateDataTransfer(0x1723, 6, -90); }, 0x1702,
         0x1723, Golden(kPayload).I32(8, 6).I32(12, -90)},
        {"joystick", [](auto& m) { return m.PublishJoyInputData(8, 0x0102); }, 0x1703, 0,
         Golden(kPayload).U8(0, 8).I16(2, 0x0102)},
        {"time set", [](auto& m) { return m.PublishTimesetDataTransfer(0, 17, 9, 30, 12, 5, 4, 26); }, 0x1704,
         0x1744, Golden(kPayload).U8(0, 4).U8(1, 12).U8(2, 17).U8(3, 26).U8(4, 9).U8(5, 30).U8(6, 5)},
        {"reservation list", [](auto& m) { return m.PublishReservationMessage(0x173D); }, 0x1705, 0x173D,
         stNothing},
        {"reservation add", [](auto& m) { return m.PublishReservationAddData(9, 30, 0x7F, "SB", 1, 0); },
         0x1705, 0x173E, Reservation(0, 9, 30, 0x7F, "SB", 1, 0)},
        {"reservation edit",
         [](auto& m) { return m.PublishReservationEditData(-1, 23, 59, 0xC1, "ZZ", 0, 1); }, 0x1705, 0x173F,
         Reservation(-1, 23, 59, 0xC1, "ZZ", 0, 1)},
        {"reservation mode cut",
         [](auto& m) { return m.PublishReservationAddData(1, 2, 3, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 4, 5); },
         0x1705, 0x173E, Reservation(0, 1, 2, 3, "ABCDEFGHIJKLM", 4, 5)},
        {"reservation remove", [](auto& m) { return m.PublishReservationRemoveData(2, g_acRemoveList); },
         0x1705, 0x1740, Golden(SMARTCONTROL_REMOVE_LIST_SIZE).U8(0, 1).U8(1, 3).U8(2, 0xFF)},
        {"voice", [](auto& m) { return m.PublishVoiceChange(2); }, 0x1706, 2, stNothing},
        {"connection", [](auto& m) { return m.PublishNetworkConnection(1); }, 0x1707, 1, stNothing},
        {"register mode", [](auto& m) { return m.PublishRegisterMode(6); }, 0x1708, 6, stNothing},
        {"total state", [](auto& m) { return m.PublishRequestTotalRobotState(); }, 0x1709, 0, stNothing},
        {"smart voice", [](auto& m) { return m.PublishSmartVoiceCommand(5); }, 0x170A, 5, stNothing},
        {"update notice", [](auto& m) { return m.PublishUpdateNotice(1); }, 0x170B, 1, stNothing},
        {"jig", [](auto& m) { return m.PublishJigInfo(eSMARTCONTROLMANAGER_JIG_BEGIN); }, 0x170C, 1,
         stNothing},
        {"any", [](auto& m) { return m.PublishSmartControlManagerMessage(0x1701, 0x1712); }, 0x1701, 0x1712,
         Golden(4)},
        {"dummy", [](auto& m) { return m.PublishDummy(42); }, 0x1700, 0, Golden(4).I32(0, 42)},
    };
    RunCases("/SmartControl", "/SmartControl", "/Probe", 0, vecCases);
}

// Small answers travel in the second number: clean mode 12 arrives there with four zero bytes as
// payload, cleaning time 95 with no payload at all. In the reservation answers the mode becomes 1
// for "SB" and 2 for "ZZ" at byte 4; "SBX" and null give 0, so the whole text is compared.
TEST_F(SmartControlManagerServiceMessageTest, ApplicationAnswersAreSentToTheLink) {
    const Golden stNothing(0);
    const std::vector<SmartControlCase> vecCases = {
        {"registration toggle", [](auto& m) { return m.SendRequestDummy(0); }, 0x1718, 0, Golden(4)},
        {"dummy", [](auto& m) { return m.SendRequestDummy(1); }, 0x1719, 0, Golden(4).I32(0, 1)},
        {"diagnosis result", [](auto& m) { return m.SendSmartControlManagerMessage(0x1735); }, 0x1735, 0,
         Golden(4)},
        {"response", [](auto& m) { return m.SendResponse(1); }, 0x172D, 1, stNothing},
        {"total state",
         [](auto& m) {
             // The arguments keep their order but not their width: -7 is the single byte 0xF9 at
             // 12, and the next value starts at 14, leaving 13 zero. The two joystick rows below
             // differ only in the name: exactly "JOY" goes out as "PAUSE", while "JOYSTICK" is
             // kept, so a prefix comparison would fail.
             return m.SendResponseTotalRobotState(3, 11, 2, 1, -7, 0xC91E, 1234, 1, 5, 2, "WORKING");
         },
         0x172E, 0,
         Golden(kPayload)
             .I32(0, 3)
             .I32(4, 11)
             .I16(8, 2)
             .I16(10, 1)
             .U8(12, 0xF9)
             .I16(14, static_cast<int16_t>(0xC91E))
             .I32(16, 1234)
             .U8(20, 1)
             .U8(21, 5)
             .I32(24, 2)
             .Text(28, "WORKING")},
        {"total state joystick",
         [](auto& m) { return m.SendResponseTotalRobotState(9, 0, 1, 1, 50, 0, 0, 0, 0, 1, "JOY"); }, 0x172E,
         0, Golden(kPayload).I32(0, 9).I16(8, 1).I16(10, 1).U8(12, 50).I32(24, 1).Text(28, "PAUSE")},
        {"total state joystick prefix",
         [](auto& m) { return m.SendResponseTotalRobotState(9, 0, 1, 1, 50, 0, 0, 0, 0, 1, "JOYSTICK"); },
         0x172E, 0,
         Golden(kPayload).I32(0, 9).I16(8, 1).I16(10, 1).U8(12, 50).I32(24, 1).Text(28, "JOYSTICK")},
        {"robot state", [](auto& m) { return m.SendResponseRobotState(4, 6, "CHARGING"); }, 0x172F, 4,
         Golden(kPayload).I32(0, 4).U8(21, 6).Text(28, "CHARGING")},
        {"clean mode", [](auto& m) { return m.SendResponseCleanMode(12); }, 0x1730, 12, Golden(4)},
        {"turbo", [](auto& m) { return m.SendResponseTurboMode(2); }, 0x1731, 2, Golden(4)},
        {"repeat", [](auto& m) { return m.SendResponseRepeatMode(1); }, 0x1732, 1, Golden(4)},
        {"battery", [](auto& m) { return m.SendResponseBatteryLevel(-3); }, 0x1733, -3, Golden(4)},
        {"reservation SB", [](auto& m) { return m.SendResponseReservationData(0xC91E, "SB"); }, 0x1734, 0,
         Golden(kPayload).I32(4, 1).I16(14, static_cast<int16_t>(0xC91E))},
        {"reservation ZZ", [](auto& m) { return m.SendResponseReservationData(0x091E, "ZZ"); }, 0x1734, 0,
         Golden(kPayload).I32(4, 2).I16(14, 0x091E)},
        {"reservation other mode", [](auto& m) { return m.SendResponseReservationData(1, "SBX"); }, 0x1734, 0,
         Golden(kPayload).I16(14, 1)},
        {"reservation no mode", [](auto& m) { return m.SendResponseReservationData(7, nullptr); }, 0x1734, 0,
         Golden(kPayload).I16(14, 7)},
        {"diagnosis error", [](auto& m) { return m.SendResponseDiagnosisError(3); }, 0x1736, 3, Golden(4)},
        {"voice mode", [](auto& m) { return m.SendResponseVoiceMode(2); }, 0x1737, 2, Golden(4)},
        {"update", [](auto& m) { return m.SendResponseUpdate(0); }, 0x1738, 0, Golden(4)},
        {"inner state", [](auto& m) { return m.SendResponseDiagnosisInnerState(1); }, 0x1739, 1, Golden(4)},
        {"cleaning time", [](auto& m) { return m.SendResponseCleaningTime(95); }, 0x173A, 95, stNothing},
    };
    RunCases("/App", "/SmartControl", "/SmartControl", -1, vecCases);
}

// The refresh has a table of its own because RunCases takes one time-out value for all its rows: 0
// here, -1 for the other answers.
TEST_F(SmartControlManagerServiceMessageTest, NetworkRefreshIsSentWithoutWaiting) {
    const std::vector<SmartControlCase> vecCases = {
        {"refresh", [](auto& m) { return m.SendRefreshNetworkSetting(); }, 0x1717, 0, Golden(0)},
    };
    RunCases("/App", "/SmartControl", "/SmartControl", 0, vecCases);
}

// The list's text is the first record's mode: it is written over that record and cut there,
// so that the records behind it stay as they were sent.
TEST_F(SmartControlManagerServiceMessageTest, ReservationListCarriesItsRecordsAndTheText) {
    SmartControlManagerPublishReservationData_t astRecords[SMARTCONTROL_MAX_RESERVATIONS];
    // The records are compared as raw bytes, so the part of the mode field behind its text needs a
    // known value too.
    memset(astRecords, 0, sizeof(astRecords));
    for (int i = 0; i < SMARTCONTROL_MAX_RESERVATIONS; ++i) {
        astRecords[i].m_nIndex = static_cast<int8_t>(i);
        // Hour and minute stay in range and the pair differs between records: record 25 gets 1 and
        // 34, record 39 gets 15 and 20.
        astRecords[i].m_nHour = static_cast<uint8_t>(i % 24);
        astRecords[i].m_nMinute = static_cast<uint8_t>(59 - i);
        astRecords[i].m_nWeekdays = 0x55;
        astRecords[i].m_nRepeat = 1;
        astRecords[i].m_nEnable = static_cast<uint8_t>(i % 2);
        // Longer than "SB", so the list's text leaves a tail: the first mode field then holds S,
        // B, zero and the old N, O, W, N. Filling the rest of that field with zeros would fail the
        // row.
        strcpy(astRecords[i].m_acMode, "UNKNOWN");
    }
    // The order matters: the text goes over the first record's mode from byte 6, so the records
    // must be laid down first. With a count of 0 no record is copied and the text stands alone.
    auto List = [&](int count, const std::string& text) {
        Golden golden(kPayload);
        golden.Raw(0, astRecords, static_cast<size_t>(count) * sizeof(astRecords[0]));
        return golden.Raw(6, text.c_str(), text.size() + 1);
    };
    // Null records are accepted with a count of 0, but refused with 2 in the test below. In the
    // last row 17 letters shrink to 13, which with their zero fill bytes 6 to 19.
    const std::vector<SmartControlCase> vecCases = {
        {"three", [&](auto& m) { return m.SendReservationResponseData(3, astRecords, "SB"); }, 0x1741, 3,
         List(3, "SB")},
        {"none", [&](auto& m) { return m.SendReservationResponseData(0, nullptr, "ZZ"); }, 0x1741, 0,
         List(0, "ZZ")},
        {"full", [&](auto& m) { return m.SendReservationResponseData(40, astRecords, "ZZ"); }, 0x1741, 40,
         List(40, "ZZ")},
        {"text cut",
         [&](auto& m) { return m.SendReservationResponseData(2, astRecords, "ABCDEFGHIJKLMNOPQ"); }, 0x1741,
         2, List(2, "ABCDEFGHIJKLM")},
    };
    RunCases("/App", "/SmartControl", "/SmartControl", -1, vecCases);
}

TEST_F(SmartControlManagerServiceMessageTest, ArgumentsThatCannotBeSentAreRefused) {
    // One record beyond the limit, so the call with 41 points at real records and only its count
    // can cause the refusal.
    SmartControlManagerPublishReservationData_t astRecords[SMARTCONTROL_MAX_RESERVATIONS + 1] = {};
    CSmartControlManagerServiceMessage oMessage("/App", "/SmartControl");
    CSmartControlManagerServiceMessage oLink("/SmartControl", "/SmartControl");
    // Holds a result already returned: the calls run while the table is being filled, before the
    // loop looks at them.
    struct Refusal {
        const char* pcName;
        int nResult;
    };
    const std::vector<Refusal> vecCases = {
        {"41 records", oMessage.SendReservationResponseData(41, astRecords, "SB")},
        {"negative count", oMessage.SendReservationResponseData(-1, astRecords, "SB")},
        {"records missing", oMessage.SendReservationResponseData(2, nullptr, "SB")},
        {"list text missing", oMessage.SendReservationResponseData(1, astRecords, nullptr)},
        {"dummy 2", oMessage.SendRequestDummy(2)},
        {"dummy -1", oMessage.SendRequestDummy(-1)},
        {"state name missing", oMessage.SendResponseTotalRobotState(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr)},
        {"robot state name missing", oMessage.SendResponseRobotState(0, 0, nullptr)},
        {"points missing", oLink.PublishTransferMovetoData(0, nullptr, 0, 0, 0)},
        {"point missing", oLink.PublishInstantMoveDataTransfer(0x1722, 0, nullptr)},
        {"mode missing", oLink.PublishReservationAddData(1, 2, 3, nullptr, 4, 5)},
        {"remove list missing", oLink.PublishReservationRemoveData(1, nullptr)},
    };
    for (const Refusal& c : vecCases)
        EXPECT_EQ(c.nResult, -1) << c.pcName;
    ExpectNothingSent("refused arguments");
}

TEST_F(SmartControlManagerServiceMessageTest, ReceivedPayloadIsReadThroughItsAccessor) {
    CSmartControlManagerServiceMessage oMessage("/App", "/SmartControl");
    ASSERT_EQ(oMessage.SendResponseRobotState(5, 2, "HOMING"), 0);
    ReceivedFrame_t stFrame = ReceiveMessage("/SmartControl");
    // Ends the test when no frame came, since the lines below read its payload through a cast
    // pointer.
    ASSERT_TRUE(stFrame.HasBody());
    AServiceMessage oRaw = stFrame.Wrap();
    CSmartControlManagerServiceMessage oRead(&oRaw);
    const SmartControlManagerRobotState_t* pstState =
        reinterpret_cast<const SmartControlManagerRobotState_t*>(oRead.GetPublishDataTransfer());
    EXPECT_EQ(pstState->m_nState, 5);
    EXPECT_EQ(pstState->m_nEmergency, 2);
    EXPECT_STREQ(pstState->m_acStateName, "HOMING");
}

}  // namespace
