/*
 * Turns English text into records of words with their phone strings. Preprocessing spreads the
 * digits, swaps a few fixed lines, scans for words and finishes them into a packed list; Run then
 * tries each word in the families in turn and falls back on the default letter-to-sound model.
 * Lexicons and models sit in one process-wide state, which Open fills and Close empties, so Open
 * has to succeed before a run can find pronunciations. A failed load stays recorded in that state
 * and makes later opens fail at once.
 */
#include "g2p/g2p_en.h"

#include <cctype>
#include <cstring>

#include "g2p/g2p_hash.h"
#include "g2p/g2p_lts.h"

// Five bytes a name; the names from 105 on stay empty.
const char EN_NRPHSET[128 * 5] =
    "#\0\0\0\0"
    "aa0\0\0"
    "aa1\0\0"
    "aa2\0\0"
    "aar0\0"
    "aar1\0"
    "aar2\0"
    "ae0\0\0"
    "ae1\0\0"
    "ae2\0\0"
    "ah0\0\0"
    "ah1\0\0"
    "ah2\0\0"
    "ahr0\0"
    "ahr1\0"
    "ahr2\0"
    "ao0\0\0"
    "ao1\0\0"
    "ao2\0\0"
    "aor0\0"
    "aor1\0"
    "aor2\0"
    "aw0\0\0"
    "aw1\0\0"
    "aw2\0\0"
    "ay0\0\0"
    "ay1\0\0"
    "ay2\0\0"
    "b<\0\0\0"
    "b>\0\0\0"
    "ch<\0\0"
    "ch>\0\0"
    "d<\0\0\0"
    "d>\0\0\0"
    "dh<\0\0"
    "dh>\0\0"
    "dx\0\0\0"
    "eh0\0\0"
    "eh1\0\0"
    "eh2\0\0"
    "ehr0\0"
    "ehr1\0"
    "ehr2\0"
    "ey0\0\0"
    "ey1\0\0"
    "ey2\0\0"
    "f<\0\0\0"
    "f>\0\0\0"
    "g<\0\0\0"
    "g>\0\0\0"
    "hh>\0\0"
    "ih0\0\0"
    "ih1\0\0"
    "ih2\0\0"
    "iy0\0\0"
    "iy1\0\0"
    "iy2\0\0"
    "jh<\0\0"
    "jh>\0\0"
    "k<\0\0\0"
    "k>\0\0\0"
    "l<\0\0\0"
    "l>\0\0\0"
    "lx\0\0\0"
    "m<\0\0\0"
    "m>\0\0\0"
    "n<\0\0\0"
    "n>\0\0\0"
    "ng<\0\0"
    "nx\0\0\0"
    "ow0\0\0"
    "ow1\0\0"
    "ow2\0\0"
    "oy0\0\0"
    "oy1\0\0"
    "oy2\0\0"
    "p<\0\0\0"
    "p>\0\0\0"
    "r>\0\0\0"
    "s<\0\0\0"
    "s>\0\0\0"
    "sh<\0\0"
    "sh>\0\0"
    "t<\0\0\0"
    "t>\0\0\0"
    "th<\0\0"
    "th>\0\0"
    "tx\0\0\0"
    "uh0\0\0"
    "uh1\0\0"
    "uh2\0\0"
    "uhr0\0"
    "uhr1\0"
    "uhr2\0"
    "uw0\0\0"
    "uw1\0\0"
    "uw2\0\0"
    "v<\0\0\0"
    "v>\0\0\0"
    "w>\0\0\0"
    "y>\0\0\0"
    "z<\0\0\0"
    "z>\0\0\0"
    "zh<\0\0"
    "zh>\0\0";

// Open spells these names out itself, so the lists and Open must change together. EN_MODEL_FILES
// is also the number of models that Open insists on.
const char* const EN_MODEL_FILE[EN_MODEL_FILES] = {
    "5_nr_main.1.lts", "5_surname.2.lts", "5_surname.3.lts", "5_surname.4.lts", "5_main.2.lts",
    "5_main.3.lts",    "5_main.4.lts",    "5_pos.2.lts",     "5_pos.3.lts",     "5_pos.4.lts"};
const char* const EN_LEXICON_FILE[EN_LEXICON_FILES] = {
    "5_surname.1.hash", "5_surname.2.hash", "5_surname.3.hash", "5_surname.4.hash", "5_main.1.1.hash",
    "5_main.1.2.hash",  "5_main.2.hash",    "5_main.3.hash",    "5_main.4.hash",    "5_pos.1.hash",
    "5_pos.2.hash",     "5_pos.3.hash",     "5_pos.4.hash"};

