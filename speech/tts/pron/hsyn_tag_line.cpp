/*
 * Takes a CP949 line through normalisation, conversion and tagging. TagSentences owns the buffers
 * and hands each sentence's record to a callback; TagLine supplies one that copies the words into
 * strings. One record serves the whole line, so a callback must not keep references to it.
 */
#include "hsyn_tag_line.h"

#include <cstring>
#include <memory>

#include "hsyn_nlp_input.h"
#include "hsyn_nlp_sentence.h"
#include "hsyn_preprocess.h"

namespace {

std::string Cp949(const char* johab) {
    std::vector<char> out(std::strlen(johab) + 1);
    // Text that does not convert is passed on with its bytes unchanged.
    return JohabToCp949(johab, out.data()) ? std::string(out.data()) : std::string(johab);
}

TaggedSentence Words(const SENTENCE& record) {
    TaggedSentence words;
    for (int w = 0; w < record.nNumberOfWords; ++w) {
        const POSTAG& pt = record.PT[w];
        TaggedWord word{Cp949(pt.WORD), Cp949(pt.WORD_SORI), pt.BI, {}};
        for (int i = 0; i < pt.CodeNum; ++i)
            word.morphemes += (i == 0 ? "" : "+") + Cp949(pt.Code_W[i]) + "/" + pt.Code_A[i];
        words.push_back(word);
    }
    return words;
}

}  // namespace

bool TagSentences(const std::string& cp949, const std::function<void(SENTENCE&, TTS_INFO&)>& each,
                  std::string* problem) {
    if (cp949.size() > TAG_LINE_MAX) {
        *problem = "longer than 199 bytes";
        return false;
    }
    // Zero-filled, so a line of up to 199 bytes stays terminated after the memcpy.
    char text[300] = {}, normalised[300] = {};
    std::memcpy(text, cp949.data(), cp949.size());
    // A global, so it is set again before each Preprocess call.
    g_INIT_MODE = 6;
    if (cp949.empty() || Preprocess(text, normalised) == 0) {
        *problem = "nothing to read";
        return false;
    }
    std::unique_ptr<TTS_INFO> info(new TTS_INFO());
    std::unique_ptr<SENTENCE> record(new SENTENCE());
    info->pcTextBuffer = normalised;
    info->pSentence = record.get();
    for (;;) {
        const int consumed =
            PreprocessText(normalised + info->nTextBuffPos, info->pcHanTextBuffer, info.get());
        if (consumed <= 0)
            break;
        // The next round starts where this sentence ended; a result of zero or less ends the loop.
        info->nTextBuffPos += consumed;
        *record = SENTENCE();
        // Tagging starts from the record just cleared, in place, so info->pSentence still points
        // to it.
        GetPosTagging(info->pcHanTextBuffer, record.get());
        each(*record, *info);
    }
    return true;
}

bool TagLine(const std::string& cp949, std::vector<TaggedSentence>* sentences, std::string* problem) {
    sentences->clear();
    const auto keep = [sentences](SENTENCE& record, TTS_INFO&) {
        TaggedSentence words = Words(record);
        if (!words.empty())
            sentences->push_back(words);
    };
    if (!TagSentences(cp949, keep, problem))
        return false;
    // Reached when the text was readable but no sentence gave a word.
    if (sentences->empty()) {
        *problem = "no word to tag";
        return false;
    }
    return true;
}
