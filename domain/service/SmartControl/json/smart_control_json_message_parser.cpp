/*
 * Turns one JSON request into a SmartControlManagerMessage_t by walking tables of keys. The key of
 * the root's first member picks a row of kRootTable, whose handler either fills in the message or
 * looks up the next key in a further table, until a leaf sets the kind and code. Requests with
 * several values, such as reservations and the time, run through a field table instead, where
 * every row reads one member. Handlers return 1 for success and 0 for refusal, and a refusal
 * anywhere refuses the whole request. The message may be partly written by then, so it counts only
 * after a 1.
 */
#include "SmartControl/json/smart_control_json_message_parser.h"

#include <cjson/cJSON.h>

#include <cstdlib>
#include <cstring>

namespace {

using Parser = CSmartControlJSONMessageParser;
using Row = Parser::ParsingInfo;

constexpr int kWeekdayLength = 7;
constexpr int kDateLength = 8;
// The seven days take bits 0 to 6 of the weekday byte, which leaves the top bit free for this
// mark.
constexpr uint8_t kRepeatBit = 0x80;
// Lies outside the valid indexes 0 to 9, so it cannot be mistaken for a list entry.
constexpr uint8_t kNoIndexList = 0xFF;
// Differs from both 0 and 1, so an absent REPEAT or ENABLE can be told from "false".
constexpr uint8_t kUnset = 0xFF;

// A row that ends the walk: its key alone decides the kind and code.
#define LEAF(key, kind, code) \
    { key, &Parser::HandleLeaf, kind, code, nullptr }
// A row that leads on to another table. Its code stays 0 because the leaf reached later sets the
// real one.
#define SELECT(key, kind, table) \
    { key, &Parser::HandleSelect, kind, 0, table }
// Both the key and the handler are null here. A row with only one of them null has a meaning of
// its own in GetParsingInfoFromInfoTable, so a table without this row would be read past its end.
#define END \
    { nullptr, nullptr, 0, 0, nullptr }

const Row kCleanModeTable[] = {LEAF("CLEAN_SB", eSCKIND_COMMAND, eSC_COMMAND_CLEAN_SB),
                               LEAF("CLEAN_ZZ", eSCKIND_COMMAND, eSC_COMMAND_CLEAN_ZZ),
                               LEAF("CLEAN_SPOT", eSCKIND_COMMAND, eSC_COMMAND_CLEAN_SPOT), END};
const Row kTurboTable[] = {LEAF("true", eSCKIND_COMMAND, eSC_COMMAND_TURBO_ON),
                           LEAF("false", eSCKIND_COMMAND, eSC_COMMAND_TURBO_OFF), END};
const Row kRepeatTable[] = {LEAF("true", eSCKIND_COMMAND, eSC_COMMAND_REPEAT_ON),
                            LEAF("false", eSCKIND_COMMAND, eSC_COMMAND_REPEAT_OFF), END};
const Row kDiagnosisStartTable[] = {LEAF("START", eSCKIND_COMMAND, eSC_COMMAND_DIAGNOSIS), END};
const Row kVoiceTable[] = {LEAF("MALE", eSCKIND_COMMAND, eSC_COMMAND_VOICE_MALE),
                           LEAF("FEMALE", eSCKIND_COMMAND, eSC_COMMAND_VOICE_FEMALE), END};
// The code is the direction here; the default row names none.
const Row kSmartVoiceTable[] = {
    {"FORWARD", &Parser::HandleSmartVoice, eSCKIND_COMMAND, eSMARTVOICE_FORWARD, nullptr},
    {"BACKWARD", &Parser::HandleSmartVoice, eSCKIND_COMMAND, eSMARTVOICE_BACKWARD, nullptr},
    {"TURN_AROUND", &Parser::HandleSmartVoice, eSCKIND_COMMAND, eSMARTVOICE_TURN_AROUND, nullptr},
    {"TURN_LEFT", &Parser::HandleSmartVoice, eSCKIND_COMMAND, eSMARTVOICE_TURN_LEFT, nullptr},
    {"TURN_RIGHT", &Parser::HandleSmartVoice, eSCKIND_COMMAND, eSMARTVOICE_TURN_RIGHT, nullptr},
    {nullptr, &Parser::HandleSmartVoice, eSCKIND_COMMAND, eSMARTVOICE_NONE, nullptr},
    END};
// Plain commands end here, the others choose their value in a table of their own:
// {"COMMAND":{"TURBO":"true"}} passes through kTurboTable and yields eSC_COMMAND_TURBO_ON.
const Row kCommandTable[] = {LEAF("CLEAN_START", eSCKIND_COMMAND, eSC_COMMAND_CLEAN_START),
                             LEAF("HOMING", eSCKIND_COMMAND, eSC_COMMAND_HOMING),
                             SELECT("CLEAN_MODE", eSCKIND_COMMAND, kCleanModeTable),
                             LEAF("PAUSE", eSCKIND_COMMAND, eSC_COMMAND_PAUSE),
                             SELECT("TURBO", eSCKIND_COMMAND, kTurboTable),
                             SELECT("REPEAT", eSCKIND_COMMAND, kRepeatTable),
                             SELECT("DIAGNOSIS", eSCKIND_COMMAND, kDiagnosisStartTable),
                             SELECT("VOICE", eSCKIND_COMMAND, kVoiceTable),
                             SELECT("SMART_VOICE", eSCKIND_COMMAND, kSmartVoiceTable),
                             LEAF("ROBO_REG", eSCKIND_COMMAND, eSC_COMMAND_ROBO_REG),
                             END};
const Row kJoyTable[] = {LEAF("FORWARD", eSCKIND_JOY, eSC_JOY_FORWARD),
                         LEAF("BACKWARD", eSCKIND_JOY, eSC_JOY_BACKWARD),
                         LEAF("LEFT", eSCKIND_JOY, eSC_JOY_LEFT),
                         LEAF("RIGHT", eSCKIND_JOY, eSC_JOY_RIGHT),
                         LEAF("FORWARD_LEFT", eSCKIND_JOY, eSC_JOY_FORWARD_LEFT),
                         LEAF("FORWARD_RIGHT", eSCKIND_JOY, eSC_JOY_FORWARD_RIGHT),
                         LEAF("BACKWARD_LEFT", eSCKIND_JOY, eSC_JOY_BACKWARD_LEFT),
                         LEAF("BACKWARD_RIGHT", eSCKIND_JOY, eSC_JOY_BACKWARD_RIGHT),
                         LEAF("RELEASE", eSCKIND_JOY, eSC_JOY_RELEASE),
                         END};

// Each row runs for every ADD, EDIT and REMOVE, whether its member is present or not. That lets
// the field handlers mark what was left out, so kind and code are not needed here.
const Row kReservationFields[] = {{"INDEX", &Parser::FieldIndex, 0, 0, nullptr},
                                  {"HOUR", &Parser::FieldHour, 0, 0, nullptr},
                                  {"MINUTE", &Parser::FieldMinute, 0, 0, nullptr},
                                  {"WEEKDAY", &Parser::FieldWeekday, 0, 0, nullptr},
                                  {"CLEANMODE", &Parser::FieldCleanMode, 0, 0, nullptr},
                                  {"REPEAT", &Parser::FieldRepeat, 0, 0, nullptr},
                                  {"ENABLE", &Parser::FieldEnable, 0, 0, nullptr},
                                  {"REMOVENUM", &Parser::FieldRemoveCount, 0, 0, nullptr},
                                  {"ARR_INDEX", &Parser::FieldIndexList, 0, 0, nullptr},
                                  END};
// For the time values the kind is the field's offset in TimesetInfo and the code its maximum.
const Row kTimesetFields[] = {
    {"DATE", &Parser::FieldDate, 0, 0, nullptr},
    {"DAY", &Parser::FieldTimeValue, offsetof(TimesetInfo, nWeekday), 6, nullptr},
    {"HOUR", &Parser::FieldTimeValue, offsetof(TimesetInfo, nHour), 23, nullptr},
    {"MINUTE", &Parser::FieldTimeValue, offsetof(TimesetInfo, nMinute), 59, nullptr},
    {"SECOND", &Parser::FieldTimeValue, offsetof(TimesetInfo, nSecond), 59, nullptr},
    END};

// The three changes share one field table, so the parser does not check which fields a given
// change needs; absent ones only carry their marks.
const Row kReservationTable[] = {
    LEAF("REQ_RSVSTATE", eSCKIND_RESERVATION, eSC_RESERVATION_STATE),
    {"ADD", &Parser::HandleFields, eSCKIND_RESERVATION, eSC_RESERVATION_ADD, kReservationFields},
    {"EDIT", &Parser::HandleFields, eSCKIND_RESERVATION, eSC_RESERVATION_EDIT, kReservationFields},
    {"REMOVE", &Parser::HandleFields, eSCKIND_RESERVATION, eSC_RESERVATION_REMOVE, kReservationFields},
    END};
const Row kVersionTable[] = {LEAF("REQUEST", eSCKIND_VERSION, eSC_VERSION_REQUEST),
                             LEAF("UPDATE", eSCKIND_VERSION, eSC_VERSION_UPDATE), END};
const Row kSessionTable[] = {LEAF("ALIVE", eSCKIND_SESSION, eSC_SESSION_ALIVE),
                             LEAF("BYE", eSCKIND_SESSION, eSC_SESSION_BYE),
                             LEAF("CHECK", eSCKIND_SESSION, eSC_SESSION_CHECK), END};
const Row kNicknameTable[] = {LEAF("REQUEST", eSCKIND_NICKNAME, eSC_NICKNAME_REQUEST),
                              {"SET", &Parser::HandleText, eSCKIND_NICKNAME, eSC_NICKNAME_SET, nullptr},
                              END};
// The first two requests carry a text that goes into the message; the last two are complete with
// their key.
const Row kBlackboxTable[] = {
    {"REQUEST_BBL", &Parser::HandleText, eSCKIND_BLACKBOX, eSC_BLACKBOX_BBL, nullptr},
    {"REQUEST_BLK", &Parser::HandleText, eSCKIND_BLACKBOX, eSC_BLACKBOX_BLK, nullptr},
    LEAF("REQUEST_ABSTRACT", eSCKIND_BLACKBOX, eSC_BLACKBOX_ABSTRACT),
    LEAF("REQUEST_ARCHIVE", eSCKIND_BLACKBOX, eSC_BLACKBOX_ARCHIVE),
    END};
const Row kRegisterTable[] = {LEAF("REQUEST", eSCKIND_REGISTER, eSC_REGISTER_REQUEST),
                              LEAF("COMPLETE", eSCKIND_REGISTER, eSC_REGISTER_COMPLETE), END};
const Row kWorkerTable[] = {LEAF("CONNECT", eSCKIND_COMMUNICATIONWORKER, eSC_WORKER_CONNECT),
                            LEAF("DISCONNECT", eSCKIND_COMMUNICATIONWORKER, eSC_WORKER_DISCONNECT), END};
const Row kInnerStateTable[] = {LEAF("REQUEST", eSCKIND_DIAGNOSIS, eSC_DIAGNOSIS_INNER_STATE), END};
const Row kRecentTable[] = {LEAF("REQUEST", eSCKIND_DIAGNOSIS, eSC_DIAGNOSIS_RECENT), END};
const Row kDiagnosisTable[] = {LEAF("REQUEST", eSCKIND_DIAGNOSIS, eSC_DIAGNOSIS_REQUEST),
                               LEAF("STOP", eSCKIND_DIAGNOSIS, eSC_DIAGNOSIS_STOP),
                               SELECT("INNER_STATE", eSCKIND_DIAGNOSIS, kInnerStateTable),
                               SELECT("RECENT", eSCKIND_DIAGNOSIS, kRecentTable), END};
const Row kConnectTable[] = {LEAF("REQUEST", eSCKIND_CONNECT, eSC_CONNECT_REQUEST),
                             LEAF("BYE", eSCKIND_CONNECT, eSC_CONNECT_BYE), END};
const Row kJigTable[] = {LEAF("SET_BIRTH", eSCKIND_JIG, eSC_JIG_SET_BIRTH), END};
const Row kCleaningTimeTable[] = {LEAF("REQUEST", eSCKIND_CLEANING_TIME, eSC_CLEANING_TIME_REQUEST), END};

// ROBOT_STATE and NOTICE are root keys of the robot's own texts: a request that uses them fails.
const Row kRootTable[] = {SELECT("COMMAND", eSCKIND_COMMAND, kCommandTable),
                          SELECT("JOY", eSCKIND_JOY, kJoyTable),
                          {"ROBOT_STATE", nullptr, eSCKIND_ROBOT_STATE, 0, nullptr},
                          SELECT("RESERVATION", eSCKIND_RESERVATION, kReservationTable),
                          SELECT("VERSION", eSCKIND_VERSION, kVersionTable),
                          {"NOTICE", nullptr, eSCKIND_NOTICE, 0, nullptr},
                          SELECT("SESSION", eSCKIND_SESSION, kSessionTable),
                          {"TIME_SET", &Parser::HandleFields, eSCKIND_TIME_SET, eSC_TIME_SET, kTimesetFields},
                          SELECT("NICKNAME", eSCKIND_NICKNAME, kNicknameTable),
                          SELECT("BLACKBOX", eSCKIND_BLACKBOX, kBlackboxTable),
                          SELECT("REGISTER", eSCKIND_REGISTER, kRegisterTable),
                          SELECT("COMMUNICATIONWORKER", eSCKIND_COMMUNICATIONWORKER, kWorkerTable),
                          SELECT("DIAGNOSIS", eSCKIND_DIAGNOSIS, kDiagnosisTable),
                          SELECT("CONNECT", eSCKIND_CONNECT, kConnectTable),
                          SELECT("JIG", eSCKIND_JIG, kJigTable),
                          SELECT("CLEANING_TIME", eSCKIND_CLEANING_TIME, kCleaningTimeTable),
                          END};

// The string's leading decimal digits ("12ab" reads 12, "ab" reads 0); false for non-strings.
bool ReadNumber(cJSON* item, int* out) {
    // A bare JSON number such as 9 is refused; the value has to come as the string "9".
    if (!cJSON_IsString(item) || item->valuestring == nullptr)
        return false;
    *out = atoi(item->valuestring);
    return true;
}

int DigitsAt(const char* text, int offset, int count) {
    // Five zeroed bytes leave room for four digits and the terminator, so `count` may be at most
    // 4. The caller must make sure that the text reaches offset + count.
    char acDigits[5] = {};
    memcpy(acDigits, text + offset, static_cast<size_t>(count));
    return atoi(acDigits);
}

// The item a handler works on next: an object's first member, nothing for a string.
cJSON* Selected(cJSON* item) {
    return cJSON_IsObject(item) ? item->child : nullptr;
}

}  // namespace

