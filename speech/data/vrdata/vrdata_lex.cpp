#include "vrdata_lex.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "base/nstring_std.h"
#include "networks/ngrammarsection.h"
#include "networks/npcgwriter.h"
#include "networks/tsrecognitionnetwork_text.h"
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

// A one-line grammar file of OUT/lex/ without its line end.
bool ReadGrammarLine(const std::string& path, std::string* line, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    *line = text.str();
    if (!file || line->empty() || line->back() != '\n') {
        *error = "cannot read the grammar " + path;
        return false;
    }
    line->pop_back();
    return true;
}

// Every utterance starts and ends in silence and may pause between words (after the keyword
// above all), so the recognition grammars let the pause word in there; without it the first and
// last words have to swallow the silence. The grammar files themselves stay over the words.
std::string PausedCommands(const std::string& commands) {
    std::string text = "[ sil ] ( ";
    for (size_t at = 0; at < commands.size();) {
        const size_t blank = commands.find(' ', at);
        const std::string token =
            commands.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
        at = blank == std::string::npos ? commands.size() : blank + 1;
        const bool word = token != "|";
        const bool nextIsWord = at < commands.size() && commands.compare(at, 2, "| ") != 0;
        text += token + (word && nextIsWord ? " [ sil ] " : " ");
    }
    return text + ") [ sil ]";
}

// "( w1 | w2 ... ) *" becomes "[ sil ] ( ( w1 | w2 ... ) [ sil ] ) *".
std::string PausedLoop(const std::string& loop) {
    return "[ sil ] ( " + loop.substr(0, loop.rfind(')') + 1) + " [ sil ] ) *";
}

std::string DictionarySection(const std::string& name, const std::string& dict) {
    return "[" + name + "]\nphoneset_file = $(NROOT)/lex/phones.lst\ndict_file = $(NROOT)/lex/" + dict + "\n";
}

// The grammar's own weights and no lattices; a word penalty only where the grammar lets words
// (or phones) repeat freely. The grammar line takes ":" as its separator: the reader splits at the first ":",
// which the grammar's prefix carries.
std::string GrammarSection(const std::string& name, const std::string& dictionary, const std::string& grammar,
                           const std::string& wordPenalty = "0.0") {
    return "[" + name + "]\nacoustic_models = am\ndictionary = " + dictionary +
           "\nwordpenalty = " + wordPenalty +
           "\nlmscale = 1.0\nenable_lattice = 0\ngrammar_string: " + grammar + "\n";
}

// The free loop's penalty per word (log-probability units), chosen on a validation split of the
// training voices: without it short words are inserted through the pauses; much beyond it words
// are dropped.
const char* const kFreeLoopWordPenalty = "-140.0";

// The phone loop's penalty per phone, chosen on audio/train through the engine (vrdata_margins):
// the engine searches only phone strings of 7 to 24 symbols, pauses included, and without a
// penalty 29 of the 432 training commands ran longer (the longest commands with a pause at each
// end and one or two within); -5 left 17, -10 15, -20 2, and -30 and -45 no fewer, so -20, which
// brought 429 of the 432 commands out right against 403 without.
const char* const kPhoneLoopWordPenalty = "-20.0";

}  // namespace

bool GrammarSections(const std::string& out, std::string* sections, std::string* error) {
    std::string commands, loop, phones;
    if (!ReadGrammarLine(out + "/lex/commands.regex", &commands, error) ||
        !ReadGrammarLine(out + "/lex/loop.regex", &loop, error) ||
        !ReadGrammarLine(out + "/lex/phones.regex", &phones, error))
        return false;
    *sections =
        DictionarySection("dict_words", "words.dict") + "\n" +
        DictionarySection("dict_phones", "phones.dict") + "\n" +
        GrammarSection("grammar_commands", "dict_words", "REGEX: " + PausedCommands(commands)) + "\n" +
        GrammarSection("grammar_words", "dict_words", "REGEX: " + PausedLoop(loop), kFreeLoopWordPenalty) +
        "\n" + GrammarSection("grammar_phones", "dict_phones", "REGEX: " + phones, kPhoneLoopWordPenalty);
    return true;
}

bool WritePrecompiledGrammars(const std::string& out, std::string* error) {
    try {
        NConfig config;
        config.load(NString((out + "/cfg/engine.cfg").c_str()), NString(out.c_str()));
        for (const auto& grammar : {std::make_pair("grammar_commands", "commands.pcg"),
                                    std::make_pair("grammar_words", "words.pcg")}) {
            const NGrammarSection section(config, NString(grammar.first));
            std::unique_ptr<TSRecognitionNetwork> network = section.builder();
            BuildFromGrammarText(*network, section.grammar());
            WritePrecompiledGrammar(*network, NString((out + "/am/" + grammar.second).c_str()));
        }
    } catch (NString const& message) {
        *error = std::string("precompiled grammars: ") + ToStdString(message);
        return false;
    }
    return true;
}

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
    // The pause is a word too, so that transcripts can be aligned with silences between words;
    // the loops stay over the vocabulary.
    words.push_back({kSilence, kSilence});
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
