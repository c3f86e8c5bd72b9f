#pragma once
// Turns the JSON text of one request of the control link into a SmartControlManagerMessage_t.
// Constant tables of key texts and handlers drive it: at each level the selecting text of the
// item picks a row, whose handler either fills the message (a leaf) or selects in the next
// table. Any failure refuses the whole request. The parser keeps no state.
#include "SmartControl/json/smart_control_manager_message.h"

struct cJSON;

class CSmartControlJSONMessageParser {
public:
    struct ParsingInfo;
    using Handler = int (CSmartControlJSONMessageParser::*)(SmartControlManagerMessage_t*, cJSON*,
                                                            const ParsingInfo*) const;
    // A row: a null key with a handler matches any key; a row without either ends the table.
    struct ParsingInfo {
        const char* pcKey;
        Handler pHandler;
        int nKind;
        int nCode;
        const ParsingInfo* pstNext;  // the next level's table, or the field table
    };

    // 1 with `msg` filled; 0 for a null argument, text that is not JSON, or a failing level.
    int GetSmartControlManagerMsg(SmartControlManagerMessage_t* msg, const char* text) const;
    int DoParse(SmartControlManagerMessage_t* msg, cJSON* root) const;

    // The selecting text of an item: an object's first key (none when empty or when its value is
    // JSON false), a string's value, none for anything else.
    static const char* GetValidStringFromJSON(cJSON* item);
    static const ParsingInfo* GetParsingInfoFromInfoTable(const char* key, const ParsingInfo* table);

    // The handlers the tables name.
    int HandleSelect(SmartControlManagerMessage_t* msg, cJSON* item, const ParsingInfo* row) const;
    int HandleLeaf(SmartControlManagerMessage_t* msg, cJSON* item, const ParsingInfo* row) const;
    int HandleSmartVoice(SmartControlManagerMessage_t* msg, cJSON* item, const ParsingInfo* row) const;
    int HandleText(SmartControlManagerMessage_t* msg, cJSON* item, const ParsingInfo* row) const;
    int HandleFields(SmartControlManagerMessage_t* msg, cJSON* item, const ParsingInfo* row) const;
    int HandleParsingFail(SmartControlManagerMessage_t* msg, cJSON* item, const ParsingInfo* row) const;
    // Field handlers: `item` is the field's value, null when the field is absent.
    int FieldIndex(SmartControlManagerMessage_t* msg, cJSON* item, const ParsingInfo* row) const;
    int FieldHour(SmartControlManagerMessage_t* msg, cJSON* item, const ParsingInfo* row) const;
    int FieldMinute(SmartControlManagerMessage_t* msg, cJSON* item, const ParsingInfo* row) const;
    int FieldWeekday(SmartControlManagerMessage_t* msg, cJSON* item, const ParsingInfo* row) const;
    int FieldCleanMode(SmartControlManagerMessage_t* msg, cJSON* item, const ParsingInfo* row) const;
    int FieldRepeat(SmartControlManagerMessage_t* msg, cJSON* item, const ParsingInfo* row) const;
    int FieldEnable(SmartControlManagerMessage_t* msg, cJSON* item, const ParsingInfo* row) const;
    int FieldRemoveCount(SmartControlManagerMessage_t* msg, cJSON* item, const ParsingInfo* row) const;
    int FieldIndexList(SmartControlManagerMessage_t* msg, cJSON* item, const ParsingInfo* row) const;
    int FieldDate(SmartControlManagerMessage_t* msg, cJSON* item, const ParsingInfo* row) const;
    int FieldTimeValue(SmartControlManagerMessage_t* msg, cJSON* item, const ParsingInfo* row) const;

    int ParsingObjectsFromJSON(SmartControlManagerMessage_t* msg, cJSON* object,
                               const ParsingInfo* table) const;
    // Number readers: the string's leading decimal digits, accepted inside [min, max].
    static int ParsingUByteFromJSON(uint8_t* out, cJSON* item, int min, int max);
    static int ParsingSByteFromJSON(int8_t* out, cJSON* item, int min, int max);
    // Exactly "true" (1) or "false" (0).
    static int ParsingBooleanValueFromJSON(int8_t* out, cJSON* item);

    static const ParsingInfo m_stParsingFail;
};
