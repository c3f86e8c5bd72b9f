#include "vrdata_lex.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "vrdata_gml.h"
#include "vrdata_plan.h"

namespace OSAC {

namespace {

// The pause between words.
const char kSilence[] = "sil";

// The phone set in order: the pause, then initials, vowels and finals as the alphabet lists them.
std::vector<std::string> PhoneNames() {
    std::vector<std::string> names{kSilence};
    for (const char* group : {kRecognizerInitials, kRecognizerVowels, kRecognizerFinals})
        for (const char* p = group; *p != '\0'; ++p)
            names.push_back(std::string(1, *p));
    return names;
}

// Entries "word TAB phones" sorted byte by byte as unsigned values, the order the dictionary
// readers require (std::string compares its bytes unsigned).
std::string DictionaryText(std::vector<std::pair<std::string, std::string>> entries) {
    std::sort(entries.begin(), entries.end());
    std::string text;
    for (const auto& entry : entries)
        text += entry.first + "\t" + entry.second + "\n";
    return text;
}

std::string Alternatives(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : " | ") + item;
    return text;
}

// The command grammar as a word-grammar network file: the keyword once, then each phrase's other
// words as a chain from it. Node and arc lines as the network writer lays them out.
std::string CommandNetwork(const std::vector<std::vector<std::string>>& phrases) {
    std::vector<std::string> nodes{phrases.front().front()};
    std::vector<std::pair<size_t, size_t>> arcs;
    for (const auto& phrase : phrases) {
        size_t previous = 0;
        for (size_t w = 1; w < phrase.size(); ++w) {
            nodes.push_back(phrase[w]);
            arcs.push_back({previous, nodes.size() - 1});
            previous = nodes.size() - 1;
        }
    }
    char line[96];
    std::string text = "#\n# Header\n#\nVERSION=1.0\n";
    std::snprintf(line, sizeof line, "N=%zu L=%zu\n#\n# Nodes\n#\n", nodes.size(), arcs.size());
    text += line;
    for (size_t n = 0; n < nodes.size(); ++n) {
        std::snprintf(line, sizeof line, "I=%-3zu  W=", n);
        text += line + nodes[n] + "\n";
    }
    text += "#\n# Arcs\n#\n";
    for (size_t a = 0; a < arcs.size(); ++a) {
        std::snprintf(line, sizeof line, "J=%-4zu  S=%-3zu  E=%-3zu  l=0.000000\n", a, arcs[a].first,
                      arcs[a].second);
        text += line;
    }
    return text;
}

}  // namespace

bool WriteLexicon(const std::string& out, const CorpusSources& sources, std::string* error) {
    CVocabulary vocabulary;
    if (!vocabulary.read(sources.data + "/vocabulary.txt", error))
        return false;
    std::vector<std::pair<std::string, std::string>> words;
    std::vector<std::string> loop;
    for (const VocabularyWord& entry : vocabulary.words()) {
        std::string word;
        if (!ToEucKr(entry.word, &word, error))
            return false;
        words.push_back({word, entry.phones});
        loop.push_back(word);
    }
    std::sort(loop.begin(), loop.end());
    std::vector<std::vector<std::string>> phrases;
    std::vector<std::string> commands;
    for (const auto& phrase : CommandPhrases()) {
        phrases.emplace_back();
        std::string text;
        for (const std::string& utf8 : phrase) {
            std::string word;
            if (!ToEucKr(utf8, &word, error))
                return false;
            phrases.back().push_back(word);
            text += (text.empty() ? "" : " ") + word;
        }
        commands.push_back(text);
    }
    const std::vector<std::string> phones = PhoneNames();
    std::string phoneList = std::to_string(phones.size()) + "\n";
    std::vector<std::pair<std::string, std::string>> phoneWords;
    for (const std::string& phone : phones) {
        phoneList += phone + "\n";
        phoneWords.push_back({phone, phone});
    }
    const std::string lex = out + "/lex";
    return MakeFolder(lex, error) && WriteFile(lex + "/words.dict", DictionaryText(words), error) &&
           WriteFile(lex + "/words.htkdict", DictionaryText(words), error) &&
           WriteFile(lex + "/phones.lst", phoneList, error) &&
           WriteFile(lex + "/phones.dict", DictionaryText(phoneWords), error) &&
           WriteFile(lex + "/commands.regex", Alternatives(commands) + "\n", error) &&
           WriteFile(lex + "/loop.regex", "( " + Alternatives(loop) + " ) *\n", error) &&
           WriteFile(lex + "/phones.regex", "( " + Alternatives(phones) + " ) *\n", error) &&
           WriteFile(lex + "/commands.net", CommandNetwork(phrases), error) && WriteWordLattices(lex, error);
}

}  // namespace OSAC
