/*
 * Regroups a tagged sentence into phrases, words and syllables, then derives one Cinfo feature
 * record per syllable. GetSentenceInfo fills the record behind Sent and GetInputData reads it
 * back, so they must run in that order with Sent set. The syllable type decides which phones exist
 * and which neighbours they see. GetCartInfo gives Sent a record for one call, while Cinfo keeps
 * its contents afterwards.
 */
#include "hsyn_nlp_prosody_record.h"

#include <cassert>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "hsyn_nlp_info.h"

SENTENCE_REC* Sent = nullptr;
CART_INFO Cinfo[SENT_SYLLABLES];

namespace {

constexpr unsigned char kSilentOnset = 13, kNoCoda = 65, kNoFinal = 1, kNoMedial = 1;

bool TypeIs(const SYLLABLE_REC& s, const char* type) {
    return std::strcmp(s.ph_type, type) == 0;
}

bool Typed(const SYLLABLE_REC& s) {
    return TypeIs(s, "V") || TypeIs(s, "CV") || TypeIs(s, "VC") || TypeIs(s, "CVC");
}

// Picks the type from which of the three codes are real and stores just the sounding phones, still
// without offsets: 11, 3, 5 becomes CVC with three phones, 13, 3, 1 becomes V with the single
// phone 3.
void SetSyllable(SYLLABLE_REC& syll, unsigned char i, unsigned char m, unsigned char f) {
    const auto set = [&syll](const char* type, std::initializer_list<unsigned char> phones) {
        std::strcpy(syll.ph_type, type);
        syll.phone_no = 0;
        for (unsigned char p : phones)
            syll.Phone[syll.phone_no++].num = p;
    };
    // The medial is tested first: without a vowel the syllable gets no type and no phones,
    // whatever its onset and final are.
    if (m == kNoMedial)
        set("", {});
    else if (i == kSilentOnset)
        f == kNoFinal ? set("V", {m}) : set("VC", {m, f});
    else
        f == kNoFinal ? set("CV", {i, m}) : set("CVC", {i, m, f});
}

// The 0, 1, 2 of a position in a run of `length` syllables.
unsigned char Location(int position, int length) {
    const char* const texts[] = {"0", "1", "2"};
    int value = 0;
    // In a run of five the results are 0, 1, 2, 2, 2; a run of two gives 0, 1 and a single
    // syllable 0.
    if (length >= 3)
        value = position < 2 ? position : 2;
    else if (length == 2)
        value = position < 1 ? 0 : 1;
    return static_cast<unsigned char>(NUM_SYLLLOCPHR(texts[value]));
}

// The offsets keep vowels and codas apart from onsets, so one number identifies a phone: 11, 3, 5
// becomes 11, 35, 69. A syllable without a type matches no branch and leaves c unchanged.
void SetPhones(CART_INFO& c, const SYLLABLE_REC& s) {
    if (TypeIs(s, "V")) {
        c.Donset = kSilentOnset, c.Dnucleus = s.Phone[0].num + 32, c.Dcoda = kNoCoda;
    } else if (TypeIs(s, "CV")) {
        c.Donset = s.Phone[0].num, c.Dnucleus = s.Phone[1].num + 32, c.Dcoda = kNoCoda;
    } else if (TypeIs(s, "CVC")) {
        c.Donset = s.Phone[0].num, c.Dnucleus = s.Phone[1].num + 32, c.Dcoda = s.Phone[2].num + 64;
    } else if (TypeIs(s, "VC")) {
        c.Donset = kSilentOnset, c.Dnucleus = s.Phone[0].num + 32, c.Dcoda = s.Phone[1].num + 64;
    }
}

PHONE_INFO Phone(unsigned char left, unsigned char centre, unsigned char right) {
    return {left, centre, right, static_cast<unsigned char>(get_PHONE_TYPE(static_cast<char>(centre)))};
}

// The phones of a syllable with their neighbours inside the word; a neighbour syllable without
// a type leaves its context field as it was.
void SetContexts(CART_INFO& c, const SYLLABLE_REC& s, const SYLLABLE_REC* prev, const CART_INFO* prevInfo,
                 const SYLLABLE_REC* next, const CART_INFO* nextInfo) {
    // A null neighbour counts as known and gives context 0; only a neighbour that exists without a
    // type is unknown.
    const bool leftKnown = !prev || Typed(*prev), rightKnown = !next || Typed(*next);
    unsigned char L = 0, R = 0;
    if (prev && leftKnown)
        L = TypeIs(*prev, "V") || TypeIs(*prev, "CV") ? prevInfo->Dnucleus : prevInfo->Dcoda;
    // A silent onset is passed over: in 각이 the coda's right neighbour is the vowel 61, not the
    // onset 13.
    if (next && rightKnown)
        R = TypeIs(*next, "V") || TypeIs(*next, "VC") ? nextInfo->Dnucleus : nextInfo->Donset;
    PHONE_INFO phones[3];
    int n = 0;
    if (TypeIs(s, "V")) {
        phones[n++] = Phone(L, c.Dnucleus, R);
    } else if (TypeIs(s, "CV")) {
        phones[n++] = Phone(L, c.Donset, c.Dnucleus);
        phones[n++] = Phone(c.Donset, c.Dnucleus, R);
    } else if (TypeIs(s, "VC")) {
        phones[n++] = Phone(L, c.Dnucleus, c.Dcoda);
        phones[n++] = Phone(c.Dnucleus, c.Dcoda, R);
    } else if (TypeIs(s, "CVC")) {
        phones[n++] = Phone(L, c.Donset, c.Dnucleus);
        phones[n++] = Phone(c.Donset, c.Dnucleus, c.Dcoda);
        phones[n++] = Phone(c.Dnucleus, c.Dcoda, R);
    }
    for (int p = 0; p < n; ++p) {
        // Saved first, because the assignment overwrites the whole entry; only the outer side of
        // the first and last phone depends on a neighbour syllable.
        const unsigned char keepLeft = c.Pinfo[p].Dlphone, keepRight = c.Pinfo[p].Drphone;
        c.Pinfo[p] = phones[p];
        if (p == 0 && !leftKnown)
            c.Pinfo[p].Dlphone = keepLeft;
        if (p == n - 1 && !rightKnown)
            c.Pinfo[p].Drphone = keepRight;
    }
}

}  // namespace