// Lookups return this row instead of null, so callers can run the handler they get without a
// check.
const Row CSmartControlJSONMessageParser::m_stParsingFail = {nullptr, &Parser::HandleParsingFail, 0, 0,
                                                             nullptr};

int CSmartControlJSONMessageParser::GetSmartControlManagerMsg(SmartControlManagerMessage_t* msg,
                                                              const char* text) const {
    if (msg == nullptr || text == nullptr)
        return 0;
    // The tree belongs to this function and is freed before it returns. Whatever the message is to
    // keep must therefore be copied out of it by the handlers.
    cJSON* pstRoot = cJSON_Parse(text);
    if (pstRoot == nullptr)
        return 0;
    const int nResult = DoParse(msg, pstRoot);
    cJSON_Delete(pstRoot);
    return nResult;
}

int CSmartControlJSONMessageParser::DoParse(SmartControlManagerMessage_t* msg, cJSON* root) const {
    if (msg == nullptr || root == nullptr)
        return 0;
    // For {"COMMAND":"HOMING"} the key is "COMMAND", and the handler is given the string item
    // "HOMING", in which it looks for its own key. Only the first member of the root is
    // considered.
    const Row* pstRow = GetParsingInfoFromInfoTable(GetValidStringFromJSON(root), kRootTable);
    return (this->*pstRow->pHandler)(msg, Selected(root), pstRow);
}

