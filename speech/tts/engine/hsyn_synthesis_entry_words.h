// The Korean words of the entry modes, in CP949: the connective endings the cutting looks for,
// the canned message templates and the text holder's message.
#pragma once

// A connective ending (one or two syllables and a blank) and the syllables around it that
// keep it from being a cut. Syllable lists are two-byte syllables one after another; "" is
// none (for `prevOnly`: any).
struct ConnectiveEnding {
    const char* ending;
    bool backward;         // the last match of the window counts, not the first
    const char* prevNot;   // syllables that may not stand before it
    const char* prevOnly;  // the syllables that may stand before it
    const char* nextNot;   // syllables that may not follow the blank
    bool notAfterBlank;    // the ending may not start a word
};
constexpr int CONNECTIVE_ENDINGS = 15;
// In the order they are tried.
extern const ConnectiveEnding kConnectiveEndings[CONNECTIVE_ENDINGS];

extern const char string_DA_SPACE[];
extern const char string_MEON_SPACE[];
extern const char string_DEA_SPACE[];
extern const char string_GO_SPACE[];
extern const char string_SEO_SPACE[];
extern const char string_NEUN_SPACE[];
extern const char string_MEO_SPACE[];
extern const char string_JA_SPACE[];
extern const char string_EA_SPACE[];
extern const char string_HEA_SPACE[];
extern const char string_GA_SPACE[];
extern const char string_RO_SPACE[];
extern const char string_JIMAN_SPACE[];
extern const char string_EUNA_SPACE[];
extern const char string_DAGA_SPACE[];
// "다" before a line end.
extern const char string_DA[];

// The canned templates.
extern const char kScheduleOfName[];     // "%s의 일정은 %s입니다"
extern const char kScheduleExists[];     // "%s의 일정이 있습니다."
extern const char kNameSuffix[];         // "님의"
extern const char kNewMessage[];         // "새로운"
extern const char kMessageFollows[];     // " 메시지 내용입니다. "
extern const char kGreetingNotSpoken[];  // the greeting the quiet mode 5 skips
// The 37-byte text (with its NUL) the holder keeps for a text of 200 bytes or more.
extern const char kTextTooLong[];
