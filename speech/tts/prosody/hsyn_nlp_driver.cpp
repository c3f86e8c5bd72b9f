#include "hsyn_nlp_driver.h"

#include <cassert>
#include <cstring>
#include <memory>

#include "hsyn_nlp_break_text.h"
#include "hsyn_nlp_dict.h"
#include "hsyn_nlp_hangul.h"
#include "hsyn_nlp_input.h"
#include "hsyn_nlp_phone_labels.h"
#include "hsyn_nlp_phrasing.h"
#include "hsyn_nlp_prosody_record.h"
#include "hsyn_nlp_sentence.h"
#include "hsyn_nlp_spacing.h"
#include "hsyn_nlp_textclass.h"
#include "hsyn_preprocess.h"
#include "hsyn_synthesis_engine.h"

int doProcessSpace = 0;
int return_buffer_length = 0;
TTS_INFO* newtib = nullptr;

namespace {

constexpr int kBuffer = 300;  // the normaliser's and the spacing passes' buffers
constexpr int kLetters = 1024;

// The set-up's dictionary, or one loaded now and kept for the engine's life.
bool DictionaryReady() {
    return ttsdict != nullptr || loadTTS() == 1;
}

// The longest prefix of at most `limit` bytes that ends on a whole CP949 character.
size_t CharacterCut(const char* text, size_t limit) {
    size_t at = 0;
    while (text[at] != 0) {
        const size_t step = (static_cast<unsigned char>(text[at]) & 0x80) && text[at + 1] != 0 ? 2 : 1;
        if (at + step > limit)
            break;
        at += step;
    }
    return at;
}

// `text` copied into a buffer of kBuffer bytes, cut on a character.
void CopyIn(const char* text, char* buffer) {
    const size_t n = CharacterCut(text, kBuffer - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
}

void DropTrailingBlank(char* text) {
    const size_t n = std::strlen(text);
    if (n > 0 && text[n - 1] == ' ')
        text[n - 1] = 0;
}

void StartText(TTS_INFO* info, char* text) {
    info->nTextBufferLength = static_cast<int32_t>(std::strlen(text));
    info->nTextBuffPos = 0;
    info->pcTextBuffer = text;
    info->bIsCompleted = 0;
}

// The e-book entry's record, made on first use and kept.
TTS_INFO* KeptRecord() {
    if (newtib == nullptr) {
        newtib = new TTS_INFO();
        newtib->pSentence = new SENTENCE();
    }
    return newtib;
}

void FreeKeptRecord() {
    if (newtib != nullptr)
        delete newtib->pSentence;
    delete newtib;
    newtib = nullptr;
}

void Tag(TTS_INFO* info) {
    *info->pSentence = SENTENCE();
    GetPosTagging(info->pcHanTextBuffer, info->pSentence);
}

// Phrasing, the prosodic record and the phone labels of the tagged sentence.
void Label(TTS_INFO* info, bool classify) {
    if (classify)
        Text_Classification(info->pSentence);
    GetIPInfo(info);
    GetCartInfo(info);
    PassToSynthesis(info);
}

// The labelled sentence into the sentence arrays from symbol `at` on, as much as they hold.
void PutPhones(int at) {
    const uint8_t* from[] = {g_alphabetID, g_st_Bnd,   g_xpit,      g_xLdur,
                             g_xRdur,      g_xpit_dev, g_xLdur_dev, g_xRdur_dev};
    uint8_t* to[] = {tts_alphabetID, tts_st_Bnd, tts_xpit,    tts_xLdur,
                     tts_xRdur,      tts_xp_dev, tts_xLd_dev, tts_xRd_dev};
    const int n = at + g_nphones > TTS_MAX_PHONES ? TTS_MAX_PHONES - at : g_nphones;
    for (size_t k = 0; k < sizeof to / sizeof to[0]; ++k)
        std::memcpy(to[k] + at, from[k], static_cast<size_t>(n));
    tts_nphones = at + n;
}

// The text kept by the long-word split (Johab) back in CP949 through the letter strings, whole
// within the buffer.
void KeptText(const char* johab, char* out) {
    char letters[kLetters] = {}, again[kLetters] = {}, ks_text[kLetters] = {};
    out[0] = 0;
    if (!jh2kimmo(johab, letters) || !kimmo2jh(letters, again) || !ks(again, ks_text, 0))
        return;
    CopyIn(ks_text, out);
    DropTrailingBlank(out);
}

// The conversion step on the record's text as if it ended at byte `end`.
int ConvertUpTo(TTS_INFO* info, size_t end) {
    char* text = info->pcTextBuffer;
    const char kept = text[end];
    text[end] = 0;
    const int r = SentenceToKorean_New(info);
    text[end] = kept;
    return r;
}

// An end for a shorter piece of the `used` bytes from `start`: the last blank before two
// thirds of them, else a character boundary there.
size_t ShorterEnd(const char* text, size_t start, size_t used) {
    const size_t target = start + (used * 2) / 3;
    for (size_t i = target; i > start; --i)
        if (text[i] == ' ')
            return i;
    const size_t cut = start + CharacterCut(text + start, target - start);
    return cut > start ? cut : start + CharacterCut(text + start, 2);
}

enum class Next { kNothing, kLabelled, kRespaced };

// Converts, tags, classifies and labels the next sentence of the record's text. With `cutPass`
// the long-word split runs between tagging and labelling (a first pass that found the spacing
// right turns it to 2); when it re-spaces the sentence, `kept` receives the text to analyse
// again and nothing is labelled. A sentence whose symbol string would be cut (a long reading
// fills the converted sentence) is converted again from a shorter piece, so that every
// converted syllable is spoken and the rest goes to the next sentence.
Next LabelNextSentence(TTS_INFO* info, int* cutPass, char* kept) {
    const size_t start = static_cast<size_t>(info->nTextBuffPos);
    const size_t whole = std::strlen(info->pcTextBuffer);
    size_t end = whole;
    bool shorten = true;
    for (;;) {
        const int r = ConvertUpTo(info, end);
        if (r == 0 || info->bIsCompleted) {
            if (end == whole)
                return Next::kNothing;
            // The shorter piece held nothing to read: the sentence is taken as it comes.
            info->bIsCompleted = 0;
            info->nTextBuffPos = static_cast<int32_t>(start);
            end = whole;
            shorten = false;
            continue;
        }
        if (r < 0 && cutPass != nullptr)
            *cutPass = 2;
        // The first pass spaces and reads the whole text; the rest of it goes on without.
        if (doProcessSpace == 0)
            doProcessSpace = 2;
        Tag(info);
        if (cutPass != nullptr && BreakTextProcess(*cutPass, info) == 0) {
            KeptText(info->pcCutTextBuffer, kept);
            return Next::kRespaced;
        }
        Label(info, true);
        const size_t used = static_cast<size_t>(info->nTextBuffPos) - start;
        if (!g_phones_cut || !shorten || used <= 2)
            return Next::kLabelled;
        end = ShorterEnd(info->pcTextBuffer, start, used);
        info->nTextBuffPos = static_cast<int32_t>(start);
    }
}

// Every sentence of `text` (a buffer of kBuffer bytes) appended to the sentence arrays, the
// first in pass `pass`, a re-spaced one analysed again in pass 1.
void AppendSentences(char* text, int pass) {
    std::unique_ptr<TTS_INFO> info(new TTS_INFO());
    std::unique_ptr<SENTENCE> sentence(new SENTENCE());
    info->pSentence = sentence.get();
    StartText(info.get(), text);
    doProcessSpace = pass;
    int cutPass = pass;
    while (tts_nphones < TTS_MAX_PHONES) {
        char kept[kBuffer];
        const Next next = LabelNextSentence(info.get(), &cutPass, kept);
        if (next == Next::kNothing)
            break;
        if (next == Next::kRespaced) {
            AppendSentences(kept, 1);
            doProcessSpace = 2;
            continue;
        }
        PutPhones(tts_nphones > 0 ? tts_nphones - 1 : 0);
    }
}

}  // namespace

int SentenceToKorean_New(TTS_INFO* info) {
    if (info->pcTextBuffer == nullptr)
        return 0;
    info->pcHanTextBuffer[0] = 0;
    bool spaced = false;
    if (doProcessSpace == 0) {
        // The first pass starts its text: the passes work on the whole 300-byte buffer.
        assert(info->nTextBuffPos == 0);
        if (Check_PreFlag(info->pcTextBuffer) == 1) {
            unsigned char* at = reinterpret_cast<unsigned char*>(info->pcTextBuffer + info->nTextBuffPos);
            Process_WC_SPACE(at, info);
            Process_SPACE(at, info);
            Process_One_SPACE(at, info);
            Process_GA_I_GE_SPACE(at);
            spaced = true;
        }
        char read[kBuffer] = {};
        read_English(info->pcTextBuffer, read);
        CopyIn(read, info->pcTextBuffer);
    }
    const int n = PreprocessText(info->pcTextBuffer + info->nTextBuffPos, info->pcHanTextBuffer, info);
    if (n == 0) {
        info->bIsCompleted = 1;
        info->ret_code = 0;
        return 0;
    }
    info->nTextBuffPos += n;
    return doProcessSpace == 0 && !spaced ? -1 : info->nTextBuffPos;
}

int LanguageProcessing(unsigned char* text) {
    return_buffer_length = 0;
    num_inserted_space = 0;
    doProcessSpace = 0;
    const int length = static_cast<int>(std::strlen(reinterpret_cast<char*>(text)));
    if (!DictionaryReady())
        return 0;
    char in[kBuffer], normalised[kBuffer] = {};
    CopyIn(reinterpret_cast<char*>(text), in);
    if (Preprocess(in, normalised) == 0)
        return 0;
    DropTrailingBlank(normalised);
    AppendSentences(normalised, 0);
    return length;
}

int LanguageProcessing_Pre(unsigned char* text) {
    if (!DictionaryReady())
        return 0;
    TTS_INFO* info = KeptRecord();
    StartText(info, reinterpret_cast<char*>(text));
    doProcessSpace = 2;
    const int r = SentenceToKorean_New(info);
    if (r < 0 || info->bIsCompleted) {
        info->pcTextBuffer = nullptr;  // the caller's text is not kept
        return info->ret_code;
    }
    Tag(info);
    Label(info, false);
    PutPhones(0);
    const int reached = info->nTextBuffPos;
    FreeKeptRecord();
    return reached;
}

int LanguageProcessing_eBook(unsigned char* text) {
    static char normalised[kBuffer];
    TTS_INFO* info = KeptRecord();
    if (text != nullptr) {
        char in[kBuffer];
        CopyIn(reinterpret_cast<char*>(text), in);
        info->pcTextBuffer = nullptr;
        normalised[0] = 0;
        if (Preprocess(in, normalised) == 0)
            return 0;
        StartText(info, normalised);
    } else if (info->pcTextBuffer != normalised || info->bIsCompleted) {
        return 0;
    }
    doProcessSpace = 2;
    if (LabelNextSentence(info, nullptr, nullptr) != Next::kLabelled)
        return 0;
    PutPhones(0);
    return info->nTextBuffPos;
}