// The next key to look up: the name of an object's first member, or the string itself. Thus
// "HOMING" and {"HOMING":"x"} select the same row. The pointer refers into the tree and is valid
// only as long as the tree is.
const char* CSmartControlJSONMessageParser::GetValidStringFromJSON(cJSON* item) {
    if (item == nullptr)
        return nullptr;
    if (cJSON_IsObject(item)) {
        // An empty object has no key, and a first member whose value is the JSON literal false
        // counts as not given; both end in a refusal.
        if (item->child == nullptr || cJSON_IsFalse(item->child))
            return nullptr;
        return item->child->string;
    }
    return cJSON_IsString(item) ? item->valuestring : nullptr;
}

const Row* CSmartControlJSONMessageParser::GetParsingInfoFromInfoTable(const char* key,
                                                                       const ParsingInfo* table) {
    if (key == nullptr || table == nullptr)
        return &m_stParsingFail;
    // The walk stops only where key and handler are both null, since either may be null alone: a
    // row without a handler names a key that is refused, a row without a key takes whatever is
    // left.
    for (const Row* pstRow = table; pstRow->pcKey != nullptr || pstRow->pHandler != nullptr; ++pstRow) {
        // A row without a key matches everything, so it must stand after the named rows of its
        // table, as in kSmartVoiceTable. Keys are compared with case.
        if (pstRow->pcKey == nullptr || strcmp(pstRow->pcKey, key) == 0)
            return pstRow->pHandler != nullptr ? pstRow : &m_stParsingFail;
    }
    return &m_stParsingFail;
}

