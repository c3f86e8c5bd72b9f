/*
 * Checks the control link's JSON parser from outside: request texts go in through Parse, and the
 * tests compare the result value, the kind, the code and the part of the union that the request
 * fills. Two tables cover the breadth, one of accepted requests with their numbers and one of
 * texts that must give 0. The remaining tests look at the values carried: voice direction,
 * reservation, time and free text. Expected kinds and most codes are written as plain numbers, so
 * renumbering the enums makes these tests fail.
 */
#include "SmartControl/json/smart_control_json_message_parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Zeroes the message before parsing, so a refused request still returns defined bytes. The
// parser's 1 or 0 goes out through `result`, which lets callers read a union member straight from
// the returned message.
SmartControlManagerMessage_t Parse(const std::string& text, int* result) {
    SmartControlManagerMessage_t stMessage;
    memset(&stMessage, 0, sizeof(stMessage));
    *result = CSmartControlJSONMessageParser().GetSmartControlManagerMsg(&stMessage, text.c_str());
    return stMessage;
}

// Rows cover the ways a request can select its code: a plain string such as PAUSE, a nested object
// such as CLEAN_MODE, and an object with two keys. In the CLEAN_START row the first key COMMAND
// decides, so the kind is 0 although JOY, which is kind 1 on its own, follows.
TEST(JsonRequestParser, EveryRequestYieldsItsKindAndCode) {
    struct Case {
        const char* pcText;
        int nKind;
        int nCode;
    };
    // Switches carry their value as text: TURBO with "false" gives the off code 0x7DB, and REPEAT
    // with "true" the on code 0x7DC.
    const Case cases[] = {
        {R"({"COMMAND":"ROBO_REG"})", 0, 0x7D1},
        {R"({"COMMAND":"CLEAN_START","JOY":"LEFT"})", 0, 0x7D4},
        {R"({"COMMAND":"HOMING"})", 0, 0x7D5},
        {R"({"COMMAND":{"CLEAN_MODE":"CLEAN_SB"}})", 0, 0x7D6},
        {R"({"COMMAND":{"CLEAN_MODE":"CLEAN_SPOT"}})", 0, 0x7D8},
        {R"({"COMMAND":"PAUSE"})", 0, 0x7D9},
        {R"({"COMMAND":{"TURBO":"false"}})", 0, 0x7DB},
        {R"({"COMMAND":{"REPEAT":"true"}})", 0, 0x7DC},
        {R"({"COMMAND":{"DIAGNOSIS":"START"}})", 0, 0x7DE},
        {R"({"COMMAND":{"VOICE":"FEMALE"}})", 0, 0x7E5},
        {R"({"COMMAND":{"SMART_VOICE":"TURN_LEFT"}})", 0, 0x7E6},
        {R"({"BLACKBOX":{"REQUEST_BBL":"12"}})", 9, 0x7E9},
        {R"({"BLACKBOX":"REQUEST_ABSTRACT"})", 9, 0x7EB},
        {R"({"BLACKBOX":"REQUEST_ARCHIVE"})", 9, 0x7EC},
        {R"({"JOY":"FORWARD"})", 1, 0x7EF},
        {R"({"JOY":"RELEASE"})", 1, 0x7F7},
        {R"({"COMMUNICATIONWORKER":"DISCONNECT"})", 11, 0x7FB},
        {R"({"SESSION":"CHECK"})", 6, 0x800},
        {R"({"NICKNAME":"REQUEST"})", 8, 0x806},
        {R"({"RESERVATION":"REQ_RSVSTATE"})", 3, 0x80A},
        {R"({"REGISTER":"COMPLETE"})", 10, 0x811},
        {R"({"DIAGNOSIS":{"INNER_STATE":"REQUEST"}})", 12, 0x816},
        {R"({"DIAGNOSIS":{"RECENT":"REQUEST"}})", 12, 0x817},
        {R"({"VERSION":"UPDATE"})", 4, 0x81B},
        {R"({"CONNECT":"BYE"})", 13, 0x820},
        {R"({"JIG":"SET_BIRTH"})", 14, 0x823},
        {R"({"CLEANING_TIME":"REQUEST"})", 15, 0x826},
    };
    // The row's text is appended to each check because all rows fail at the same source lines.
    for (const Case& c : cases) {
        int nResult = 0;
        const SmartControlManagerMessage_t stMessage = Parse(c.pcText, &nResult);
        EXPECT_EQ(1, nResult) << c.pcText;
        EXPECT_EQ(c.nKind, stMessage.nKind) << c.pcText;
        EXPECT_EQ(c.nCode, stMessage.nCode) << c.pcText;
    }
}

