/*
 * Converts Spanish text to phones without any model file. Run has ZPH_G2P_SP_Preprocess cut the
 * text into words, copies them to the caller's records and passes each to
 * ZPH_G2P_SP_WordtoPhoneme, which looks in fixed tables and then lets getSpanLexStr_SP apply the
 * spelling rules. Letters are handled as single bytes throughout. Open, Reset, Close and Run share
 * one state that holds the settings, the status and the last error.
 */
#include "g2p/g2p_sp.h"

#include <cctype>
#include <cstring>

namespace {

struct SpanishState {
    _ZPH_G2P_Param param = ZPH_G2P_DefaultParam();
    unsigned status = ZPH_G2P_STATUS_CLOSED;
    unsigned error = 0;
};
// There is one state for the whole process and no lock around it, so calls that change it must not
// overlap.
SpanishState g_sp;

// `word` is matched in lower case; in `phones` each character is one phone, and blanks are put
// between them only on output.
struct Entry {
    const char* word;
    const char* phones;
};

const Entry kLetterNames[] = {
    {"a", "a"},   {"b", "be"},   {"c", "Te"},       {"ch", "Ce"},  {"d", "de"},      {"e", "e"},
    {"f", "efe"}, {"g", "he"},   {"h", "aCe"},      {"i", "i"},    {"j", "Hota"},    {"k", "ka"},
    {"l", "ele"}, {"ll", "ele"}, {"m", "eme"},      {"n", "ene"},  {"\xF1", "eNe"},  {"o", "o"},
    {"p", "pe"},  {"q", "ku"},   {"r", "ere"},      {"rr", "eRe"}, {"s", "ese"},     {"t", "te"},
    {"u", "u"},   {"v", "ube"},  {"w", "ubedoble"}, {"x", "ekis"}, {"y", "igrjega"}, {"z", "seta"},
};

// Some keys are also letter names or ordinary spellings. "v" gives both "ube" and "kinto", and
// "vi" gives "seXto" followed by "bi" from the rules.
const Entry kRomanNumerals[] = {
    {"i", "primero"},
    {"ii", "segundo"},
    {"iii", "terTero"},
    {"iv", "kuarto"},
    {"v", "kinto"},
    {"vi", "seXto"},
    {"vii", "septimo"},
    {"viii", "oktabo"},
    {"ix", "nobeno"},
    {"x", "deTimo"},
    {"xi", "undeTimo"},
    {"xii", "duodeTimo"},
    {"xiii", "deTimoterTero"},
    {"xiv", "deTimokuarto"},
    {"xv", "deTimokinto"},
    {"xvi", "deTimoseXto"},
    {"xvii", "deTimoseptimo"},
    {"xviii", "deTimoktabo"},
    {"xix", "deTimonobeno"},
    {"xx", "bihesimo"},
};

const Entry kDigits[] = {
    {"0", "Tero"},  {"1", "uno"},  {"2", "dos"},   {"3", "tres"}, {"4", "kuatro"},
    {"5", "TiGko"}, {"6", "seis"}, {"7", "sjete"}, {"8", "oCo"},  {"9", "nuebe"},
};

// Each line reads [target]=>[phones]/left__right, with "|" between alternatives. The first line
// that fits wins, so a special case must stand before the general one: "[n]=>[m]/__[bmpv]" would
// have no effect below "[n]=>[n]/__". A target is a run of characters, not a set. Capitals in
// targets and contexts are the codes made by Grapheme and ZPH_G2P_SP_WordtoPhoneme. The empty
// string ends the table.
const char* const kRules[] = {
    "[A]=>[a]/__",
    "[E]=>[e]/__",
    "[C]=>[C]/__",
    "[I]=>[i]/__",
    "[J]=>[]/__",
    "[L]=>[l]/__[#]",
    "[L]=>[j|l|z]/__",
    "[N]=>[N]/__",
    "[O]=>[o]/__",
    "[R]=>[R]/__",
    "[U]=>[u]/__",
    "[W]=>[u]/[gq]__[eiEI]",
    "[W]=>[u]/__",
    "[a]=>[a]/__",
    "[bv]=>[b]/__",
    "[b]=>[b]/[#mn]__",
    "[b]=>[b]/__",
    "[cq]=>[k]/__",
    "[ck]=>[k]/__",
    "[c]=>[T]/__[eiEIJ]",
    "[c]=>[k]/__",
    "[dd]=>[d]/__",
    "[d]=>[d]/[#mnl]__",
    "[d]=>[d]/__",
    "[e]=>[e]/__",
    "[ff]=>[f]/__",
    "[f]=>[f]/__",
    "[g]=>[h]/__[eiyEIJ]",
    "[g]=>[g]/[aeiouAEIOU]__[aeiouAEIOU]",
    "[g]=>[g]/__",
    "[h]=>[]/__",
    "[i]=>[j]/__[aeiouAEIOU]",
    "[i]=>[i]/[aeoAEIOU]__",
    "[i]=>[i]/__",
    "[j]=>[H]/__",
    "[k]=>[k]/__",
    "[l]=>[l]/__",
    "[mm]=>[m]/__",
    "[m]=>[m]/__",
    "[nn]=>[n]/__",
    "[n]=>[G]/__[cgjq]",
    "[n]=>[m]/__[bmpv]",
    "[n]=>[n]/__",
    "[o]=>[o]/__",
    "[pp]=>[p]/__",
    "[p]=>[p]/__",
    "[q]=>[k]/__",
    "[r]=>[R]/[#]__",
    "[r]=>[r]/__",
    "[ss]=>[s]/__",
    "[sc]=>[s]/__[eiEIJ]",
    "[s]=>[s]/__",
    "[tt]=>[t]/__",
    "[t]=>[t]/__",
    "[u]=>[u]/[%estado]__[%nidense]",
    "[u]=>[]/[gq]__[eiEI]",
    "[u]=>[u]/__[aeiouAEIOU]",
    "[u]=>[u]/[aeoAEIOU]__",
    "[u]=>[u]/__",
    "[v]=>[b]/[#mn]__",
    "[v]=>[b]/__",
    "[w]=>[w]/__",
    "[xc]=>[X]/__",
    "[x]=>[h]/[%me]__[%icano]",
    "[x]=>[h]/[%me]__[%ico]",
    "[x]=>[h]/[%mE]__[%ico]",
    "[x]=>[h]/__[%avier]",
    "[x]=>[h]/__[%imena]",
    "[x]=>[h]/__[%imenita]",
    "[x]=>[h]/[%oa]__[%aca]",
    "[x]=>[s]/[#]__",
    "[x]=>[X]/__",
    "[yy]=>[j]/__",
    "[y]=>[j|z]/__[aeiouAEIOU]",
    "[y]=>[i]/[aeiouAEIOU]__",
    "[y]=>[i]/__",
    "[zz]=>[s]/__",
    "[z]=>[s]/__",
    "",
};

// Set tests one neighbouring character, Literal ("%") a whole run, and Boundary ("#" alone) the
// word's edge. Never stands for "#" mixed with letters, as in "[#mn]": such a rule is passed over,
// and a later rule without context gives the same phone.
enum class Context { Any, Set, Literal, Boundary, Never };

constexpr int kRuleText = 16;
constexpr int kAlternatives = 3;

// A target holds at most two characters and its terminator. Bracketed knows only the general limit
// of 15, so a longer target in kRules would overrun the array.
struct Rule {
    char target[3] = {};
    int targetLength = 0;
    char alternatives[kAlternatives][kRuleText] = {};
    int alternativeCount = 0;
    Context left = Context::Any;
    char leftText[kRuleText] = {};
    Context right = Context::Any;
    char rightText[kRuleText] = {};
};

// Copies the bracketed text at `p` (after its "[") into `out`; the position after the "]".
const char* Bracketed(const char* p, char* out) {
    int n = 0;
    while (*p != '\0' && *p != ']' && n < kRuleText - 1)
        out[n++] = *p++;
    out[n] = '\0';
    return *p == ']' ? p + 1 : p;
}

const char* ParseContext(const char* p, Context* kind, char* text) {
    // No bracket means no condition; the position stays where it is, so the caller can step over
    // "__" in either case.
    if (*p != '[') {
        *kind = Context::Any;
        return p;
    }
    char inside[kRuleText];
    p = Bracketed(p + 1, inside);
    if (inside[0] == '%') {
        *kind = Context::Literal;
        // Drops the "%" and keeps the run to be compared.
        std::strcpy(text, inside + 1);
    } else if (std::strcmp(inside, "#") == 0) {
        *kind = Context::Boundary;
    } else if (std::strchr(inside, '#') != nullptr) {
        *kind = Context::Never;
    } else {
        *kind = Context::Set;
        std::strcpy(text, inside);
    }
    return p;
}

// Parses kRules once into fixed records. The fixed steps over "=>[", "]/" and "__" assume
// well-formed lines, so a new rule must keep the exact punctuation.
struct RuleSet {
    Rule rules[sizeof kRules / sizeof kRules[0]];
    int count = 0;
    RuleSet() {
        for (const char* text : kRules) {
            if (*text == '\0')
                break;
            Rule& rule = rules[count++];
            char replacement[kRuleText * kAlternatives];
            const char* p = Bracketed(text + 1, rule.target);
            rule.targetLength = static_cast<int>(std::strlen(rule.target));
            p += 3;  // "=>["
            int n = 0;
            while (*p != ']' && n < static_cast<int>(sizeof replacement) - 1)
                replacement[n++] = *p++;
            replacement[n] = '\0';
            p += 2;  // "]/"
            // Splits at each bar: "j|l|z" gives three alternatives. Empty brackets give one empty
            // alternative, which makes the letter silent; that still counts as one, so the rule
            // can apply.
            for (const char* start = replacement;; ++rule.alternativeCount) {
                const char* bar = std::strchr(start, '|');
                const size_t length = bar != nullptr ? static_cast<size_t>(bar - start) : std::strlen(start);
                char* alternative = rule.alternatives[rule.alternativeCount];
                std::memcpy(alternative, start, length);
                alternative[length] = '\0';
                if (std::strcmp(alternative, "#") == 0)
                    alternative[0] = '\0';
                if (bar == nullptr || rule.alternativeCount + 1 == kAlternatives) {
                    ++rule.alternativeCount;
                    break;
                }
                start = bar + 1;
            }
            p = ParseContext(p, &rule.left, rule.leftText);
            p += 2;  // "__"
            ParseContext(p, &rule.right, rule.rightText);
        }
    }
};

const RuleSet& Rules() {
    // Built by the first call and kept; Open calls this early so that the parsing is not left to
    // the first conversion.
    static const RuleSet s_rules;
    return s_rules;
}

bool LeftHolds(const Rule& rule, const char* graphemes, int at) {
    switch (rule.left) {
        case Context::Any:
            return true;
        case Context::Set:
            return at > 0 && std::strchr(rule.leftText, graphemes[at - 1]) != nullptr;
        case Context::Boundary:
            return at == 0;
        case Context::Literal: {
            const int n = static_cast<int>(std::strlen(rule.leftText));
            // Compares the n characters that end just before the target. In "mexicano" the x is at
            // 2, so "me" is read from 0, and with "icano" on the right the x becomes "h".
            return at >= n && std::strncmp(graphemes + at - n, rule.leftText, static_cast<size_t>(n)) == 0;
        }
        case Context::Never:
            return false;
    }
    return false;
}

bool RightHolds(const Rule& rule, const char* graphemes, int after) {
    switch (rule.right) {
        case Context::Any:
            return true;
        case Context::Set:
            // strchr also finds the terminator, so without the first test the end of the word
            // would count as a member of every set.
            return graphemes[after] != '\0' && std::strchr(rule.rightText, graphemes[after]) != nullptr;
        case Context::Boundary:
            return graphemes[after] == '\0';
        case Context::Literal:
            // Only the start of the remaining text has to match, so "%icano" also fits
            // "mexicanos".
            return std::strncmp(graphemes + after, rule.rightText, std::strlen(rule.rightText)) == 0;
        case Context::Never:
            return false;
    }
    return false;
}

const char* Find(const Entry* table, size_t size, const char* word) {
    for (size_t i = 0; i < size; ++i)
        if (std::strcmp(table[i].word, word) == 0)
            return table[i].phones;
    return nullptr;
}

bool IsVowel(unsigned char c) {
    static const char kVowels[] =
        "aeiouAEIOU\xE1\xE9\xED\xF3\xFA\xE0\xE8\xEC\xF2\xF9\xFC"
        "\xC1\xC9\xCD\xD3\xDA\xC0\xC8\xCC\xD2\xD9\xDC";
    // The test for 0 is needed because strchr would find the table's own terminator. The letter y
    // is not a vowel here, which matters when a word is spelled out.
    return c != 0 && std::strchr(kVowels, c) != nullptr;
}

unsigned char Lower(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned char>(c + 32);
    static const char kCapitals[] = "\xC1\xC9\xCD\xD3\xDA\xC0\xC8\xCC\xD2\xD9\xDC\xD1";
    // The listed capitals lie 0x20 below their small forms: \xD1 becomes \xF1, the key used in
    // kLetterNames. Other bytes pass unchanged.
    return std::strchr(kCapitals, c) != nullptr && c != 0 ? static_cast<unsigned char>(c + 0x20) : c;
}

// Maps a lower-cased byte to the one-character code used by the rules, or to 0 when it has none.
// kFrom and kTo run in parallel, so an addition must go at the same place in both. Capitals are
// free to act as codes because the word has already been lower-cased.
char Grapheme(unsigned char c) {
    if (c >= 'a' && c <= 'z')
        return static_cast<char>(c);
    static const char kFrom[] = "\xE1\xE9\xED\xF3\xFA\xE0\xE8\xEC\xF2\xF9\xFC\xF1";
    static const char kTo[] = "AEIOUaeiouWN";
    const char* at = c != 0 ? std::strchr(kFrom, c) : nullptr;
    return at != nullptr ? kTo[at - kFrom] : '\0';
}

// Splits the text into NUL-terminated words within SP_WORD_LIST bytes; their number. A word that
// would pass the buffer is cut there and ends the splitting.
int Split(const char* text, char* out) {
    int used = 0;
    int n = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != '\0' && used < SP_WORD_LIST) {
        while (*p != '\0' && std::isspace(*p))
            ++p;
        // Each digit becomes a word of its own, so "12" is read as "1" and "2", which kDigits can
        // find.
        if (std::isdigit(*p)) {
            if (used + 1 < SP_WORD_LIST)
                out[used++] = static_cast<char>(*p);
            ++p;
        } else {
            // Keeps one byte free for the terminator. An underscore or full stop ends the word and
            // is dropped.
            while (*p != '\0' && !std::isspace(*p) && !std::isdigit(*p) && *p != '_' && *p != '.' &&
                   used + 1 < SP_WORD_LIST)
                out[used++] = static_cast<char>(*p++);
            if (*p == '_' || *p == '.')
                ++p;
        }
        // Blanks at the end of the text, or two full stops together, produce an empty word here;
        // QVR_G2P_SP_Name_Prep drops it again.
        out[used++] = '\0';
        ++n;
        if (used + 1 >= SP_WORD_LIST)
            break;
    }
    return n;
}