int CSmartControlJSONMessageParser::HandleSelect(SmartControlManagerMessage_t* msg, cJSON* item,
                                                 const ParsingInfo* row) const {
    // The kind is set before the next key is known, so it can remain in the message even when the
    // lookup below fails.
    msg->nKind = row->nKind;
    // One level deeper: in {"COMMAND":{"TURBO":"true"}} the item is first the inner object, which
    // gives "TURBO", and on the second call the string "true", which gives the leaf. A null item,
    // left by a plain string one level up, gives no key and is refused.
    const Row* pstRow = GetParsingInfoFromInfoTable(GetValidStringFromJSON(item), row->pstNext);
    return (this->*pstRow->pHandler)(msg, Selected(item), pstRow);
}

int CSmartControlJSONMessageParser::HandleLeaf(SmartControlManagerMessage_t* msg, cJSON*,
                                               const ParsingInfo* row) const {
    // The item is not looked at, so a value that stands under a leaf key has no influence.
    msg->nKind = row->nKind;
    msg->nCode = row->nCode;
    return 1;
}

int CSmartControlJSONMessageParser::HandleSmartVoice(SmartControlManagerMessage_t* msg, cJSON*,
                                                     const ParsingInfo* row) const {
    msg->nKind = row->nKind;
    // All directions share one code; the row's own code goes into the message data instead. An
    // unlisted word arrives here through the default row with eSMARTVOICE_NONE and still succeeds.
    msg->nCode = eSC_COMMAND_SMART_VOICE;
    msg->uData.nDirection = row->nCode;
    return 1;
}

