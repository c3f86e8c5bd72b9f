// The word tables of the spacing passes, in CP949. Blocking strings are separated by '|' and
// each is compared over its full length; `notAfter` is a run of syllables that may not stand
// just before the match.
#pragma once

struct SpaceRule {
    const char* word;
    const char* notNext;
    const char* notAfter;
    bool yoAtEnd;  // also blocked by a 요 that ends the text
};

extern const SpaceRule WC_SpaceText[73];
extern const SpaceRule SpaceText[90];
extern const SpaceRule One_SpaceText[16];
extern const char* const TARGETSYL_TBL[4];
extern const char* const post_checktext[4];
extern const char* const kOneSpaceYa;  // the entry that only splits before kOneSpaceYaNext
extern const char* const kOneSpaceYaNext;
extern const char* const kTargetTto;  // the target whose list names the syllables that stay joined
extern const char* const kSpaceYo;    // the 요 that blocks an entry when it ends the text