// Appends `text` to a slot; false when the slot would pass 200 characters.
bool Append(char* slot, const char* text) {
    const size_t have = std::strlen(slot);
    const size_t more = std::strlen(text);
    // Checked before copying, so a refused text leaves the slot as it was; the copy below includes
    // the terminator.
    if (have + more > SP_SLOT - 1)
        return false;
    std::memcpy(slot + have, text, more + 1);
    return true;
}

}  // namespace

unsigned ZPH_G2P_SP_Open(const _ZPH_G2P_Param* param) {
    // A stored error above 7 is returned again and the module is not opened. The state code 2 lies
    // below that limit, so it does not hold up an Open after a Close.
    if (g_sp.error > ZPH_G2P_SUCCESS_LIMIT)
        return g_sp.error;
    if (g_sp.status != ZPH_G2P_STATUS_CLOSED) {
        g_sp.error = ZPH_G2P_E_STATE;
        return ZPH_G2P_E_STATE;
    }
    if (param == nullptr) {
        g_sp.error = ZPH_G2P_E_ARGUMENT;
        return ZPH_G2P_E_ARGUMENT;
    }
    // Merges over what is already stored: a zero field keeps the value of an earlier Open, since
    // Close does not restore the defaults.
    ZPH_G2P_CopyParam(&g_sp.param, param);
    Rules();
    g_sp.error = 0;
    g_sp.status = ZPH_G2P_STATUS_OPEN;
    return 0;
}