// The text of a nickname or diary number; a longer text than the field holds is refused
// rather than cut, so that no other name or number is taken for it.
int CSmartControlJSONMessageParser::HandleText(SmartControlManagerMessage_t* msg, cJSON* item,
                                               const ParsingInfo* row) const {
    if (!cJSON_IsString(item) || item->valuestring == nullptr)
        return 0;
    const size_t length = strlen(item->valuestring);
    // A length equal to the field size is already too long, because the terminator is copied as
    // well.
    if (length >= sizeof(msg->uData.acText))
        return 0;
    memcpy(msg->uData.acText, item->valuestring, length + 1);
    return HandleLeaf(msg, item, row);
}

int CSmartControlJSONMessageParser::HandleFields(SmartControlManagerMessage_t* msg, cJSON* item,
                                                 const ParsingInfo* row) const {
    // The fields come first, so the request's code is set only once all of them have been
    // accepted.
    if (ParsingObjectsFromJSON(msg, item, row->pstNext) == 0)
        return 0;
    return HandleLeaf(msg, item, row);
}

int CSmartControlJSONMessageParser::HandleParsingFail(SmartControlManagerMessage_t*, cJSON*,
                                                      const ParsingInfo*) const {
    return 0;
}

int CSmartControlJSONMessageParser::ParsingObjectsFromJSON(SmartControlManagerMessage_t* msg, cJSON* object,
                                                           const ParsingInfo* table) const {
    // At least one member is required; otherwise a request with an empty object would pass with
    // nothing but marks for absent fields.
    if (!cJSON_IsObject(object) || object->child == nullptr)
        return 0;
    for (const Row* pstRow = table; pstRow->pHandler != nullptr; ++pstRow) {
        // Members are found by name, so their order in the text is free and unknown ones are
        // ignored. An absent member reaches the handler as null, and the handler decides whether
        // that is allowed.
        if ((this->*pstRow->pHandler)(msg, cJSON_GetObjectItem(object, pstRow->pcKey), pstRow) == 0)
            return 0;
    }
    return 1;
}