// The refusals fall into groups: no JSON, a key or value without a row, no selecting text (an
// empty object, a number, a JSON false), and bad fields. Among the fields, HOUR stops at 23, a
// bare number 7 is refused where "7" is accepted, WEEKDAY "OOO" has too few characters, an index
// list of eleven entries exceeds ten, and a TIME_SET without DATE fails even when its hour is
// valid.
TEST(JsonRequestParser, RefusesWhatItCannotTake) {
    const char* const cases[] = {
        "not json",
        R"({"ROBOT_STATE":"WORKING"})",
        R"({"NOTICE":"X"})",
        R"({"VERSION":{"REQUEST":false}})",
        R"({"COMMAND":{"SMART_VOICE":3}})",
        R"({"COMMAND":"FLY"})",
        R"({"JOY":5})",
        R"({})",
        R"({"RESERVATION":{"ADD":{"HOUR":"24"}}})",
        R"({"RESERVATION":{"ADD":{"HOUR":7}}})",
        R"({"RESERVATION":{"ADD":{"WEEKDAY":"OOO"}}})",
        R"({"RESERVATION":{"ADD":{"CLEANMODE":"SPOT"}}})",
        R"({"RESERVATION":{"ADD":{}}})",
        R"({"RESERVATION":{"REMOVE":{"ARR_INDEX":"1"}}})",
        R"({"RESERVATION":{"REMOVE":{"ARR_INDEX":["1","2","3","4","5","6","7","8","9","0","1"]}}})",
        R"({"TIME_SET":{"HOUR":"23"}})",
        R"({"TIME_SET":{"DATE":"2015123"}})",
        R"({"TIME_SET":{"DATE":"19991231"}})",
        R"({"NICKNAME":{"SET":7}})",
    };
    for (const char* pcText : cases) {
        // Starts at the opposite of the expected value, so the check passes on a 0 that came from
        // the parser.
        int nResult = 1;
        Parse(pcText, &nResult);
        EXPECT_EQ(0, nResult) << pcText;
    }
    // The message can stay uninitialised because a null text is refused and nothing reads it
    // afterwards.
    SmartControlManagerMessage_t stMessage;
    EXPECT_EQ(0, CSmartControlJSONMessageParser().GetSmartControlManagerMsg(&stMessage, nullptr));
    EXPECT_EQ(0, CSmartControlJSONMessageParser().GetSmartControlManagerMsg(nullptr, "{}"));
}

// An unknown word is not an error here: DANCE still yields 1 and code 0x7E6, with direction NONE.
// This differs from an unknown COMMAND such as FLY, which is refused, and from a SMART_VOICE that
// is not a string.
TEST(JsonRequestParser, SmartVoiceDirections) {
    int nResult = 0;
    EXPECT_EQ(eSMARTVOICE_TURN_RIGHT,
              Parse(R"({"COMMAND":{"SMART_VOICE":"TURN_RIGHT"}})", &nResult).uData.nDirection);
    const SmartControlManagerMessage_t stOther = Parse(R"({"COMMAND":{"SMART_VOICE":"DANCE"}})", &nResult);
    EXPECT_EQ(1, nResult);
    EXPECT_EQ(0x7E6, stOther.nCode);
    EXPECT_EQ(eSMARTVOICE_NONE, stOther.uData.nDirection);
}

