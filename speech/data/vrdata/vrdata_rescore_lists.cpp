/*
 * Builds short result lists in which a known command stands at a chosen place among rivals. Setup
 * passes every command through the first-pass results processor once and keeps the resulting text
 * under the command's phrase, its EUC-KR words joined without blanks. That phrase ties the tables
 * together, and a search result is reduced to the same form before it is looked up. Setup has to
 * succeed first: until then no phrase is known, so a list request fails and a single line comes
 * back empty.
 */
#include "vrdata_rescore_lists.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "base/nconfig.h"
#include "base/nstring_std.h"
#include "results/nresultslist.h"
#include "results/nrresultsprocessor.h"
#include "vrdata_am.h"
#include "vrdata_corpus.h"
#include "vrdata_plan.h"
#include "vrdata_search_sections.h"
#include "vrdata_word_errors.h"

namespace OSAC {

namespace {

// The score is rounded to two decimals, so -12.346 ends the line as " [-12.35]".
std::string Line(const std::string& entry, float score) {
    char bracket[32];
    std::snprintf(bracket, sizeof bracket, " [%.2f]\n", score);
    return entry + bracket;
}

}  // namespace

bool CRescoreLists::init(const std::string& set, std::string* error) {
    if (!m_search.init(set, "search", error))
        return false;
    // Every command as the search writes it, through the first-pass processor.
    std::string raw;
    std::string dict;
    if (!ReadText(set + "/lex/words.dict", &dict, error))
        return false;
    std::map<std::string, std::vector<std::string>> pronunciations;
    std::istringstream lines(dict);
    // emplace ignores a word that is already present, so the first pronunciation in the file wins.
    for (std::string line; std::getline(lines, line);)
        pronunciations.emplace(line.substr(0, line.find('\t')), SplitWords(line.substr(line.find('\t') + 1)));
    for (const std::vector<std::string>& words : CommandPhrases()) {
        std::string key, spaced, phrase;
        if (!ToEucKr(Joined(words, " - "), &key, error) || !ToEucKr(Joined(words, " "), &spaced, error) ||
            !ToEucKr(Joined(words, ""), &phrase, error))
            return false;
        raw += "!ENTER " + key + " !EXIT :: " + spaced + " [0.00]\n";
        m_phrases.push_back(phrase);
        std::vector<std::string>& phones = m_phones[phrase];
        // The EUC-KR form is split, not the UTF-8 words, because the dictionary is looked up by
        // its own bytes. A word it lacks adds no phones.
        for (const std::string& word : SplitWords(spaced)) {
            const auto found = pronunciations.find(word);
            if (found != pronunciations.end())
                phones.insert(phones.end(), found->second.begin(), found->second.end());
        }
    }
    try {
        NConfig config;
        config.load(NString((set + "/cfg/engine.cfg").c_str()), NString(set.c_str()));
        NRResultsProcessor processor;
        processor.initialize(config, NString(kSearchResultsSection));
        NString processed;
        processor.process(NString(raw.c_str()), processed);
        NResultsList list;
        list.init(processed);
        // A dropped command would have no entry in m_lines, and the unchecked at() calls in
        // threeCommands would then throw.
        if (list.size() != m_phrases.size()) {
            *error = "the first-pass processor drops commands: " + ToStdString(processed);
            return false;
        }
        for (unsigned int i = 0; i < list.size(); ++i)
            m_lines[Joined(SplitWords(ToStdString(list[i].words())), "")] =
                ToStdString(list[i].key()) + " :: " + ToStdString(list[i].words());
    } catch (NString const& message) {
        *error = "the first-pass processor of " + set + "/cfg/engine.cfg: " + ToStdString(message);
        return false;
    }
    return true;
}

bool CRescoreLists::threeCommands(const std::vector<std::string>& phones, const std::string& spoken,
                                  size_t place, std::string* list, std::string* error) {
    if (m_lines.count(spoken) == 0 || place < 1 || place > 2) {
        *error = "no command " + spoken + " at place " + std::to_string(place);
        return false;
    }
    std::string text;
    if (!m_search.firstPass(phones, &text, error))
        return false;
    NResultsList ranked;
    ranked.init(NString(text.c_str()));
    std::vector<std::string> others;
    std::vector<float> scores;
    for (unsigned int i = 0; i < ranked.size(); ++i) {
        // Scores are gathered apart from phrases: the best three count even if they belong to the
        // spoken command or an unknown one.
        if (ranked[i].hasScore() && scores.size() < 3)
            scores.push_back(ranked[i].score());
        const std::string phrase = Joined(SplitWords(ToStdString(ranked[i].words())), "");
        if (phrase != spoken && others.size() < 2 && m_lines.count(phrase) != 0)
            others.push_back(phrase);
    }
    // The first pass keeps only the phrases near its best; the rest are ranked by how few phone
    // edits turn theirs into the recognised string.
    std::vector<std::string> heard;
    // Pauses are left out because m_phones holds only dictionary phones, so each one would count
    // as an edit.
    for (const std::string& phone : phones)
        if (phone != "sil")
            heard.push_back(phone);
    std::vector<std::pair<unsigned int, size_t>> nearest;
    for (size_t p = 0; p < m_phrases.size(); ++p)
        if (m_phrases[p] != spoken && std::find(others.begin(), others.end(), m_phrases[p]) == others.end())
            nearest.push_back({AlignWords(m_phones.at(m_phrases[p]), heard).errors(), p});
    // Pairs sort by edit count, then by index, so ties go to the command listed earlier.
    std::sort(nearest.begin(), nearest.end());
    for (size_t n = 0; others.size() < 2 && n < nearest.size(); ++n)
        others.push_back(m_phrases[nearest[n].second]);
    // A single score of -3.5 is filled up to -3.5, -4.5, -5.5; with none the list gets 0, -1, -2.
    while (scores.size() < 3)
        scores.push_back(scores.empty() ? 0.0f : scores.back() - 1.0f);
    std::vector<std::string> order = others;
    // With others A and B, place 1 gives A, spoken, B and place 2 gives A, B, spoken. Scores then
    // go by position, so the list stays in descending order wherever the spoken command lands.
    order.insert(order.begin() + static_cast<long>(place), spoken);
    list->clear();
    for (size_t i = 0; i < order.size(); ++i)
        *list += Line(m_lines.at(order[i]), scores[i]);
    return true;
}

std::string CRescoreLists::alone(const std::string& spoken, float score) const {
    return m_lines.count(spoken) == 0 ? std::string() : Line(m_lines.at(spoken), score);
}

}  // namespace OSAC