int CSmartControlJSONMessageParser::ParsingUByteFromJSON(uint8_t* out, cJSON* item, int min, int max) {
    int nValue = 0;
    // The limits are inclusive and are checked on the int before it is narrowed: 256 cast first
    // would become 0 and slip through. On refusal `out` keeps its value.
    if (!ReadNumber(item, &nValue) || nValue < min || nValue > max)
        return 0;
    *out = static_cast<uint8_t>(nValue);
    return 1;
}

int CSmartControlJSONMessageParser::ParsingSByteFromJSON(int8_t* out, cJSON* item, int min, int max) {
    int nValue = 0;
    // Callers use -1 as the mark for an absent field; with a lower limit of 0, a request cannot
    // send that mark itself.
    if (!ReadNumber(item, &nValue) || nValue < min || nValue > max)
        return 0;
    *out = static_cast<int8_t>(nValue);
    return 1;
}

int CSmartControlJSONMessageParser::ParsingBooleanValueFromJSON(int8_t* out, cJSON* item) {
    // The answer has to be the string "true" or "false" in lower case; the JSON literals true and
    // false are refused, and `out` is then left alone.
    if (!cJSON_IsString(item) || item->valuestring == nullptr)
        return 0;
    if (strcmp(item->valuestring, "true") == 0)
        *out = 1;
    else if (strcmp(item->valuestring, "false") == 0)
        *out = 0;
    else
        return 0;
    return 1;
}

int CSmartControlJSONMessageParser::FieldIndex(SmartControlManagerMessage_t* msg, cJSON* item,
                                               const ParsingInfo*) const {
    ReservationInfo& stInfo = msg->uData.stReservation;
    if (item == nullptr) {
        // An absent index is allowed and marked with -1, which the range 0 to 9 below cannot
        // produce. Hour, minute and remove count follow the same pattern.
        stInfo.nIndex = -1;
        return 1;
    }
    return ParsingSByteFromJSON(&stInfo.nIndex, item, 0, 9);
}

