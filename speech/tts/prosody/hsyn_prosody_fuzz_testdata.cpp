/*
 * Drives the text analysis with arbitrary bytes and aborts as soon as a result breaks one of its
 * limits. PhraseAndCheck runs the steps one by one and checks between them, while LabelAndCheck
 * goes through the e-book entry and checks the global sentence and phone arrays after each
 * sentence. Both take their input from Piece, which loads the data on first use and bounds the
 * text. The steps share global state such as ttspath, Sent and newtib, so the order of the calls
 * matters and two runs must not overlap.
 */
#include "hsyn_prosody_fuzz_testdata.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "hsyn_nlp_break_text.h"
#include "hsyn_nlp_dict.h"
#include "hsyn_nlp_driver.h"
#include "hsyn_nlp_hangul.h"
#include "hsyn_nlp_info.h"
#include "hsyn_nlp_input.h"
#include "hsyn_nlp_phone_labels.h"
#include "hsyn_nlp_phrasing.h"
#include "hsyn_nlp_prosody_record.h"
#include "hsyn_nlp_sentence.h"
#include "hsyn_nlp_textclass.h"
#include "hsyn_preprocess.h"
#include "hsyn_synthesis_engine.h"

namespace {

// Aborts instead of using assert, so the checks also hold in builds with NDEBUG and a fuzzer or
// test sees a crash.
void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "phrasing check failed: %s\n", what);
        std::abort();
    }
}

void Load() {
    // The data stays loaded for the whole process, so repeated inputs do not pay for it again.
    static bool loaded = false;
    if (!loaded) {
        std::snprintf(ttspath, sizeof ttspath, "%s/", TEXTCLASS_DIR);
        Require(LoadTextClassDB() == 0, "the built class file loads");
        // ttspath is one global, so it is pointed at the second folder only after the class file
        // has been loaded from the first.
        std::snprintf(ttspath, sizeof ttspath, "%s/", DICT_DIR);
        Require(loadTTS() == 1, "the built dictionary loads");
        loaded = true;
    }
}

void CheckPhrased(const SENTENCE& s) {
    Require(s.nNumberOfWords >= 0 && s.nNumberOfWords <= SENTENCE_WORDS, "100 words in the record");
    for (int w = 0; w < s.nNumberOfWords; ++w) {
        Require(s.PT[w].CodeNum >= 0 && s.PT[w].CodeNum <= WORD_MORPHEMES, "11 morphemes a word");
        Require(s.PT[w].BI >= 0 && s.PT[w].BI <= 4, "break indices 0 to 4");
        // Strictly less, which leaves room for the terminating NUL.
        Require(std::strlen(s.PT[w].WORD) < WORD_BYTES, "words in 32 bytes");
    }
    // An empty sentence has no last word; without this test the index would be -1.
    if (s.nNumberOfWords > 0)
        Require(s.PT[s.nNumberOfWords - 1].BI >= 3, "the sentence ends a phrase");
}

void CheckRecord(const SENTENCE_REC& r) {
    Require(r.ip_no <= SENT_PHRASES, "100 phrases");
    for (int ip = 0; ip < r.ip_no; ++ip) {
        // The count is checked before the loop below uses it as an index limit.
        Require(r.Ip[ip].word_no <= PHRASE_WORDS, "12 words a phrase");
        for (int w = 0; w < r.Ip[ip].word_no; ++w)
            Require(r.Ip[ip].Word[w].syll_no <= WORD_SYLLABLES, "15 syllables a word");
    }
    Require(r.NumberOfSyllables >= 0 && r.NumberOfSyllables <= SENT_SYLLABLES, "300 syllables");
}

// The Johab text of the cutting step back in CP949, as the second pass reads it.
std::string Cp949Of(const char* johab) {
    std::string ks(std::strlen(johab) + 1, '\0');
    // The :: is needed because the local string hides the function of the same name. A failed
    // conversion gives an empty string, which PhraseText skips; c_str() drops the unused tail of
    // the buffer.
    return ::ks(johab, &ks[0], 0) ? std::string(ks.c_str()) : std::string();
}

void PhraseOne(TTS_INFO* info, SENTENCE* s, const char* converted) {
    *s = SENTENCE();
    // Tags again into a cleared sentence, as PhraseText has already used the same one for the
    // re-spacing decision.
    GetPosTagging(converted, s);
    CheckPhrased(*s);
    GetIPInfo(s);
    CheckPhrased(*s);
    Text_Classification(s);
    Require(mTextProb >= 0 && mTextProb <= 100, "a probability in percent");
    std::unique_ptr<SENTENCE_REC> record(new SENTENCE_REC());
    // The record steps are handed no record, so the global must point to it before they run. It is
    // cleared at the end because the record is freed on return.
    Sent = record.get();
    GetSentenceInfo(info);
    GetInputData(info);
    CheckRecord(*record);
    Sent = nullptr;
}