int get_left_right_morph(int ip_cnt, int word_cnt, TTS_INFO* newtib, int t_word_cnt) {
    WORD_REC& word = Sent->Ip[ip_cnt].Word[word_cnt];
    const POSTAG& pt = newtib->pSentence->PT[t_word_cnt];
    // strncat appends, so both texts must start empty; it adds up to 19 characters and the NUL. A
    // word with one morpheme gets the same tag on both sides.
    word.Morph_L[0] = word.Morph_R[0] = 0;
    if (pt.CodeNum >= 1) {
        std::strncat(word.Morph_L, pt.Code_A[0], sizeof word.Morph_L - 1);
        std::strncat(word.Morph_R, pt.Code_A[pt.CodeNum - 1], sizeof word.Morph_R - 1);
    }
    return 1;
}

// Counts the phrase ends, then the words per phrase, and last fills the words: BI values 2, 3, 1,
// 4 give two phrases of two words. Words after the last 3 or 4 belong to no phrase and are left
// out.
int GetSentenceInfo(TTS_INFO* newtib) {
    const SENTENCE* s = newtib->pSentence;
    const int n = s->nNumberOfWords < SENTENCE_WORDS ? s->nNumberOfWords : SENTENCE_WORDS;
    int phrases = 0;
    for (int w = 0; w < n; ++w)
        phrases += s->PT[w].BI == 3 || s->PT[w].BI == 4;
    // A sentence has at most 100 words; the phrasing ends a phrase within twelve words.
    assert(phrases <= SENT_PHRASES);
    Sent->ip_no = static_cast<unsigned char>(phrases);
    int p = 0;
    Sent->Ip[0].word_no = 0;
    for (int w = 0; w < n && p < phrases; ++w) {
        assert(Sent->Ip[p].word_no < PHRASE_WORDS);
        if (Sent->Ip[p].word_no < PHRASE_WORDS)
            Sent->Ip[p].word_no++;
        if (s->PT[w].BI == 3 || s->PT[w].BI == 4) {
            if (++p < SENT_PHRASES)
                Sent->Ip[p].word_no = 0;
        }
    }
    int t = 0;
    for (int ip = 0; ip < phrases; ++ip) {
        for (int wi = 0; wi < Sent->Ip[ip].word_no; ++wi, ++t) {
            WORD_REC& word = Sent->Ip[ip].Word[wi];
            const SWORD& tagged = s->Word[t];
            // The two-byte text holds at most 31 bytes: 15 syllables.
            const int syllables = tagged.wLen / 2;
            assert(syllables <= WORD_SYLLABLES);
            word.syll_no =
                static_cast<unsigned char>(syllables < WORD_SYLLABLES ? syllables : WORD_SYLLABLES);
            get_left_right_morph(ip, wi, newtib, t);
            for (int sy = 0; sy < word.syll_no; ++sy) {
                const char* codes = tagged.pcHan3ByteCode + 3 * sy;
                SetSyllable(word.Syll[sy], static_cast<unsigned char>(codes[0]),
                            static_cast<unsigned char>(codes[1]), static_cast<unsigned char>(codes[2]));
            }
        }
    }
    return 1;
}