int CSmartControlJSONMessageParser::FieldHour(SmartControlManagerMessage_t* msg, cJSON* item,
                                              const ParsingInfo*) const {
    ReservationInfo& stInfo = msg->uData.stReservation;
    if (item == nullptr) {
        stInfo.nHour = -1;
        return 1;
    }
    return ParsingSByteFromJSON(&stInfo.nHour, item, 0, 23);
}

int CSmartControlJSONMessageParser::FieldMinute(SmartControlManagerMessage_t* msg, cJSON* item,
                                                const ParsingInfo*) const {
    ReservationInfo& stInfo = msg->uData.stReservation;
    if (item == nullptr) {
        stInfo.nMinute = -1;
        return 1;
    }
    return ParsingSByteFromJSON(&stInfo.nMinute, item, 0, 59);
}

int CSmartControlJSONMessageParser::FieldWeekday(SmartControlManagerMessage_t* msg, cJSON* item,
                                                 const ParsingInfo*) const {
    ReservationInfo& stInfo = msg->uData.stReservation;
    if (item == nullptr) {
        stInfo.nWeekdays = kRepeatBit;
        return 1;
    }
    // Exactly seven letters are needed, one per day, because the position alone tells which day is
    // meant.
    if (!cJSON_IsString(item) || item->valuestring == nullptr || strlen(item->valuestring) != kWeekdayLength)
        return 0;
    for (int i = 0; i < kWeekdayLength; ++i) {
        // The first letter sets bit 6 and the last bit 0: "OXXXXXO" adds 0x41. This is the same
        // order in which CJSONSynthesizer writes the days. Bits are only added here, so the repeat
        // bit is not disturbed.
        if (item->valuestring[i] == 'O')
            stInfo.nWeekdays = static_cast<uint8_t>(stInfo.nWeekdays | (1u << (6 - i)));
    }
    return 1;
}

int CSmartControlJSONMessageParser::FieldCleanMode(SmartControlManagerMessage_t* msg, cJSON* item,
                                                   const ParsingInfo*) const {
    char* pcMode = msg->uData.stReservation.acCleanMode;
    if (item == nullptr) {
        // The longest text stored here, so acCleanMode must have at least 8 bytes with the
        // terminator.
        strcpy(pcMode, "UNKNOWN");
        return 1;
    }
    if (!cJSON_IsString(item) || item->valuestring == nullptr ||
        (strcmp(item->valuestring, "SB") != 0 && strcmp(item->valuestring, "ZZ") != 0))
        return 0;
    // Only "SB" and "ZZ" get this far, so the copy has a known small length in spite of the
    // outside source.
    strcpy(pcMode, item->valuestring);
    return 1;
}

int CSmartControlJSONMessageParser::FieldRepeat(SmartControlManagerMessage_t* msg, cJSON* item,
                                                const ParsingInfo*) const {
    ReservationInfo& stInfo = msg->uData.stReservation;
    if (item == nullptr) {
        stInfo.nRepeat = kUnset;
        return 1;
    }
    int8_t nValue = 0;
    if (ParsingBooleanValueFromJSON(&nValue, item) == 0)
        return 0;
    stInfo.nRepeat = static_cast<uint8_t>(nValue);
    // A "true" is recorded twice, in nRepeat and as the top bit of the weekday byte: days 0x41
    // become 0xC1.
    if (nValue == 1)
        stInfo.nWeekdays = static_cast<uint8_t>(stInfo.nWeekdays | kRepeatBit);
    return 1;
}

int CSmartControlJSONMessageParser::FieldEnable(SmartControlManagerMessage_t* msg, cJSON* item,
                                                const ParsingInfo*) const {
    ReservationInfo& stInfo = msg->uData.stReservation;
    if (item == nullptr) {
        // The mark is 255 in an unsigned byte, so test for 1 or 0 explicitly: a plain test for
        // nonzero would take an absent ENABLE for "true".
        stInfo.nEnable = kUnset;
        return 1;
    }
    int8_t nValue = 0;
    if (ParsingBooleanValueFromJSON(&nValue, item) == 0)
        return 0;
    stInfo.nEnable = static_cast<uint8_t>(nValue);
    return 1;
}