// Absent fields get markers instead of zero, so that a receiver can tell "not given" from hour 0,
// index 0 or false: -1 in the signed index, 0xFF in the unsigned bytes and the text UNKNOWN for
// the mode.
TEST(JsonRequestParser, ReservationFieldsAndTheirDefaults) {
    int nResult = 0;
    ReservationInfo stInfo =
        Parse(R"({"RESERVATION":{"ADD":{"HOUR":"7","MINUTE":"30"}}})", &nResult).uData.stReservation;
    ASSERT_EQ(1, nResult);
    EXPECT_EQ(7, stInfo.nHour);
    EXPECT_EQ(30, stInfo.nMinute);
    EXPECT_EQ(-1, stInfo.nIndex);
    EXPECT_EQ(0xFF, stInfo.nEnable);
    EXPECT_EQ(0xFF, stInfo.nRepeat);
    EXPECT_STREQ("UNKNOWN", stInfo.acCleanMode);
    // With neither WEEKDAY nor REPEAT given, no day bit is set but bit 7 is.
    EXPECT_EQ(0x80, stInfo.nWeekdays);
    EXPECT_EQ(0xFF, stInfo.anIndexList[0]);

    stInfo =
        Parse(
            R"({"RESERVATION":{"EDIT":{"INDEX":"2","WEEKDAY":"OXXXXXO","CLEANMODE":"SB","ENABLE":"true"}}})",
            &nResult)
            .uData.stReservation;
    ASSERT_EQ(1, nResult);
    // The first O sets bit 6 (0x40) and the seventh sets bit 0 (0x01), together 0x41. Bit 7 stays
    // clear because WEEKDAY is given and REPEAT is not.
    EXPECT_EQ(0x41, stInfo.nWeekdays);
    EXPECT_EQ(2, stInfo.nIndex);
    EXPECT_STREQ("SB", stInfo.acCleanMode);
    EXPECT_EQ(1, stInfo.nEnable);
    stInfo = Parse(R"({"RESERVATION":{"ADD":{"WEEKDAY":"OXXXXXO","REPEAT":"true"}}})", &nResult)
                 .uData.stReservation;
    // The same days as above, 0x41, plus 0x80 for the repeat.
    EXPECT_EQ(0xC1, stInfo.nWeekdays);

    const SmartControlManagerMessage_t stRemove =
        Parse(R"({"RESERVATION":{"REMOVE":{"REMOVENUM":"2","ARR_INDEX":["1","3"]}}})", &nResult);
    ASSERT_EQ(1, nResult);
    EXPECT_EQ(0x80D, stRemove.nCode);
    EXPECT_EQ(2, stRemove.uData.stReservation.nRemoveCount);
    EXPECT_EQ(1, stRemove.uData.stReservation.anIndexList[0]);
    EXPECT_EQ(3, stRemove.uData.stReservation.anIndexList[1]);
}

// DATE is cut by position: 2015, 12 and 31, with the year stored as 2015 - 2000 = 15. MINUTE and
// SECOND may be missing and then read 0, unlike the markers of a reservation.
TEST(JsonRequestParser, TimeSetFields) {
    int nResult = 0;
    const SmartControlManagerMessage_t stMessage =
        Parse(R"({"TIME_SET":{"DATE":"20151231","HOUR":"23"}})", &nResult);
    ASSERT_EQ(1, nResult);
    EXPECT_EQ(0x803, stMessage.nCode);
    const TimesetInfo& stTime = stMessage.uData.stTimeset;
    EXPECT_EQ(15, stTime.nYear);
    EXPECT_EQ(12, stTime.nMonth);
    EXPECT_EQ(31, stTime.nDay);
    EXPECT_EQ(23, stTime.nHour);
    EXPECT_EQ(0, stTime.nMinute);
    EXPECT_EQ(0, stTime.nSecond);
    EXPECT_EQ(0, stTime.nWeekday);
}

TEST(JsonRequestParser, TextsAreCopiedWholeOrRefused) {
    int nResult = 0;
    EXPECT_STREQ("Dust \"R\"", Parse(R"({"NICKNAME":{"SET":"Dust \"R\""}})", &nResult).uData.acText);
    EXPECT_EQ(1, nResult);
    // A text that does not fit its field is refused, never cut to another name.
    Parse(R"({"NICKNAME":{"SET":")" + std::string(128, 'n') + R"("}})", &nResult);
    EXPECT_EQ(0, nResult);
    // 127 characters and the terminator fill the 128 bytes of acText exactly; the 128 characters
    // above would need 129.
    EXPECT_STREQ(
        std::string(127, 'n').c_str(),
        Parse(R"({"BLACKBOX":{"REQUEST_BLK":")" + std::string(127, 'n') + R"("}})", &nResult).uData.acText);
    EXPECT_EQ(1, nResult);
}

}  // namespace