namespace {

// A family: lexicons main 1, main 2, alternates 2 to 4; models for alternates 2 to 4.
struct Family {
    // Only the main family fills slot 0. In the other two it stays null, which Find answers with
    // an empty string, so that the lookup goes on to slot 1.
    ZPH_G2P_HashLexicon* lexicons[5];
    CPTP_lts* models[3];
};

struct EnglishState {
    _ZPH_G2P_Param param = ZPH_G2P_DefaultParam();
    // Closed until Open succeeds, then open, and run after a conversion; Reset takes it back to
    // open.
    unsigned status = ZPH_G2P_STATUS_CLOSED;
    // Codes are ORed in. A value above ZPH_G2P_SUCCESS_LIMIT makes Open return it before it does
    // anything else.
    unsigned error = 0;
    CPTP_lts* defaultModel = nullptr;
    Family families[3] = {};  // surnames, parts of speech, main
};
EnglishState g_en;

const char* const kDigitNames[10] = {"ZERO", "ONE", "TWO",   "THREE", "FOUR",
                                     "FIVE", "SIX", "SEVEN", "EIGHT", "NINE"};

struct Replacement {
    const char* from;
    const char* to;
};
// Compared with the whole line and with case: `sil` empties the line, while `SIL` is an ordinary
// word.
const Replacement kLines[] = {
    {"#PMT", "P M T"}, {"#BAL", "B A L"}, {"#MIN", "M I N"}, {"#DATA", "DATA"}, {"sil", ""}};
const Replacement kAbbreviations[] = {{"MR", "MISTER"}, {"MRS", "MISSES"}, {"MC", "MAC"},   {"DR", "DOCTOR"},
                                      {"JR", "JUNIOR"}, {"SR", "SENIOR"},  {"ST", "STREET"}};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
// Plain ASCII ranges, independent of the locale. The bytes of an accented letter are thus neither
// letter nor digit and end a word: `café ok` in UTF-8 gives CAF and OK.
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The words of a normalisation: at most 15, each within the caller's word buffer.
struct Words {
    char text[ZPH_G2P_MAX_WORDS][ZPH_G2P_WORD_BUFFER];
    int count = 0;
    // Starts a word; false when 15 are there.
    bool start() {
        if (count == ZPH_G2P_MAX_WORDS)
            return false;
        text[count++][0] = '\0';
        return true;
    }
    // Needs a started word. Characters past the buffer are dropped without a sign, so an overlong
    // word is cut and not split.
    void add(char c) {
        char* word = text[count - 1];
        const size_t length = std::strlen(word);
        if (length + 1 < ZPH_G2P_WORD_BUFFER) {
            word[length] = c;
            word[length + 1] = '\0';
        }
    }
    bool whole(const char* word) {
        if (!start())
            return false;
        std::strncpy(text[count - 1], word, ZPH_G2P_WORD_BUFFER - 1);
        // strncpy writes no terminator when the source fills the space it is given.
        text[count - 1][ZPH_G2P_WORD_BUFFER - 1] = '\0';
        return true;
    }
};

// Step 1: the line up to its end or first newline, each digit set apart by blanks, at most EN_LINE
// characters.
void SpreadDigits(const char* text, char* line) {
    int used = 0;
    for (int i = 0; text[i] != '\0' && text[i] != '\n'; ++i) {
        const char c = text[i];
        // Looks at the line written so far, not at the text, so the blank put after one digit is
        // not doubled before the next: `a12` becomes `a 1 2`.
        const bool before = IsDigit(c) && used > 0 && line[used - 1] != ' ';
        const bool after = IsDigit(c) && text[i + 1] != '\0' && text[i + 1] != ' ' && text[i + 1] != '\n';
        // A character goes in together with its blanks or not at all. With 122 characters used, a
        // digit followed by another digit needs two more and ends the line.
        if (used + (before ? 1 : 0) + 1 + (after ? 1 : 0) > EN_LINE)
            break;
        if (before)
            line[used++] = ' ';
        line[used++] = c;
        if (after)
            line[used++] = ' ';
    }
    line[used] = '\0';
}

const char* SymbolWord(const char* line, int i, int length) {
    switch (line[i]) {
        case '&':
            return "AND";
        case '%':
            return "PERCENTAGE";
        case '@':
            return "AT";
        case ',':
            return "COMMA";
        case '.':
            // The digits are sought two places away because SpreadDigits has put blanks around the
            // point: `3.5` arrives as `3 . 5`, with the point at index 2 and the digits at 0 and
            // 4. In `a.b` the same character is a DOT.
            return i >= 2 && i + 2 < length && IsDigit(line[i - 2]) && IsDigit(line[i + 2]) ? "POINT" : "DOT";
        default:
            return nullptr;
    }
}

// Step 3: the words of the line.
void Scan(const char* line, Words* words) {
    const int length = static_cast<int>(std::strlen(line));
    bool inWord = false;
    bool afterSymbol = false;
    for (int i = 0; i < length; ++i) {
        const char c = line[i];
        if (inWord && (IsLetter(c) || IsDigit(c) || c == '\'')) {
            words->add(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
            continue;
        }
        inWord = false;
        // An apostrophe opens a word only right after a symbol that gave a word; elsewhere outside
        // a word it is skipped. So `&'s` gives AND and 'S.
        if (IsLetter(c) || IsDigit(c) || (c == '\'' && afterSymbol)) {
            if (!words->start())
                return;
            words->add(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
            inWord = true;
            afterSymbol = false;
            continue;
        }
        afterSymbol = false;
        if (const char* symbol = SymbolWord(line, i, length)) {
            // A symbol as the last character gives no word: `end.` is END alone, but with a blank
            // after the point it would be END and DOT.
            if (i + 1 == length)
                return;
            if (!words->whole(symbol))
                return;
            afterSymbol = true;
        }
    }
}

// Steps 5 to 8: digit names, abbreviations, spelling, written within EN_WORD_LIST bytes.
int Finish(const Words& scanned, char* out) {
    Words done;
    for (int w = 0; w < scanned.count && done.count < ZPH_G2P_MAX_WORDS; ++w) {
        const char* word = scanned.text[w];
        if (IsDigit(word[0]) && word[1] == '\0')
            word = kDigitNames[word[0] - '0'];
        // Must come before the vowel test, or MR would be spelled M, R instead of becoming MISTER.
        // The input is upper case by now, so `Mr` and `mr` both match.
        for (const Replacement& r : kAbbreviations)
            if (std::strcmp(word, r.from) == 0)
                word = r.to;
        // Y counts as a vowel, so GYM stays whole while NBC is spelled. An apostrophe does not
        // count: 'S becomes the two words ' and S.
        if (std::strpbrk(word, "AEIOUY") != nullptr) {
            done.whole(word);
            continue;
        }
        // Spelling stops when 15 words are there, even within a word: after thirteen words XKZ
        // leaves only X and K.
        for (const char* c = word; *c != '\0' && done.start(); ++c)
            done.add(*c);
    }
    int used = 0;
    int n = 0;
    for (; n < done.count; ++n) {
        const int size = static_cast<int>(std::strlen(done.text[n])) + 1;
        // Words go in whole with their terminators, and the first that does not fit ends the list.
        // PERCENTAGE takes 11 bytes, so ten fill 110 and an eleventh would need 121 of the 120.
        if (used + size > EN_WORD_LIST)
            break;
        std::memcpy(out + used, done.text[n], static_cast<size_t>(size));
        used += size;
    }
    return n;
}

// Serves both Close and a failed Open. Every pointer goes back to null, which Find and the lookup
// read as a part that is not there.
void FreeModels() {
    CPTP_lts_delete(g_en.defaultModel);
    g_en.defaultModel = nullptr;
    for (Family& family : g_en.families) {
        for (ZPH_G2P_HashLexicon*& lexicon : family.lexicons) {
            ZPH_G2P_Hash_Close(lexicon);
            lexicon = nullptr;
        }
        for (CPTP_lts*& model : family.models) {
            CPTP_lts_delete(model);
            model = nullptr;
        }
    }
}

// Copies a pronunciation cut to `limit` characters at its last phone boundary.
void CutAtPhone(char* to, const char* from, size_t limit) {
    size_t length = std::strlen(from);
    if (length > limit) {
        length = limit;
        // Tests the first character cut off, so a phone that ends exactly at the limit is kept:
        // twenty phones of four letters with their blanks are 99 characters, and from[99] is the
        // next blank.
        while (length > 0 && from[length] != ' ')
            --length;
    }
    std::memcpy(to, from, length);
    to[length] = '\0';
}

// A missing lexicon answers like one that does not know the word, so callers need no case of their
// own for it.
const char* Find(ZPH_G2P_HashLexicon* lexicon, const char* word) {
    if (lexicon == nullptr)
        return "";
    return ZPH_G2P_Hash_Run(lexicon, word, static_cast<unsigned>(std::strlen(word)), EN_NRPHSET);
}

}  // namespace

char* ZPH_G2P_EN_Path(char* buffer, const char* root, const char* name) {
    const size_t rootLength = std::strlen(root);
    std::memcpy(buffer, root, rootLength);
    std::memcpy(buffer + rootLength, "/g2p/EN/", 8);
    // The folder part takes 8 bytes and the name with its terminator at most 93, which makes up
    // the 101 bytes that the buffer has beyond the root.
    ZPH_G2P_CopyCut(buffer + rootLength + 8, name, 100 - 8 + 1);
    return buffer;
}

unsigned ZPH_G2P_EN_Open(const _ZPH_G2P_Param* param) {
    if (g_en.error > ZPH_G2P_SUCCESS_LIMIT)
        return g_en.error;
    if (g_en.status != ZPH_G2P_STATUS_CLOSED) {
        g_en.error |= ZPH_G2P_E_STATE;
        return ZPH_G2P_E_STATE;
    }
    // With a null `param` the parameters already in the state are used, at first the defaults.
    if (param != nullptr)
        ZPH_G2P_CopyParam(&g_en.param, param);
    g_en.error = 0;
    const char* root = g_en.param.root;
    // Without a root, or when the allocation fails, `path` stays null; no file is then tried, no
    // model counts as loaded, and the open ends in ZPH_G2P_E_MODEL.
    char* path = root != nullptr ? static_cast<char*>(g_en.param.allocate(std::strlen(root) + 101)) : nullptr;
    int loaded = 0;
    auto model = [&](const char* name) -> CPTP_lts* {
        CPTP_lts* m = path != nullptr
                          ? CPTP_cartlts_load(nullptr, ZPH_G2P_EN_Path(path, root, name), 0, &g_en.param)
                          : nullptr;
        loaded += m != nullptr ? 1 : 0;
        return m;
    };
    // Not counted, unlike the models: a lexicon that cannot be opened leaves its slot null and the
    // converter still opens.
    auto lexicon = [&](const char* name) -> ZPH_G2P_HashLexicon* {
        return path != nullptr ? ZPH_G2P_Hash_Open(ZPH_G2P_EN_Path(path, root, name), &g_en.param) : nullptr;
    };
    Family& surname = g_en.families[0];
    Family& pos = g_en.families[1];
    Family& main = g_en.families[2];
    g_en.defaultModel = model("5_nr_main.1.lts");
    surname.lexicons[1] = lexicon("5_surname.1.hash");
    surname.lexicons[2] = lexicon("5_surname.2.hash");
    surname.lexicons[3] = lexicon("5_surname.3.hash");
    surname.lexicons[4] = lexicon("5_surname.4.hash");
    surname.models[0] = model("5_surname.2.lts");
    surname.models[1] = model("5_surname.3.lts");
    surname.models[2] = model("5_surname.4.lts");
    main.lexicons[0] = lexicon("5_main.1.1.hash");
    main.lexicons[1] = lexicon("5_main.1.2.hash");
    main.lexicons[2] = lexicon("5_main.2.hash");
    main.lexicons[3] = lexicon("5_main.3.hash");
    main.lexicons[4] = lexicon("5_main.4.hash");
    main.models[0] = model("5_main.2.lts");
    main.models[1] = model("5_main.3.lts");
    main.models[2] = model("5_main.4.lts");
    pos.lexicons[1] = lexicon("5_pos.1.hash");
    pos.lexicons[2] = lexicon("5_pos.2.hash");
    pos.lexicons[3] = lexicon("5_pos.3.hash");
    pos.lexicons[4] = lexicon("5_pos.4.hash");
    pos.models[0] = model("5_pos.2.lts");
    pos.models[1] = model("5_pos.3.lts");
    pos.models[2] = model("5_pos.4.lts");
    if (path != nullptr)
        g_en.param.free(path);
    if (loaded != EN_MODEL_FILES) {
        // Nothing stays loaded: the converter cannot be opened again in this process anyway.
        FreeModels();
        g_en.error |= ZPH_G2P_E_MODEL;
        return ZPH_G2P_E_MODEL;
    }
    g_en.status = ZPH_G2P_STATUS_OPEN;
    g_en.error = 0;
    return 0;
}

// Clears the error and the run status but keeps the models loaded. After a failed open it only
// adds ZPH_G2P_E_NOT_OPEN to the error already kept.
unsigned ZPH_G2P_EN_Reset() {
    if (g_en.status < ZPH_G2P_STATUS_OPEN) {
        g_en.error |= ZPH_G2P_E_NOT_OPEN;
        return ZPH_G2P_E_NOT_OPEN;
    }
    g_en.status = ZPH_G2P_STATUS_OPEN;
    g_en.error = 0;
    return 0;
}

unsigned ZPH_G2P_EN_Close() {
    // Leaves the error alone, so closing after a failed open does not make a new open possible.
    if (g_en.status == ZPH_G2P_STATUS_CLOSED)
        return 0;
    FreeModels();
    g_en.error = 0;
    g_en.status = ZPH_G2P_STATUS_CLOSED;
    return 0;
}

int ZPH_G2P_EN_Preprocess(const char* text, char* out) {
    char line[EN_LINE + 1];
    SpreadDigits(text, line);
    for (const Replacement& r : kLines)
        if (std::strcmp(line, r.from) == 0)
            std::strcpy(line, r.to);
    Words scanned;
    Scan(line, &scanned);
    return Finish(scanned, out);
}

int ZPH_G2P_EN_Lookup(ZPH_G2P_HashLexicon* const lexicons[5], CPTP_lts* const models[3], _Word* w) {
    w->count = 0;
    char p[4][EN_CANDIDATE + 1];
    const char* main = Find(lexicons[0], w->word);
    if (*main == '\0')
        main = Find(lexicons[1], w->word);
    // Each candidate is cut to its own 99-character buffer first, so the comparison for duplicates
    // below sees the cut forms.
    CutAtPhone(p[0], main, EN_CANDIDATE);
    // The main lexicons alone decide whether the family knows the word. Alternates and their
    // models are not asked otherwise, and the zero count sends Run on to the next family.
    if (p[0][0] == '\0')
        return 0;
    for (int k = 1; k <= 3; ++k) {
        // Slot k + 1 and model k - 1 belong to the same file number: k = 1 takes lexicons[2] and
        // models[0], both of number 2. The model predicts only where the lexicon has nothing.
        const char* alternate = Find(lexicons[k + 1], w->word);
        if (*alternate == '\0' && models[k - 1] != nullptr)
            alternate = CPTP_runlts(models[k - 1], w->word, 0);
        CutAtPhone(p[k], alternate, EN_CANDIDATE);
    }
    // Empties an alternate that repeats an earlier candidate. For READ the models of numbers 3 and
    // 4 predict the main form again, so two pronunciations are left.
    for (int k = 1; k <= 3; ++k)
        for (int earlier = 0; earlier < k; ++earlier)
            if (p[earlier][0] != '\0' && std::strcmp(p[k], p[earlier]) == 0)
                p[k][0] = '\0';
    // The count is that of the pronunciations written: an empty candidate counts for none, and an
    // alternate that would pass the caller's phone buffer is left out whole.
    int count = 1;
    size_t used = std::strlen(p[0]);
    std::memcpy(w->phones, p[0], used + 1);
    for (int k = 1; k <= 3; ++k) {
        const size_t size = std::strlen(p[k]);
        // Counts the 3 bytes of the separator and keeps one for the terminator. An alternate that
        // does not fit is passed over, and a shorter one after it can still go in.
        if (size == 0 || used + 3 + size > ZPH_G2P_PHONE_BUFFER - 1)
            continue;
        std::memcpy(w->phones + used, " | ", 3);
        std::memcpy(w->phones + used + 3, p[k], size + 1);
        used += 3 + size;
        ++count;
    }
    w->count = count;
    return count;
}

unsigned ZPH_G2P_EN_Run(const char* text, _Word* words, int* count) {
    char list[EN_WORD_LIST];
    const int n = ZPH_G2P_EN_Preprocess(text, list);
    if (ZPH_G2P_TakeWords(list, n, words, count) != 0)
        return ZPH_G2P_E_NO_ROOM;
    for (int i = 0; i < n; ++i) {
        _Word* w = &words[i];
        bool found = false;
        // The order of the families is the priority: a word known as a surname never reaches the
        // parts of speech or the main lexicons.
        for (Family& family : g_en.families)
            if (!found && ZPH_G2P_EN_Lookup(family.lexicons, family.models, w) > 0)
                found = true;
        if (found)
            continue;
        CutAtPhone(w->phones, g_en.defaultModel != nullptr ? CPTP_runlts(g_en.defaultModel, w->word, 0) : "",
                   ZPH_G2P_PHONE_BUFFER - 1);
        // A word for which the model has no phones keeps its record, with empty phones and a count
        // of 0.
        w->count = w->phones[0] != '\0' ? 1 : 0;
    }
    g_en.status = ZPH_G2P_STATUS_RUN;
    g_en.error = 0;
    return 0;
}