int CSmartControlJSONMessageParser::FieldRemoveCount(SmartControlManagerMessage_t* msg, cJSON* item,
                                                     const ParsingInfo*) const {
    ReservationInfo& stInfo = msg->uData.stReservation;
    if (item == nullptr) {
        stInfo.nRemoveCount = -1;
        return 1;
    }
    // The upper limit is the size of anIndexList, so an accepted count never exceeds the entries
    // the list can hold.
    return ParsingSByteFromJSON(&stInfo.nRemoveCount, item, 0, SMARTCONTROL_INDEX_LIST_SIZE);
}

int CSmartControlJSONMessageParser::FieldIndexList(SmartControlManagerMessage_t* msg, cJSON* item,
                                                   const ParsingInfo*) const {
    ReservationInfo& stInfo = msg->uData.stReservation;
    if (item == nullptr) {
        // Only the first entry is marked, so a reader must look at it before using the others.
        stInfo.anIndexList[0] = kNoIndexList;
        return 1;
    }
    // -1 stands for anything but an array and is refused together with lists that are too long.
    // This check has to precede the loop, which writes one entry per element without a limit of
    // its own.
    const int nCount = cJSON_IsArray(item) ? cJSON_GetArraySize(item) : -1;
    if (nCount < 0 || nCount > SMARTCONTROL_INDEX_LIST_SIZE)
        return 0;
    int i = 0;
    for (cJSON* pstEntry = item->child; pstEntry != nullptr; pstEntry = pstEntry->next, ++i) {
        // Entries are strings of 0 to 9, like the single INDEX. One bad entry refuses the request,
        // although the entries before it have already been written.
        if (ParsingUByteFromJSON(&stInfo.anIndexList[i], pstEntry, 0, 9) == 0)
            return 0;
    }
    return 1;
}

int CSmartControlJSONMessageParser::FieldDate(SmartControlManagerMessage_t* msg, cJSON* item,
                                              const ParsingInfo*) const {
    // Unlike the other time fields the date has no default: a null item is not a string and is
    // refused here. Eight characters are the minimum for the reads below, and further ones are
    // ignored.
    if (!cJSON_IsString(item) || item->valuestring == nullptr || strlen(item->valuestring) < kDateLength)
        return 0;
    const char* pcDate = item->valuestring;
    const int nYear = DigitsAt(pcDate, 0, 4);
    const int nMonth = DigitsAt(pcDate, 4, 2);
    const int nDay = DigitsAt(pcDate, 6, 2);
    // Also catches other notations, since unreadable digits give 0: in "2024-03-15" the month is
    // read from "-0" and fails.
    if (nYear < 2000 || nYear > 2099 || nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > 31)
        return 0;
    TimesetInfo& stTime = msg->uData.stTimeset;
    // The year is kept as its distance from 2000 to fit a byte: "20240315" is stored as 24, 3 and
    // 15. The date is written only after all three parts have passed.
    stTime.nYear = static_cast<uint8_t>(nYear - 2000);
    stTime.nMonth = static_cast<uint8_t>(nMonth);
    stTime.nDay = static_cast<uint8_t>(nDay);
    return 1;
}

int CSmartControlJSONMessageParser::FieldTimeValue(SmartControlManagerMessage_t* msg, cJSON* item,
                                                   const ParsingInfo* row) const {
    // One handler serves four fields: the row's kind is a byte offset into TimesetInfo, so the
    // fields named in kTimesetFields must each be one byte wide.
    uint8_t* pnField = reinterpret_cast<uint8_t*>(&msg->uData.stTimeset) + row->nKind;
    // A time value left out counts as 0, so a request with only DATE and HOUR sets minute and
    // second to 0.
    if (item == nullptr) {
        *pnField = 0;
        return 1;
    }
    // The row's code is the highest value allowed: HOUR takes "23" and refuses "24".
    return ParsingUByteFromJSON(pnField, item, 0, row->nCode);
}