// k is the sentence index of the word's first syllable, q the position in the phrase, P the
// phrase's length. With words of two and three syllables, the second word starts at k = 2, q = 2,
// P = 5: two syllables before it, two after.
int GetInputData(TTS_INFO*) {
    int k = 0;
    for (int ip = 0; ip < Sent->ip_no; ++ip) {
        const IP_REC& phrase = Sent->Ip[ip];
        int P = 0;
        for (int wi = 0; wi < phrase.word_no; ++wi)
            P += phrase.Word[wi].syll_no;
        int q = 0;
        for (int wi = 0; wi < phrase.word_no; ++wi) {
            const WORD_REC& word = phrase.Word[wi];
            const int W = word.syll_no;
            for (int j = 0; j < W; ++j, ++q) {
                // A sentence's text of at most 190 bytes holds at most 300 syllables.
                assert(k + j < SENT_SYLLABLES);
                if (k + j >= SENT_SYLLABLES)
                    break;
                CART_INFO& c = Cinfo[k + j];
                SetPhones(c, word.Syll[j]);
                c.Dsylltype = static_cast<unsigned char>(NUM_SYLLTYPE(word.Syll[j].ph_type));
                c.Dsylllocphr = Location(q, P);
                c.Dsyllloceoj = Location(j, W);
                c.Cphrlen = static_cast<unsigned char>(P & 0xFF);
                c.Ceojlen = static_cast<unsigned char>(W);
                c.Cnsyllphr = static_cast<unsigned char>(q);
                c.Cbsyllphr = static_cast<unsigned char>(P - q - 1);
                c.Cnsylleoj = static_cast<unsigned char>(j);
                c.Cbsylleoj = static_cast<unsigned char>(W - j - 1);
                // 0 marks only the last syllable of a phrase; ends of words inside it get 2 like
                // the rest.
                c.BoundaryFlag = j == W - 1 && wi == phrase.word_no - 1 ? 0 : 2;
            }
            // A second pass, because the right context is read from the next entry, which
            // SetPhones must have filled already. Null at the word's edges keeps contexts inside
            // the word.
            for (int j = 0; j < W && k + j < SENT_SYLLABLES; ++j)
                SetContexts(Cinfo[k + j], word.Syll[j], j > 0 ? &word.Syll[j - 1] : nullptr,
                            j > 0 ? &Cinfo[k + j - 1] : nullptr, j + 1 < W ? &word.Syll[j + 1] : nullptr,
                            j + 1 < W && k + j + 1 < SENT_SYLLABLES ? &Cinfo[k + j + 1] : nullptr);
            k = k + W < SENT_SYLLABLES ? k + W : SENT_SYLLABLES;
        }
    }
    Sent->NumberOfSyllables = static_cast<short>(k);
    return 1;
}

int GetCartInfo(TTS_INFO* newtib) {
    // Value-initialised, so the whole record starts at zero. The unique_ptr frees it on return,
    // and Sent is cleared before that so it does not dangle.
    std::unique_ptr<SENTENCE_REC> record(new SENTENCE_REC());
    Sent = record.get();
    GetSentenceInfo(newtib);
    GetInputData(newtib);
    Sent = nullptr;
    return 1;
}
