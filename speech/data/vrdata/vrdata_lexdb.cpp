/*
 * Turns the command phrases and a small superword table into four texts and writes them out. A
 * recursive parser expands each superword expression into its word sequences, and the template
 * step uses these to fold several commands into one line. Matching is done on the UTF-8 words;
 * conversion to EUC-KR comes only as the text is put together. Each step returns false with the
 * error filled in, and the first failure ends the run. All texts are complete before the first
 * write.
 */
#include "vrdata_lexdb.h"

#include <algorithm>
#include <set>

#include "vrdata_corpus.h"
#include "vrdata_korean.h"
#include "vrdata_phone_map.h"
#include "vrdata_plan.h"
#include "vrdata_word_errors.h"

namespace OSAC {

namespace {

using Phrases = std::vector<std::vector<std::string>>;

// Declared ahead because it and Sequence call each other, one round per bracket level. Both move
// the shared position forward and leave it on the token that stopped them.
bool Alternatives(const std::vector<std::string>& tokens, size_t* at, Phrases* out);

// Words and bracketed groups up to the next "|", closing bracket or the end: every sequence the
// groups allow, one after the other.
bool Sequence(const std::vector<std::string>& tokens, size_t* at, Phrases* out) {
    *out = {{}};
    // The start is one empty phrase, not an empty list: with no head to extend, the products below
    // would stay empty. The stopping token is left for the caller to judge.
    while (*at < tokens.size() && tokens[*at] != "|" && tokens[*at] != ")" && tokens[*at] != "]") {
        const std::string token = tokens[(*at)++];
        Phrases part;
        if (token == "(" || token == "[") {
            // The bounds check comes before the closing token is read, so "( a | b" fails without
            // reading past the end. The closer must match its opener, so "( a ]" fails too.
            if (!Alternatives(tokens, at, &part) || *at >= tokens.size() ||
                tokens[(*at)++] != (token == "(" ? ")" : "]"))
                return false;
            // An optional group also accepts no words at all, so "[ c ]" gives the empty phrase
            // and then "c".
            if (token == "[")
                part.insert(part.begin(), std::vector<std::string>());
        } else if (token.compare(0, 2, "//") == 0) {
            // Drops this one token only, not the rest of the expression: "a //note b" gives "a b".
            continue;
        } else {
            part = {{token}};
        }
        // Each phrase so far is paired with each of the group's: "a", "b" before "[ c ]" become
        // "a", "a c", "b", "b c".
        Phrases joined;
        for (const auto& head : *out)
            for (const auto& tail : part) {
                joined.push_back(head);
                joined.back().insert(joined.back().end(), tail.begin(), tail.end());
            }
        *out = std::move(joined);
    }
    return true;
}

bool Alternatives(const std::vector<std::string>& tokens, size_t* at, Phrases* out) {
    out->clear();
    for (;;) {
        Phrases one;
        if (!Sequence(tokens, at, &one))
            return false;
        out->insert(out->end(), one.begin(), one.end());
        // An unmatched closing bracket also ends the list with success here; the caller has to
        // check where the position stopped.
        if (*at >= tokens.size() || tokens[*at] != "|")
            return true;
        ++*at;
    }
}

bool EucKrWords(const std::vector<std::string>& utf8, std::vector<std::string>* words, std::string* error) {
    words->clear();
    for (const std::string& word : utf8) {
        words->emplace_back();
        if (!ToEucKr(word, &words->back(), error))
            return false;
    }
    return true;
}

// A template line per command, except that the commands a superword accepts after the keyword
// share one line, where the first of them stands.
bool TemplateLines(Phrases* lines, std::string* error) {
    const auto& phrases = CommandPhrases();
    // One entry per command: empty for a line of its own, a superword's name for the line that
    // carries it, "-" for a command already covered by that line.
    std::vector<std::string> standsFor(phrases.size());
    for (const SSuperWord& superword : CommandSuperWords()) {
        Phrases accepted;
        if (!ExpandSuperWord(superword.expression, &accepted, error))
            return false;
        bool first = true;
        for (const auto& words : accepted) {
            const auto found =
                std::find_if(phrases.begin(), phrases.end(), [&](const std::vector<std::string>& p) {
                    // The size test comes first, so the comparison that skips the keyword stays
                    // within the phrase.
                    return p.size() == words.size() + 1 &&
                           std::equal(words.begin(), words.end(), p.begin() + 1);
                });
            // A non-empty entry is already claimed, so an expression that yields the same phrase
            // twice fails here as well.
            if (found == phrases.end() || !standsFor[found - phrases.begin()].empty()) {
                *error = std::string("the superword ") + superword.name + " accepts " + Joined(words, " ") +
                         ", which is no command or another superword's";
                return false;
            }
            // CLEAN expands to "청소해" and then "여기 청소해": the first gets the name, the second "-".
            // First means first in the expansion, not in the command list.
            standsFor[found - phrases.begin()] = first ? superword.name : "-";
            first = false;
        }
    }
    lines->clear();
    for (size_t p = 0; p < phrases.size(); ++p) {
        if (standsFor[p] == "-")
            continue;
        std::vector<std::string> line;
        // A superword's line converts only the keyword, since the name added below replaces the
        // remaining words.
        if (!EucKrWords(standsFor[p].empty() ? phrases[p] : std::vector<std::string>{phrases[p][0]}, &line,
                        error))
            return false;
        if (!standsFor[p].empty())
            line.push_back(standsFor[p]);
        lines->push_back(line);
    }
    return true;
}

// "word TAB phones" for every command word but those left to the converter, in byte order, after
// the pause: the first pass's keys give the rescorer an optional pause between the words, and the
// rescorer expands every key word through this dictionary's lattices.
bool DictionaryLines(std::string* text, std::string* error) {
    // Holds the converted words, so the order is that of the EUC-KR bytes and a word shared by
    // several commands gets one entry.
    std::set<std::string> words;
    for (const auto& phrase : CommandPhrases())
        for (const std::string& word : phrase)
            if (std::find(WordsLeftToTheConverter().begin(), WordsLeftToTheConverter().end(), word) ==
                WordsLeftToTheConverter().end()) {
                std::string euckr;
                if (!ToEucKr(word, &euckr, error))
                    return false;
                words.insert(euckr);
            }
    CKoreanConverter converter;
    *text = std::string(kPause) + "\t" + kPause + "\n";
    for (const std::string& word : words) {
        std::string phones;
        if (!converter.pronounce(word, &phones, error))
            return false;
        *text += word + "\t" + phones + "\n";
    }
    return true;
}

bool SuperWordText(std::string* text, std::string* error) {
    *text = "# Superwords of commands.tpl: a name, then its expression over the words of the dictionary.\n";
    for (const SSuperWord& superword : CommandSuperWords()) {
        std::string expression;
        if (!ToEucKr(superword.expression, &expression, error))
            return false;
        *text += std::string(superword.name) + "\t" + expression + "\n";
    }
    return true;
}

bool XmlText(std::string* text, std::string* error) {
    // One root element, the tree, so that the file is well-formed XML; its phrases spelled out.
    *text = "<?xml version=\"1.0\" encoding=\"EUC-KR\"?>\n<commands>\n";
    for (const auto& phrase : CommandPhrases()) {
        std::vector<std::string> words;
        if (!EucKrWords(phrase, &words, error))
            return false;
        *text += "  <NL>" + Joined(words, " ") + "</NL>\n";
    }
    *text += "</commands>\n";
    return true;
}

}  // namespace

// Each phrase an expression accepts must be a command without its keyword, and no two may accept
// the same one, or TemplateLines fails.
const std::vector<SSuperWord>& CommandSuperWords() {
    static const std::vector<SSuperWord> superwords = {
        {"CLEAN", "[ 여기 ] 청소해"},
        {"CHARGE", "( 충전해 | 충전 )"},
    };
    return superwords;
}

// Compared with the command words before conversion, so the spelling here must match theirs in
// UTF-8.
const std::vector<std::string>& WordsLeftToTheConverter() {
    // One word only a superword uses, one a template line and the XML use.
    static const std::vector<std::string> words = {"여기", "시작"};
    return words;
}

bool ExpandSuperWord(const std::string& expression, std::vector<std::vector<std::string>>* phrases,
                     std::string* error) {
    const std::vector<std::string> tokens = SplitWords(expression);
    size_t at = 0;
    // Leftover tokens mean a stray closer: "a ]" stops at position 1 of 2. Brackets and bars count
    // only as tokens of their own.
    if (!Alternatives(tokens, &at, phrases) || at != tokens.size()) {
        *error = "the brackets of the superword expression " + expression + " do not balance";
        return false;
    }
    return true;
}

bool WriteLexiconDatabase(const std::string& out, std::string* error) {
    Phrases lines;
    std::string dictionary, superwords, xml;
    if (!TemplateLines(&lines, error) || !DictionaryLines(&dictionary, error) ||
        !SuperWordText(&superwords, error) || !XmlText(&xml, error))
        return false;
    std::string tpl =
        "# The robot's voice commands: the keyword, then a command; upper-case names are superwords.\n";
    for (const auto& line : lines)
        tpl += Joined(line, " ") + "\n";
    const std::string lex = out + "/lex/commands.";
    // Written in this order up to the first failure; files written before it stay in place.
    return WriteFile(lex + "dic", dictionary, error) && WriteFile(lex + "tpl", tpl, error) &&
           WriteFile(lex + "wprn", superwords, error) && WriteFile(lex + "xml", xml, error);
}

}  // namespace OSAC