// Converts and phrases every sentence of `text` (pass 0), a re-spaced one once more (pass 1).
void PhraseText(std::string text, int pass) {
    std::unique_ptr<TTS_INFO> info(new TTS_INFO());
    std::unique_ptr<SENTENCE> s(new SENTENCE());
    // The buffer points into the by-value copy of the text, which lives until this call returns.
    info->pcTextBuffer = &text[0];
    info->pSentence = s.get();
    // Bounds the loop at 200 sentences even if the converter keeps reporting progress.
    for (int guard = 0; guard < 200; ++guard) {
        const int consumed =
            PreprocessText(text.c_str() + info->nTextBuffPos, info->pcHanTextBuffer, info.get());
        if (consumed <= 0)
            break;
        info->nTextBuffPos += consumed;
        *s = SENTENCE();
        GetPosTagging(info->pcHanTextBuffer, s.get());
        // A result of 0 means the sentence was re-spaced. The new text is phrased by a nested call
        // with its own info and sentence, and this loop then goes on behind the bytes already
        // consumed.
        if (BreakTextProcess(pass, info.get()) == 0) {
            Require(std::strlen(info->pcCutTextBuffer) < 300, "a re-spaced text within 300 bytes");
            const std::string again = Cp949Of(info->pcCutTextBuffer);
            if (!again.empty())
                PhraseText(again, 1);
            continue;
        }
        PhraseOne(info.get(), s.get(), info->pcHanTextBuffer);
    }
}

void CheckSentence() {
    const SENTENCE& s = *newtib->pSentence;
    CheckPhrased(s);
    Require(s.nNumberOfWords >= 1, "a sentence of words");
    Require(s.nNumberOfSyllables >= 0 && s.nNumberOfSyllables <= SENT_SYLLABLES, "300 syllables");
    int phrases = 0, inPhrase = 0;
    for (int w = 0; w < s.nNumberOfWords; ++w) {
        // Counts words up to a break of 3 or more, which closes the phrase: breaks 1, 3, 2, 4 make
        // two phrases of two words.
        Require(++inPhrase <= PHRASE_WORDS, "12 words a phrase");
        if (s.PT[w].BI >= 3)
            ++phrases, inPhrase = 0;
    }
    Require(phrases >= 1 && phrases <= SENT_PHRASES, "1 to 100 phrases");
    Require(g_nphones >= 1 && g_nphones <= PHONE_SYMBOLS_WHOLE, "the labels within 198 symbols");
    Require(tts_nphones == g_nphones && tts_nphones <= TTS_MAX_PHONES,
            "the sentence arrays within 200 phones");
    // Safe to index because g_nphones was checked above. The equal string length shows that no 0
    // lies before the terminator.
    Require(g_alphabetID[g_nphones] == 0 &&
                std::strlen(reinterpret_cast<char*>(g_alphabetID)) == static_cast<size_t>(g_nphones),
            "a terminated phone string without holes");
    Require(tts_alphabetID[0] == '#', "the phone string starts with a pause");
    Require(mTextProb >= 0 && mTextProb <= 100, "a probability in percent");
}

// The data loaded, the input's first 150 bytes up to a NUL.
std::string Piece(const uint8_t* data, size_t size) {
    Load();
    const std::string text(reinterpret_cast<const char*>(data), size < 150 ? size : 150);
    // Cuts at the first NUL, since the later steps read the text as a C string.
    return text.substr(0, std::strlen(text.c_str()));
}

}  // namespace

void PhraseAndCheck(const uint8_t* data, size_t size) {
    PhraseText(Piece(data, size), 0);
}

void LabelAndCheck(const uint8_t* data, size_t size) {
    std::string text = Piece(data, size);
    g_INIT_MODE = 6;
    int sentences = 0;
    // The first call hands over the text and the calls with nullptr fetch its further sentences,
    // until a result of 0 or less ends the loop.
    for (int r = LanguageProcessing_eBook(reinterpret_cast<unsigned char*>(&text[0])); r > 0;
         r = LanguageProcessing_eBook(nullptr)) {
        CheckSentence();
        // Every sentence advances through a normalised text of at most 299 bytes.
        Require(++sentences < 300, "the piece is used up");
    }
}