unsigned ZPH_G2P_SP_Reset() {
    // The comparison relies on the status values rising from closed (1) through open (2) and reset
    // (4) to run (8).
    if (g_sp.status < ZPH_G2P_STATUS_OPEN) {
        g_sp.error |= ZPH_G2P_E_NOT_OPEN;
        return ZPH_G2P_E_NOT_OPEN;
    }
    g_sp.status = ZPH_G2P_STATUS_RESET;
    return 0;
}

unsigned ZPH_G2P_SP_Close() {
    // Only the status changes; the settings and any stored error remain.
    g_sp.status = ZPH_G2P_STATUS_CLOSED;
    return 0;
}

// Keeps words that contain a vowel and spells the others out, one word per character: "dr" becomes
// "d" and "r", while "5" stays "5". At most 15 words come out. `words` must have room for
// SP_WORD_LIST bytes, since the result can be longer than the input.
int QVR_G2P_SP_Name_Prep(char* words, int n) {
    // Built apart from the input because spelling out takes more room: "dr" grows from 3 bytes to
    // 4 and would overwrite the next word if done in place.
    char result[SP_WORD_LIST];
    int used = 0;
    int kept = 0;
    const char* word = words;
    for (int i = 0; i < n && kept < ZPH_G2P_MAX_WORDS; ++i, word += std::strlen(word) + 1) {
        bool vowel = false;
        for (const char* c = word; *c != '\0' && !vowel; ++c)
            vowel = IsVowel(static_cast<unsigned char>(*c));
        if (vowel) {
            const size_t length = std::strlen(word);
            if (used + static_cast<int>(length) + 1 > SP_WORD_LIST)
                break;
            std::memcpy(result + used, word, length + 1);
            used += static_cast<int>(length) + 1;
            ++kept;
            continue;
        }
        // Each character needs two bytes with its terminator. An empty word adds nothing and so
        // disappears.
        for (const char* c = word; *c != '\0' && kept < ZPH_G2P_MAX_WORDS && used + 2 <= SP_WORD_LIST; ++c) {
            result[used++] = *c;
            result[used++] = '\0';
            ++kept;
        }
    }
    std::memcpy(words, result, static_cast<size_t>(used));
    return kept;
}

