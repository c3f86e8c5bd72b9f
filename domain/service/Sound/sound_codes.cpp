/*
 * Translates voice recognition results into robot commands and holds small conversions for the
 * sound direction and for switch settings. The functions are plain lookups and calculations
 * without shared changing state, so they can be called in any order.
 */
#include "Sound/sound_codes.h"

#include <cstring>

#include "catalog/sound_service_message.h"

namespace {

// The position of a row is the index looked up, so inserting or moving a row changes the meaning
// of those after it. Several rows may share a command: 1 and 6 both start cleaning. Only the text
// of row 0 takes an argument.
const SoundCommand_t kCommands[] = {
    {0, true, false, "\n VRRESULT : 더스트렐 이리와(VR_LIST_COMMAND_DR5_SSL(%d))\n"},
    {eVR_COMMAND_CLEAN_START, false, false,
     "\n VRRESULT : 더스트렐 청소해(VR_LIST_COMMAND_DR5_CLEAN_START\n"},
    {eVR_COMMAND_CLEAN_STOP, false, false, "\n VRRESULT : 더스트렐 그만해(VR_LIST_COMMAND_DR5_CLEAN_STOP)\n"},
    {eVR_COMMAND_CHARGE, false, false, "\n VRRESULT : 더스트렐 충전해(VR_LIST_COMMAND_DR5_CHARGE)\n"},
    {eVR_COMMAND_CLEAN_HERE, false, false,
     "\n VRRESULT : 더스트렐 집중 청소(VR_LIST_COMMAND_DR5_CLEAN_SPIRAL)\n "},
    {eVR_COMMAND_CLEAN_HERE, false, false,
     "\n VRRESULT : 더스트렐 여기 청소해(VR_LIST_COMMAND_DR5_SSL_SPIRAL)\n "},
    {eVR_COMMAND_CLEAN_START, false, false,
     "\n VRRESULT : 더스트렐 청소시작(VR_LIST_COMMAND_DR4_CLEAN_START\n"},
    {eVR_COMMAND_CLEAN_STOP, false, false, "\n VRRESULT : 더스트렐 정지(VR_LIST_COMMAND_DR4_CLEAN_STOP)\n"},
    {eVR_COMMAND_CHARGE, false, false, "\n VRRESULT : 더스트렐 충전(VR_LIST_COMMAND_DR4_CHARGE)\n"},
    {eVR_COMMAND_TIMEOUT, false, false, "\n VRRESULT : VR_LIST_COMMAND_TIMEOUT\n "},
    {eVR_COMMAND_NOMATCH, false, false, "\n VRRESULT : VR_LIST_COMMAND_NOMATCH\n "},
    {eVR_COMMAND_REJECTED, false, false, "\n VRRESULT : VR_LIST_COMMAND_REJECTED\n "},
};
const SoundCommand_t kRecovery = {eVR_COMMAND_RECOVERY, false, true,
                                  "\n VRRESULT : VR_LIST_COMMAND_RECOVERY\n "};

}  // namespace

// With twelve rows, index 12 and index -1 both give kRecovery.
SoundCommand_t SOUND_CommandForIndex(int index) {
    if (index < 0 || index >= static_cast<int>(sizeof(kCommands) / sizeof(kCommands[0])))
        return kRecovery;
    return kCommands[index];
}

int SOUND_ShopCommandIndex(int keywordIndex) {
    return keywordIndex >= VR_LIST_COMMAND_DR5_SSL && keywordIndex <= VR_LIST_COMMAND_DR5_CHARGE
               ? keywordIndex
               : VR_LIST_COMMAND_RECOVERY;
}

// For 0 to 359 the result lies between -179 and 180: 270 becomes -90, while 180 stays.
short SOUND_SignedAngle(short azimuth) {
    return static_cast<short>(azimuth > 180 ? azimuth - 360 : azimuth);
}

// A missing or empty value counts as off. The match is exact, including case.
bool SOUND_SwitchOn(const char* value, const char* word) {
    return value != nullptr && *value != '\0' && std::strcmp(value, word) == 0;
}
