/*
 * Checks the exact JSON texts of the synthesizer and the escaping beneath it. Fixed reports are
 * compared letter by letter, while texts with awkward characters are also parsed with cJSON, to
 * show that a reader gets a valid document back.
 */
#include "SmartControl/json/json_synthesizer.h"

#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <string>

#include "SmartControl/json/json_text.h"
#include "catalog/smart_control_manager_service_message.h"

namespace {

// One object can serve all the tests because it holds no data; the mode buffer and stored level
// belong to each test.
const CJSONSynthesizer kSynthesizer;

TEST(JsonTexts, ReportsMapToTheirFixedTexts) {
    std::string text;
    char acMode[SMARTCONTROL_CLEAN_MODE_TEXT] = "ZZ";
    int nState = 0;
    signed char nStored = 0;
    kSynthesizer.SwitchBatteryLevelMessageToJSON(2, &text, &nStored);
    EXPECT_EQ("{\"BATT\":\"0\"}", text);
    // An unknown level must overwrite the 2 stored by the call before, so the stored value is
    // checked along with the text.
    kSynthesizer.SwitchBatteryLevelMessageToJSON(-1, &text, &nStored);
    EXPECT_EQ("{\"BATT\":\"UNKNOWN\"}", text);
    EXPECT_EQ(-1, nStored);
    kSynthesizer.SwitchTurboModeMessageToJSON(0, &text);
    EXPECT_EQ("{\"TURBO\":\"UNKNOWN\"}", text);
    kSynthesizer.SwitchCleanModeMessageToJSON(5, &text, acMode);
    EXPECT_EQ("{\"MODE\":\"MACRO_SECTOR\"}", text);
    EXPECT_STREQ("MACRO_SECTOR", acMode);
    // 8 lies between the listed kinds 7 and 16 and equals neither, so the fallback text is
    // expected.
    kSynthesizer.SwitchRobotStateMessageToJSON(0, 8, &text, &nState, "EMERGENCY");
    EXPECT_EQ("{\"ROBOT_STATE\":{\"ERROR\":\"NONE\"}}", text);
    kSynthesizer.SwitchRobotStateMessageToJSON(0, 64, &text, &nState, "EMERGENCY");
    EXPECT_EQ("{\"ROBOT_STATE\":{\"EMERGENCY\":\"WHEEL_ENCODERERR\"}}", text);
    kSynthesizer.SwitchDiagnosisErrorMessageToJSON(5, &text);
    EXPECT_EQ("{\"DIAGNOSIS\":{\"ERROR\":\"NOT_DOCKED\"}}", text);
    // 0x091E carries 9 and 30 in its lower bits but not the top bit, so the text must be the plain
    // "false" one in spite of mode 1.
    kSynthesizer.MakeJSONFromReservationData(0x091E, 1, &text, acMode);
    EXPECT_EQ("{\"RESERVATION\":{\"RESP_RSVSTATE\":\"false\"}}", text);
    kSynthesizer.SwitchTurboModeMessageToJSON(1, nullptr);  // refused with a message, no crash
}

TEST(JsonTexts, OutsideTextsAreEscaped) {
    std::string text;
    int nState = 0;
    kSynthesizer.SwitchRobotStateMessageToJSON(0, 0, &text, &nState, "A\"B\\C\n\x01");
    EXPECT_EQ("{\"ROBOT_STATE\":\"A\\\"B\\\\C\\n\\u0001\"}", text);
    cJSON* pstRoot = cJSON_Parse(text.c_str());
    ASSERT_NE(nullptr, pstRoot);
    // Parsing must give back the original bytes, which proves that the escapes are undone by a
    // JSON reader and not merely present.
    EXPECT_STREQ("A\"B\\C\n\x01", cJSON_GetObjectItem(pstRoot, "ROBOT_STATE")->valuestring);
    cJSON_Delete(pstRoot);
    // A text cut inside a UTF-8 sequence loses the incomplete character, not the JSON.
    EXPECT_EQ("ab", JSON_Escaped("ab\xEC\x8A"));
    // The same character with its third byte is complete and must pass unchanged.
    EXPECT_EQ("ab\xEC\x8A\xA4", JSON_Escaped("ab\xEC\x8A\xA4"));
    EXPECT_EQ("", JSON_Escaped(nullptr));
}

TEST(JsonTexts, ReservationListsAreValidJSONForAnyCount) {
    SmartControlManagerPublishReservationData_t entries[3] = {};
    entries[0].m_nHour = 9;
    entries[0].m_nWeekdays = 0x40;
    entries[2].m_nEnable = 1;
    std::string text;
    kSynthesizer.MakeJSONFromReservationList(&text, 0, entries, "SB");
    EXPECT_EQ("false", text);
    kSynthesizer.MakeJSONFromReservationList(&text, 1, entries, "SB");
    EXPECT_EQ("[\"0\",\"9\",\"0\",\"OXXXXXX\",\"SB\",\"false\",\"false\"]", text);
    // The quote in the mode text would break the JSON if it were not escaped, and counts 1 to 3
    // cover both the bare entry and the enclosing array.
    for (int count = 1; count <= 3; ++count) {
        kSynthesizer.MakeJSONFromReservationList(&text, count, entries, "S\"B");
        cJSON* pstRoot = cJSON_Parse(text.c_str());
        ASSERT_NE(nullptr, pstRoot) << text;
        cJSON_Delete(pstRoot);
    }
}

}  // namespace