int ZPH_G2P_SP_Preprocess(const char* text, char* out) {
    return QVR_G2P_SP_Name_Prep(out, Split(text, out));
}

// Builds up to `max` variants of the phone string, each in its own block of SP_SLOT bytes, and
// returns their number. It walks the graphemes from left to right, applying one rule at each
// position. When a slot is full it stops early and returns what has been built so far.
int getSpanLexStr_SP(char* slots, int max, const char* graphemes) {
    if (max < 1)
        return 0;
    for (int i = 0; i < max; ++i)
        slots[i * SP_SLOT] = '\0';
    const RuleSet& set = Rules();
    // One empty variant exists from the start, so the first phone has a slot to go into.
    int built = 1;
    const int length = static_cast<int>(std::strlen(graphemes));
    for (int at = 0; at < length;) {
        const Rule* applied = nullptr;
        for (int r = 0; r < set.count && applied == nullptr; ++r) {
            const Rule& rule = set.rules[r];
            if (at + rule.targetLength > length ||
                std::strncmp(graphemes + at, rule.target, static_cast<size_t>(rule.targetLength)) != 0)
                continue;
            if (LeftHolds(rule, graphemes, at) && RightHolds(rule, graphemes, at + rule.targetLength))
                applied = &rule;
        }
        // A character without a fitting rule gives no phone and is passed over.
        if (applied == nullptr) {
            ++at;
            continue;
        }
        // A single result extends every variant built so far, including an empty result, which
        // leaves them unchanged.
        if (applied->alternativeCount == 1) {
            for (int i = 0; i < built; ++i)
                if (!Append(slots + i * SP_SLOT, applied->alternatives[0]))
                    return built;
        } else {
            // The variants are saved first because the new ones are written over the same slots.
            char originals[2][SP_SLOT];
            const int before = built < 2 ? built : 2;
            for (int i = 0; i < before; ++i)
                std::memcpy(originals[i], slots + i * SP_SLOT, SP_SLOT);
            int made = 0;
            // The first alternative is given to every saved variant before the second is tried,
            // and `max` cuts off the rest. In "lluya" with two slots the ll makes "j" and "l"; at
            // the y both take "j", leaving no room for "z", so the result is "juja" and "luja".
            for (int j = 0; j < applied->alternativeCount && made < max; ++j) {
                for (int i = 0; i < before && made < max; ++i) {
                    char* slot = slots + made * SP_SLOT;
                    std::memcpy(slot, originals[i], SP_SLOT);
                    if (!Append(slot, applied->alternatives[j]))
                        return made > 0 ? made : built;
                    ++made;
                }
            }
            built = made;
        }
        // Skips the whole target, so a doubled letter such as "nn" is consumed by one rule.
        at += applied->targetLength;
    }
    return built;
}

