/*
 * Turns the tagged sentence and its prosodic record into a string of phone letters with
 * boundaries, then predicts a pitch and two durations for the symbols between the outer pauses.
 * PassToSynthesis runs the steps in order: letters per syllable, changes across phones, pauses,
 * syllable labels, trees. Cinfo must already hold the same sentence, because its entries are
 * matched to the words by counting syllables. The results stay in global arrays that the next call
 * clears, so a caller has to copy them first.
 */
#include "hsyn_nlp_phone_labels.h"

#include <cassert>
#include <cstring>
#include <initializer_list>

#include "hsyn_nlp_info.h"
#include "hsyn_nlp_prosody_record.h"
#include "hsyn_pit_dur_cart.h"
#include "hsyn_synthesis_db.h"

int g_nphones = 0;
// Set when the symbols exceeded PHONE_SYMBOLS_WHOLE; the driver reads it to convert the sentence
// again from a shorter piece.
bool g_phones_cut = false;
uint8_t g_alphabetID[PHONE_ARRAY_BYTES];
uint8_t g_st_Bnd[PHONE_ARRAY_BYTES];
uint8_t g_xpit[PHONE_ARRAY_BYTES];
uint8_t g_xpit_dev[PHONE_ARRAY_BYTES];
uint8_t g_xLdur[PHONE_ARRAY_BYTES];
uint8_t g_xLdur_dev[PHONE_ARRAY_BYTES];
uint8_t g_xRdur[PHONE_ARRAY_BYTES];
uint8_t g_xRdur_dev[PHONE_ARRAY_BYTES];

