/*
 * Measures the tagger and the pronunciation rules against hand-made data. Speak sends a line
 * through TagLine, and so through normalisation, conversion and tagging, and PronunciationShare
 * compares its output with a table. TaggerAgreement takes a shorter route: TaggedWords converts
 * the text without normalising it and reads the tags from the morphological analysis, not from the
 * sentence record. The caller loads the dictionary first.
 */
#include "hsyn_pron_testdata.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "hsyn_morph_testdata.h"
#include "hsyn_nlp_input.h"
#include "hsyn_nlp_tagger.h"
#include "hsyn_tag_line.h"

namespace {

// A trailing separator adds no empty part and an empty text gives no parts: "a+" yields one part,
// "a++b" three with an empty one in the middle.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(part);
    return parts;
}

// The morphemes FORM/TAG of each word the tagger gives the converted sentence (UTF-8), the
// sentence marks left out.
std::vector<std::vector<std::string>> TaggedWords(const std::string& utf8) {
    // Not const: pcTextBuffer points into this string, which must stay alive and unresized while
    // info is in use.
    std::string cp949 = Utf8ToCp949(utf8);
    std::unique_ptr<TTS_INFO> info(new TTS_INFO());
    info->pcTextBuffer = &cp949[0];
    std::vector<std::vector<std::string>> words;
    if (PreprocessText(cp949.c_str(), info->pcHanTextBuffer, info.get()) == 0)
        return words;
    std::unique_ptr<MAContext> context(NewContext());
    std::unique_ptr<TextAnalysis> ta(new TextAnalysis());
    MAT(info->pcHanTextBuffer, context.get());
    GetTextAnalysis(context.get(), ta.get());
    for (int w = 0; w < ta->word.num; ++w) {
        const Morpheme& list = ta->word.morphemeList[w];
        std::vector<std::string> morphemes;
        for (int i = 0; i < list.num; ++i)
            if (list.posidx[i] >= POS_NB)
                morphemes.push_back(JohabToUtf8(list.morpheme[i]) + "/" + list.pos[i]);
        // A word whose morphemes were all left out still adds its empty list. TaggerAgreement
        // pairs words by position, so a dropped entry would shift the words after it.
        words.push_back(morphemes);
    }
    return words;
}

}  // namespace

Spoken Speak(const std::string& utf8) {
    std::vector<TaggedSentence> sentences;
    std::string problem;
    Spoken spoken;
    if (!TagLine(Utf8ToCp949(utf8), &sentences, &problem))
        return {"(" + problem + ")", ""};
    for (const TaggedSentence& sentence : sentences) {
        for (const TaggedWord& word : sentence) {
            std::string form = Cp949ToUtf8(word.pronounced);
            // Only the pronounced form loses its closing marks; the morphemes keep theirs, as in
            // 좋/PA+고/ECS+./SYM_PERIOD beside 조코.
            while (!form.empty() && std::strchr(".,?!", form.back()) != nullptr)
                form.pop_back();
            spoken.pronounced += (spoken.pronounced.empty() ? "" : " ") + form;
            spoken.morphemes += (spoken.morphemes.empty() ? "" : " ") + Cp949ToUtf8(word.morphemes);
        }
    }
    return spoken;
}

std::string PronunciationShare(const std::string& path, int* cases, int* exact) {
    std::ifstream table(path);
    *cases = *exact = 0;
    std::string misses;
    for (std::string line; std::getline(table, line);) {
        const size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos)
            continue;
        const Spoken spoken = Speak(line.substr(0, tab));
        ++*cases;
        // Compared byte for byte, so a stray blank at the end of a table line makes the case a
        // miss.
        if (spoken.pronounced == line.substr(tab + 1))
            ++*exact;
        else
            misses += line + " -> " + spoken.pronounced + " (" + spoken.morphemes + ")\n";
    }
    return misses;
}

void TaggerAgreement(const std::string& path, int* morphemes, int* agreed) {
    std::ifstream corpus(path);
    *morphemes = *agreed = 0;
    std::string text;
    std::vector<std::vector<std::string>> hand;
    // Scores the sentence gathered so far and empties it for the next. With no words gathered it
    // does nothing, so several blank lines in a row are harmless.
    auto score = [&] {
        if (hand.empty())
            return;
        const std::vector<std::vector<std::string>> tagged = TaggedWords(text);
        for (size_t w = 0; w < hand.size(); ++w) {
            *morphemes += static_cast<int>(hand[w].size());
            // A hand word beyond the tagger's last word meets an empty list: its morphemes count,
            // none agree.
            std::vector<std::string> left = w < tagged.size() ? tagged[w] : std::vector<std::string>();
            for (const std::string& morpheme : hand[w]) {
                auto found = std::find(left.begin(), left.end(), morpheme);
                if (found != left.end()) {
                    ++*agreed;
                    // Each tagged morpheme can match once, in whatever order. Hand morphemes A, B,
                    // B against tagged B, A give three counted and two agreed.
                    left.erase(found);
                }
            }
        }
        hand.clear();
        text.clear();
    };
    for (std::string line; std::getline(corpus, line);) {
        // A comment line is passed over without ending the sentence; an empty line or one without
        // a tab ends it.
        if (!line.empty() && line[0] == '#')
            continue;
        const size_t tab = line.find('\t');
        if (line.empty() || tab == std::string::npos) {
            score();
            continue;
        }
        text += (text.empty() ? "" : " ") + line.substr(0, tab);
        hand.push_back(Split(line.substr(tab + 1), '+'));
    }
    // The last sentence may have no blank line after it.
    score();
}