// Writes the word's pronunciations to `phones`, which needs ZPH_G2P_PHONE_BUFFER bytes, and
// returns their number, at most two. Table entries come first and the spelling rules fill what is
// left. Only the first SP_WORD_COPY bytes of the word are used.
int ZPH_G2P_SP_WordtoPhoneme(const char* word, char* phones, int* status) {
    char lower[SP_WORD_COPY + 1];
    size_t length = 0;
    for (; word[length] != '\0' && length < SP_WORD_COPY; ++length)
        lower[length] = static_cast<char>(Lower(static_cast<unsigned char>(word[length])));
    lower[length] = '\0';
    char slots[3][SP_SLOT];
    int count = 0;
    if (const char* name = Find(kLetterNames, sizeof kLetterNames / sizeof kLetterNames[0], lower))
        std::strcpy(slots[count++], name);
    const char* number = Find(kRomanNumerals, sizeof kRomanNumerals / sizeof kRomanNumerals[0], lower);
    if (number == nullptr)
        number = Find(kDigits, sizeof kDigits / sizeof kDigits[0], lower);
    if (number != nullptr)
        std::strcpy(slots[count++], number);
    // Single characters have only their table entries. The limit on `count` leaves at least one
    // slot for the rules, so 2 - count below is 1 or 2.
    if (length >= 2 && !std::isdigit(static_cast<unsigned char>(lower[0])) && count <= 1) {
        char graphemes[SP_GRAPHEMES + 1];
        int n = 0;
        for (size_t i = 0; i < length && n < SP_GRAPHEMES; ++i) {
            const char c = lower[i];
            const char next = lower[i + 1];
            // The pairs ch, ll and rr become one code each before the rules run, and the extra
            // step skips the second letter. Thus "guerra" becomes "gueRa", and the rules make
            // "geRa" of it, the u being silent between g and e.
            if ((c == 'c' && next == 'h') || (c == 'l' && next == 'l') || (c == 'r' && next == 'r')) {
                graphemes[n++] = c == 'c' ? 'C' : (c == 'l' ? 'L' : 'R');
                ++i;
            } else if (const char g = Grapheme(static_cast<unsigned char>(c))) {
                // Characters without a code are left out, so the letters on either side become
                // neighbours for the rules.
                graphemes[n++] = g;
            }
        }
        graphemes[n] = '\0';
        count += getSpanLexStr_SP(slots[count], 2 - count, graphemes);
    }
    // Slot 0 spelled out fits the phone buffer whole; a second pronunciation only when it fits beside it.
    int used = 0;
    int written = 0;
    for (int s = 0; s < count; ++s) {
        const int size = static_cast<int>(std::strlen(slots[s]));
        // The first pronunciation takes 2n - 1 bytes, blanks only between phones. A later one
        // takes 3 for the bar and 2n, since its first phone has a blank before it too. For "v",
        // "ube" takes 5 and "kinto" 13, together 18. A first one of 200 phones takes 399, the most
        // that fits beside the terminator.
        const int needed = s == 0 ? (size > 0 ? 2 * size - 1 : 0) : 3 + 2 * size;
        if (used + needed > ZPH_G2P_PHONE_BUFFER - 1)
            break;
        if (s > 0) {
            std::memcpy(phones + used, " | ", 3);
            used += 3;
        }
        for (int c = 0; c < size; ++c) {
            if (s > 0 || c > 0)
                phones[used++] = ' ';
            phones[used++] = slots[s][c];
        }
        ++written;
    }
    phones[used] = '\0';
    if (status != nullptr)
        *status = 0;
    return written;
}

// Converts a whole text; `words` must offer a record for each resulting word, not for each word
// typed. "Dr. 12" needs four: "D", "r", "1" and "2".
unsigned ZPH_G2P_SP_Run(const char* text, _Word* words, int* count) {
    char list[SP_WORD_LIST];
    const int n = ZPH_G2P_SP_Preprocess(text, list);
    // Leaves before any phones are written; the status and the stored error also stay as they
    // were.
    if (ZPH_G2P_TakeWords(list, n, words, count) != 0)
        return ZPH_G2P_E_NO_ROOM;
    const char* word = list;
    for (int i = 0; i < n; ++i, word += std::strlen(word) + 1) {
        words[i].count = 0;
        int status = 0;
        words[i].count = ZPH_G2P_SP_WordtoPhoneme(word, words[i].phones, &status);
    }
    // Reached only when all words have been handled; clearing the error lets a later Open succeed
    // once the module is closed.
    g_sp.status = ZPH_G2P_STATUS_RUN;
    g_sp.error = 0;
    return 0;
}
