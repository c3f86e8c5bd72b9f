// The code tables of the prosodic record.
#include <cstdlib>
#include <cstring>

#include "hsyn_nlp_prosody_record.h"

namespace {

struct Pair {
    const char* name;
    const char* value;
};

const Pair SYLLTYPE_Table[] = {{"V", "0"}, {"CV", "1"}, {"VC", "2"}, {"CVC", "3"}, {"", ""}};
const Pair LOCATION_Table[] = {{"0", "0"}, {"1", "1"}, {"2", "2"}, {"", ""}};

// Walks the table up to the entry with an empty name and converts the matching value text. A name
// not found gives 0, which is also the number of V and of location 0, so callers cannot tell the
// two apart.
short Lookup(const Pair* table, const char* src) {
    for (; table->name[0]; ++table)
        if (std::strcmp(table->name, src) == 0)
            return static_cast<short>(std::atoi(table->value));
    return 0;
}

}  // namespace

short NUM_SYLLTYPE(const char* src) {
    return Lookup(SYLLTYPE_Table, src);
}
// The three location tables pair the same texts.
short NUM_PHRLOC(const char* src) {
    return Lookup(LOCATION_Table, src);
}
// The record builder uses this one for positions in the phrase and in the word alike.
short NUM_SYLLLOCPHR(const char* src) {
    return Lookup(LOCATION_Table, src);
}
short NUM_SYLLLOCEOJ(const char* src) {
    return Lookup(LOCATION_Table, src);
}

// Onsets and codas have separate codes, so nasals appear both as 8 (onset ㅁ) and as 69 (coda ㄴ,
// final 5 + 64). Codes not listed, such as 66, the coda ㄱ, give 0.
char get_PHONE_TYPE(char phone_idx) {
    switch (static_cast<unsigned char>(phone_idx)) {
        case 14:
        case 15:
        case 16:
            return 1;
        case 11:
        case 12:
        case 20:
            return 2;
        case 4:
        case 8:
        case 69:
        case 81:
        case 87:
            return 3;
        case 7:
        case 73:
            return 4;
        case 35:
        case 36:
        case 39:
        case 42:
        case 45:
        case 52:
        case 59:
        case 61:
            return 5;
        case 37:
        case 38:
        case 43:
        case 44:
        case 46:
        case 47:
        case 50:
        case 51:
        case 53:
        case 54:
        case 55:
        case 58:
        case 60:
            return 6;
        default:
            return 0;
    }
}