namespace {

constexpr unsigned char kPause = '#';
constexpr int kPauseBoundary = 3;

// `bnd` is 0 inside a word and the word's BI on its last phone.
struct Label {
    unsigned char phone, bnd;
};

// The working labels of one sentence; a release build stops filling at the capacity.
struct Labels {
    Label entry[LABEL_CAPACITY];
    int n = 0;
    void Add(unsigned char phone, unsigned char bnd) {
        assert(n < LABEL_CAPACITY);
        if (n < LABEL_CAPACITY)
            entry[n++] = {phone, bnd};
    }
};

// TreeLabels relies on two values: 2 closes a syllable, and 1 closes it unless a 2 follows.
int PhoneClass(unsigned char letter) {
    return PhoneDigit(qv_CH, letter, 0);
}

int PhoneIndex(unsigned char letter) {
    return letter < 128 ? ptbl[letter] : TTS_NO_PHONE;
}

// Step 1: the letters of one syllable; `last` on the word's last syllable.
void AppendSyllable(Labels& labels, const CART_INFO& c, const POSTAG& word, bool last) {
    // Phones per syllable type: 0 is a vowel alone, 1 onset and vowel, 2 vowel and coda, 3 all
    // three. A type above 3 is treated as 0, which keeps the index inside the table.
    const int phones[] = {1, 2, 2, 3};
    const int type = c.Dsylltype < 4 ? c.Dsylltype : 0;
    const bool hasOnset = type == 1 || type == 3;
    const bool jcm = word.CodeNum > 0 && std::strcmp(word.Code_A[word.CodeNum - 1], "JCM") == 0;
    for (int p = 0; p < phones[type]; ++p) {
        unsigned char letter = static_cast<unsigned char>(qv_phone(c.Pinfo[p].Dcphone));
        const unsigned char bnd = last && p == phones[type] - 1 ? static_cast<unsigned char>(word.BI) : 0;
        // Both changes need a preceding phone in the same word. 'H' is only a mark for an ㅎ that
        // follows directly; Adjust replaces it with a real letter once the whole sentence is
        // known.
        if (p == 0 && hasOnset && labels.n > 0) {
            const Label& prev = labels.entry[labels.n - 1];
            if (letter == 'r' && prev.phone == 'L' && prev.bnd == 0)
                letter = 'l';
            else if (letter == 'h' && prev.bnd == 0)
                letter = 'H';
        }
        const bool vowel = (type == 0 && p == 0) || (type == 1 && p == 1);
        // Only an open last syllable of a word ending in a JCM morpheme is changed. Since the
        // letter is no longer 'I', Adjust leaves it alone.
        if (vowel && last && jcm && (letter == 'I' || letter == 'i'))
            letter = 'e';
        labels.Add(letter, bnd);
    }
}

// Step 2, for the vowel ㅢ ('I') after a boundary below 2.
unsigned char ReadUi(const Labels& labels, int j) {
    // Needs j >= 1. Past the first test the vowel ends a word with boundary 1 or 2, and the usual
    // answer is 'e'. It stays 'i' when the word is just 'E' plus this vowel, or just 'j', 'u' and
    // this vowel.
    const Label* e = labels.entry;
    const int own = e[j].bnd;
    if (own == 0 || j == labels.n - 3 || own >= 3)
        return 'i';
    if (e[j - 1].phone == 'E')
        return j == 1 || e[j - 2].bnd != 0 ? 'i' : 'e';
    if (j < 2)
        return 'e';
    return e[j - 2].phone == 'j' && e[j - 1].phone == 'u' && (j == 2 || e[j - 3].bnd != 0) ? 'i' : 'e';
}

// Step 2: the adjustments across phones (ㅢ, ㅎ after a coda, ㄹ after a coda).
void Adjust(Labels& labels) {
    // Works left to right in place, so a later phone sees letters already changed. Letters are
    // replaced but never added or removed, which keeps boundaries and syllable counts in step with
    // Cinfo. An 'I' that is first or follows a boundary of 2 or more stays 'I'.
    for (int j = 1; j < labels.n; ++j) {
        Label& cur = labels.entry[j];
        Label& prev = labels.entry[j - 1];
        const int pb = prev.bnd;
        if (cur.phone == 'I' && pb < 2) {
            cur.phone = ReadUi(labels, j);
        } else if (cur.phone == 'H') {
            if (pb != 0)
                cur.phone = 'h';
            else if (prev.phone == 'N')
                prev.phone = 'n', cur.phone = 'C';
            else if (prev.phone == 'M')
                prev.phone = 'm', cur.phone = 'F';
            else if (prev.phone == 'L')
                prev.phone = 'r', cur.phone = 'R';
            else if (prev.phone == 'Q')
                cur.phone = 'X';
            else
                cur.phone = 'h';
        } else if (cur.phone == 'r' && pb == 0) {
            // Coda and onset may change together: 'T' 'r' becomes 'N' 'n', and 'N' 'r' becomes 'L'
            // 'l'.
            if (prev.phone == 'T')
                prev.phone = 'N', cur.phone = 'n';
            else if (prev.phone == 'P')
                prev.phone = 'M', cur.phone = 'n';
            else if (prev.phone == 'M' || prev.phone == 'Q')
                cur.phone = 'n';
            else if (prev.phone == 'N')
                prev.phone = 'L', cur.phone = 'l';
        }
    }
}

// Step 3: the symbol string with two pauses at its start and after every phrase end; only its
// length beyond 198 matters past the cut, so it stops there.
int Symbols(const Labels& labels, Label* symbols) {
    int n = 0;
    const auto add = [&](unsigned char phone, unsigned char bnd) {
        // One symbol more than PHONE_SYMBOLS_WHOLE is stored, which tells a string that just fits
        // from one that is too long. Five phones ending in boundary 3 give 2 + 5 + 2 = 9 symbols.
        if (n <= PHONE_SYMBOLS_WHOLE)
            symbols[n++] = {phone, bnd};
    };
    add(kPause, kPauseBoundary);
    add(kPause, kPauseBoundary);
    for (int j = 0; j < labels.n; ++j) {
        add(labels.entry[j].phone, labels.entry[j].bnd);
        if (labels.entry[j].bnd >= 3) {
            add(kPause, kPauseBoundary);
            add(kPause, kPauseBoundary);
        }
    }
    g_phones_cut = n > PHONE_SYMBOLS_WHOLE;
    return g_phones_cut ? PHONE_SYMBOLS_CUT : n;
}

TreeInputsObserver g_treeInputsObserver = nullptr;

// A boundary of 4 still gets its pauses in Symbols, but the trees see 1, so its digit does not end
// a phrase.
unsigned char TreeBoundary(unsigned char bnd) {
    return bnd == 4 ? 1 : bnd;
}

// Step 4: a digit on the last phone of each syllable, 'N' elsewhere.
void TreeLabels(int n, char* label) {
    for (int i = 0; i < n; ++i) {
        const int cls = PhoneClass(g_alphabetID[i]);
        const char digit = static_cast<char>('0' + TreeBoundary(g_st_Bnd[i]));
        if (cls == 1)
            label[i] = i + 1 < n && PhoneClass(g_alphabetID[i + 1]) == 2 ? 'N' : digit;
        else
            label[i] = cls == 2 ? digit : 'N';
    }
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool EndsPhrase(char c) {
    return c == '3' || c == '4';
}

// Step 5: syllables per phrase; the phrase of each symbol comes out of the same walk in step 6.
void PhraseSyllables(int n, const char* label, short* nsp) {
    // `nsp` must arrive zeroed. Digits 0, 1, 3, 0, 3 give phrases of 3 and 2 syllables.
    int phrase = 0;
    for (int i = 1; i <= n - 3; ++i) {
        if (!IsDigit(label[i]))
            continue;
        assert(phrase < LABEL_CAPACITY);
        if (phrase < LABEL_CAPACITY)
            nsp[phrase]++;
        if (EndsPhrase(label[i]))
            ++phrase;
    }
}

// For phrases of 1, 2, 3 and 5 syllables the classes run 5; 1, 5; 1, 6, 5; and 1, 2, 3, 4, 5. The
// last syllable is tested first, so it wins in short phrases.
unsigned char PositionClass(int pos, int P) {
    if (pos == P - 1)
        return 5;
    if (pos == P - 2)
        return pos == 1 ? 6 : (pos == 0 ? 1 : 4);
    return pos == 0 ? 1 : (pos == 1 ? 2 : 3);
}

// Writes 12 bytes whose order is part of the trees' input layout.
void SyllableFields(const CART_INFO& c, unsigned char* out) {
    const unsigned char fields[] = {c.Donset,      c.Dnucleus,    c.Dcoda,     c.Dsylltype,
                                    c.Dsylllocphr, c.Dsyllloceoj, c.Cphrlen,   c.Ceojlen,
                                    c.Cnsylleoj,   c.Cbsylleoj,   c.Cnsyllphr, c.Cbsyllphr};
    std::memcpy(out, fields, sizeof fields);
}

// Step 6: the 20-byte inputs and the three trees for symbols 2 to n - 3.
void Targets(int n, const char* label, int syllables) {
    short nsp[LABEL_CAPACITY] = {};
    PhraseSyllables(n, label, nsp);
    int k = 0, pos = 0, phrase = 0;
    unsigned char lookAhead = static_cast<unsigned char>(PhoneIndex(g_alphabetID[2]));
    bool phraseEnded = false;
    for (int i = 2; i <= n - 3; ++i) {
        if (phraseEnded) {
            // Here i is the first pause after a phrase, so i + 2 is the next phrase's first phone.
            // The value then holds for that whole phrase.
            if (i + 2 < n - 1)
                lookAhead = static_cast<unsigned char>(PhoneIndex(g_alphabetID[i + 2]));
            phraseEnded = false;
        }
        // Every syllable's last phone carries a digit, so k stays below the syllable count.
        assert(k < syllables);
        const CART_INFO& c = Cinfo[k < syllables ? k : syllables - 1];
        unsigned char D[20];
        D[0] = TreeBoundary(g_st_Bnd[i - 1]);
        D[1] = TreeBoundary(g_st_Bnd[i]);
        D[2] = static_cast<unsigned char>(PhoneIndex(g_alphabetID[i - 1]));
        D[3] = static_cast<unsigned char>(PhoneIndex(g_alphabetID[i]));
        D[4] = static_cast<unsigned char>(PhoneIndex(g_alphabetID[i + 1]));
        D[5] = lookAhead;
        // A phrase count of 0 matches neither end test, so the class comes from the position
        // alone.
        D[6] = PositionClass(pos, phrase < LABEL_CAPACITY ? nsp[phrase] : 0);
        SyllableFields(c, D + 7);
        D[19] = static_cast<unsigned char>(c.BoundaryFlag & 0xFF);
        unsigned char value = 0, dev = 0;
        PitCART(D, &value, &dev);
        // Multiplying before dividing keeps the fraction until the end; the product is an int, so
        // it does not wrap at a byte.
        g_xpit[i] = static_cast<uint8_t>(value * PITCH_SCALE_NUM / PITCH_SCALE_DEN);
        g_xpit_dev[i] = static_cast<uint8_t>(dev * PITCH_SCALE_NUM / PITCH_SCALE_DEN);
        unsigned char pitchInputs[20];
        std::memcpy(pitchInputs, D, sizeof D);
        // The duration trees take neither the look-ahead phone nor the position class, so the
        // syllable fields move down two bytes. This overwrites the pitch layout, hence the copy
        // above; bytes 18 and 19 keep their pitch values.
        SyllableFields(c, D + 5);
        D[17] = static_cast<unsigned char>(c.BoundaryFlag & 0xFF);
        if (g_treeInputsObserver != nullptr)
            g_treeInputsObserver(i, pitchInputs, D);
        LDurCART(D, &g_xLdur[i], &g_xLdur_dev[i]);
        RDurCART(D, &g_xRdur[i], &g_xRdur_dev[i]);
        // Counters move after the symbol is done, so a syllable's last phone still uses its own
        // entry.
        if (IsDigit(label[i])) {
            ++k;
            if (EndsPhrase(label[i]))
                pos = 0, ++phrase, phraseEnded = true;
            else
                ++pos;
        }
    }
}

// Targets skips the first two and last two symbols, so their pitch and durations remain 0 from
// here.
void ClearOutputs() {
    for (uint8_t* a :
         {g_alphabetID, g_st_Bnd, g_xpit, g_xpit_dev, g_xLdur, g_xLdur_dev, g_xRdur, g_xRdur_dev})
        std::memset(a, 0, PHONE_ARRAY_BYTES);
}

}  // namespace

void SetTreeInputsObserver(TreeInputsObserver observer) {
    g_treeInputsObserver = observer;
}

// Gives '-' for an unassigned code, such as 13. Each string must match its code range in length.
// Codas get capitals of their own, so Adjust can tell coda 'N' from onset 'n'.
char qv_phone(unsigned char code) {
    static const char onsets[] = "gGndDrmbBsS-jJcktph";          // codes 2 to 20
    static const char vowels[] = "aeAEv--eVEowy--yOuWyY--UfIi";  // codes 35 to 61
    if (code >= 2 && code <= 20)
        return onsets[code - 2];
    if (code >= 35 && code <= 61)
        return vowels[code - 35];
    switch (code) {
        case 66:
            return 'K';
        case 69:
            return 'N';
        case 72:
            return 'T';
        case 73:
            return 'L';
        case 81:
            return 'M';
        case 83:
            return 'P';
        case 87:
            return 'Q';
        default:
            return '-';
    }
}

void PassToSynthesis(TTS_INFO* newtib) {
    const SENTENCE* s = newtib->pSentence;
    ClearOutputs();
    // The prosodic record fills at most 300 syllables; the words are walked only that far.
    assert(s->nNumberOfSyllables >= 0 && s->nNumberOfSyllables <= SENT_SYLLABLES);
    const int syllables = s->nNumberOfSyllables < SENT_SYLLABLES ? s->nNumberOfSyllables : SENT_SYLLABLES;
    const int words = s->nNumberOfWords < SENTENCE_WORDS ? s->nNumberOfWords : SENTENCE_WORDS;
    Labels labels;
    int w = 0, inWord = 0;
    for (int k = 0; k < syllables; ++k) {
        // A word has wLen / 2 syllables: lengths 6 and 4 take syllables 0 to 2 and 3 to 4. The
        // loop also steps over words with none.
        while (w < words && inWord >= s->Word[w].wLen / 2)
            ++w, inWord = 0;
        if (w >= words)
            break;
        ++inWord;
        AppendSyllable(labels, Cinfo[k], s->PT[w], inWord == s->Word[w].wLen / 2);
    }
    // Reset before the early return, or an empty sentence would keep the previous one's flag.
    g_phones_cut = false;
    if (labels.n == 0) {
        g_nphones = 1;
        g_alphabetID[0] = kPause;
        g_st_Bnd[0] = kPauseBoundary;
        return;
    }
    Adjust(labels);
    Label symbols[PHONE_SYMBOLS_WHOLE + 1];
    const int n = Symbols(labels, symbols);
    for (int i = 0; i < n; ++i) {
        g_alphabetID[i] = symbols[i].phone;
        g_st_Bnd[i] = symbols[i].bnd;
    }
    g_alphabetID[n] = 0;
    g_nphones = n;
    char label[PHONE_ARRAY_BYTES];
    // Both steps read the global phone and boundary arrays, so these must be filled first.
    TreeLabels(n, label);
    Targets(n, label, syllables);
}
