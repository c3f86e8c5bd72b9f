/*
 * Turns a line of UTF-8 Korean into phone strings by running the synthesis engine's own text front
 * end. The line is converted to CP949 and passed to the engine's entry, which is called repeatedly
 * and leaves one sentence at a time in global state. Each sentence is copied out before the next
 * call, so calls must not overlap.
 */
#include "front_end_phones.h"

#include <cstring>

#include "hangul_charset.h"
#include "hsyn_nlp_driver.h"
#include "hsyn_nlp_sentence.h"
#include "hsyn_preprocess.h"
#include "hsyn_synthesis_engine.h"
#include "hsyn_tag_line.h"

namespace {

std::string Utf8(const char* johab) {
    std::vector<char> cp949(std::strlen(johab) + 1);
    std::string text;
    if (!JohabToCp949(johab, cp949.data()) || !OSAC::ConvertText("UTF-8", "CP949", cp949.data(), &text))
        return std::string();
    return text;
}

// Words that fail conversion come back empty and are dropped along with their blank.
std::string WrittenText(const SENTENCE& sentence) {
    std::string text;
    for (int w = 0; w < sentence.nNumberOfWords && w < SENTENCE_WORDS; ++w) {
        const std::string word = Utf8(sentence.PT[w].WORD);
        if (!word.empty())
            text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

// The sentence the entry just put into the back end's arrays.
SentencePhones LabelledSentence() {
    SentencePhones sentence{WrittenText(*newtib->pSentence), {}};
    const size_t n = static_cast<size_t>(tts_nphones);
    sentence.phones.letters.assign(reinterpret_cast<const char*>(tts_alphabetID), n);
    sentence.phones.boundaries.assign(tts_st_Bnd, tts_st_Bnd + n);
    return sentence;
}

}  // namespace

bool FrontEndPhones(const std::string& utf8, std::vector<SentencePhones>* sentences, std::string* problem) {
    sentences->clear();
    std::string cp949;
    if (!OSAC::ConvertText("CP949", "UTF-8", utf8, &cp949)) {
        *problem = "not UTF-8 text of Korean";
        return false;
    }
    // The limit counts CP949 bytes, not UTF-8: 99 Hangul syllables take 198 bytes here and pass,
    // though they were 297 in UTF-8.
    if (cp949.size() > TAG_LINE_MAX) {
        *problem = "longer than 199 bytes";
        return false;
    }
    g_INIT_MODE = 6;
    const int first =
        cp949.empty() ? 0 : LanguageProcessing_eBook(reinterpret_cast<unsigned char*>(&cp949[0]));
    if (first <= 0) {
        *problem = "nothing to read";
        return false;
    }
    // The text is passed only once; null asks for the next sentence until the result is no longer
    // positive.
    for (int r = first; r > 0; r = LanguageProcessing_eBook(nullptr)) {
        // A sentence of symbols only is the entry's single pause.
        if (newtib->pSentence->nNumberOfWords > 0 && tts_nphones > 2)
            sentences->push_back(LabelledSentence());
    }
    // Success therefore guarantees at least one sentence, which FrontEndLinePhones relies on when
    // it takes sentences[0].
    if (sentences->empty()) {
        *problem = "no word to read";
        return false;
    }
    return true;
}

bool FrontEndLinePhones(const std::string& utf8, PhoneString* phones, std::string* problem) {
    std::vector<SentencePhones> sentences;
    if (!FrontEndPhones(utf8, &sentences, problem))
        return false;
    *phones = sentences[0].phones;
    for (size_t k = 1; k < sentences.size(); ++k) {
        const PhoneString& next = sentences[k].phones;
        // Every sentence starts with two pauses and ends with two.
        const size_t skip = next.letters.compare(0, 2, "##") == 0 ? 2 : 0;
        // "##ab##" then "##ba##" gives "##ab##ba##"; boundaries skip the same count to stay
        // parallel to the letters.
        phones->letters.append(next.letters, skip, std::string::npos);
        phones->boundaries.insert(phones->boundaries.end(), next.boundaries.begin() + skip,
                                  next.boundaries.end());
    }
    return true;
}
