// The lexicon search's data in OUT/lex/: the commands' dictionary, text and XML templates with
// their superwords, and the phone confusion map estimated from the first pass over audio/train.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/nfile_test_util.h"
#include "vrdata_am.h"
#include "vrdata_corpus.h"
#include "vrdata_lexdb.h"
#include "vrdata_phone_map.h"
#include "vrdata_plan.h"
#include "vrdata_word_errors.h"

namespace {

using namespace OSAC;

const std::string kSet = VRDATA_SET;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string EucKr(const std::string& utf8) {
    std::string text, error;
    EXPECT_TRUE(ToEucKr(utf8, &text, &error)) << error;
    return text;
}

// The phrases of OUT/phrases.txt: the words of a command joined without blanks.
std::set<std::string> Phrases() {
    const std::vector<std::string> lines = Lines(ReadBytes(kSet + "/phrases.txt"));
    return std::set<std::string>(lines.begin(), lines.end());
}

// The phone map's tokens without its "#" comments.
std::vector<std::string> MapTokens(const std::string& text) {
    std::vector<std::string> tokens;
    for (std::string line : Lines(text)) {
        line = line.substr(0, line.find('#'));
        const std::vector<std::string> words = SplitWords(line);
        tokens.insert(tokens.end(), words.begin(), words.end());
    }
    return tokens;
}

struct SMap {
    std::vector<std::string> reference, recognised;
    // [recognised or none][reference or none]
    std::vector<std::vector<double>> scores;
    std::vector<double> priors;
    double total = 0.0;
    bool read = false;
};

// Reads the map as the lexicon search's reader does: the two counts, the reference names, a
// named row per recognised symbol, the deletion row, the priors and the total, nothing more.
SMap ReadMap(const std::string& text) {
    const std::vector<std::string> t = MapTokens(text);
    SMap map;
    size_t at = 0;
    auto next = [&]() { return at < t.size() ? t[at++] : std::string(); };
    auto number = [&]() { return std::stod(next()); };
    const int columns = std::stoi(next()), rows = std::stoi(next());
    for (int f = 0; f < columns; ++f)
        map.reference.push_back(next());
    for (int r = 0; r <= rows; ++r) {
        if (r < rows)
            map.recognised.push_back(next());
        map.scores.emplace_back();
        for (int f = 0; f <= columns; ++f)
            map.scores.back().push_back(number());
    }
    for (int f = 0; f <= columns; ++f)
        map.priors.push_back(number());
    map.total = number();
    map.read = at == t.size();
    return map;
}

}  // namespace

TEST(VrdataLexiconDatabase, SuperwordExpressionsExpandToTheirPhrases) {
    struct Case {
        const char* expression;
        std::set<std::string> phrases;  // words joined by "+"; "" is the empty phrase
        bool accepted;
    } const cases[] = {
        {"( a | b ) [ c ]", {"a", "b", "a+c", "b+c"}, true},
        {"[ a ] b", {"b", "a+b"}, true},
        {"a | b c", {"a", "b+c"}, true},
        {"a //note b", {"a+b"}, true},
        {"a // b", {"a+b"}, true},
        {"[ ( a | b ) ]", {"", "a", "b"}, true},
        {"( a | b", {}, false},
        {"a ]", {}, false},
        {"( a ]", {}, false},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<std::string>> expanded;
        std::string error;
        ASSERT_EQ(ExpandSuperWord(c.expression, &expanded, &error), c.accepted) << c.expression;
        if (!c.accepted) {
            EXPECT_NE(error.find("do not balance"), std::string::npos) << error;
            continue;
        }
        std::set<std::string> phrases;
        for (const auto& words : expanded)
            phrases.insert(Joined(words, "+"));
        EXPECT_EQ(phrases, c.phrases) << c.expression;
    }
}

TEST(VrdataPhoneMap, AlignmentPairsPhonesAsTheSearchDoes) {
    // Two words "a b" and "c"; the recognised strings as the first pass gives them.
    const std::vector<SReferencePhone> reference = ReferencePhones({"a b", "c"});
    ASSERT_EQ(reference.size(), 7u);
    EXPECT_TRUE(reference[3].optional);
    EXPECT_TRUE(reference[5].optional);
    struct Case {
        const char* recognised;
        const char* pairs;  // "rec/ref" per step, "-" for none
    } const cases[] = {
        // The pauses at the ends go with the phrase's start and end; the one between words is skipped.
        {"sil a b c sil", "sil/!ENTER a/a b/b c/c sil/!EXIT"},
        // A pause between the words is the optional pause.
        {"sil a b sil c sil", "sil/!ENTER a/a b/b sil/sil c/c sil/!EXIT"},
        // No pause at the start: the phrase start is deleted.
        {"a b c sil", "-/!ENTER a/a b/b c/c sil/!EXIT"},
        // A substitution, a deletion and an insertion.
        {"sil x b sil", "sil/!ENTER x/a b/b -/c sil/!EXIT"},
        {"sil a b c c sil", "sil/!ENTER a/a b/b c/- c/c sil/!EXIT"},
        {"", "-/!ENTER -/a -/b -/c -/!EXIT"},
    };
    for (const Case& c : cases) {
        std::string pairs;
        for (const auto& p : AlignPhones(reference, SplitWords(c.recognised)))
            pairs += (pairs.empty() ? "" : " ") + (p.first.empty() ? "-" : p.first) + "/" +
                     (p.second.empty() ? "-" : p.second);
        EXPECT_EQ(pairs, c.pairs) << c.recognised;
    }
}

TEST(VrdataPhoneMap, CountsBecomeColumnsOfLogProbabilitiesWithAFloor) {
    CPhoneConfusions confusions({"sil", "a", "b"}, {"sil", "a", "b", "!ENTER", "!EXIT"});
    std::string error;
    // Each agreeing pair starts with one count.
    EXPECT_EQ(confusions.count("a", "a"), 1.0);
    EXPECT_EQ(confusions.count("sil", "!ENTER"), 1.0);
    EXPECT_EQ(confusions.count("b", "a"), 0.0);
    ASSERT_TRUE(confusions.add({{"a", "a"}, {"b", "a"}, {"", "a"}, {"a", ""}, {"sil", "!EXIT"}}, &error))
        << error;
    EXPECT_FALSE(confusions.add({{"a", "a"}, {"z", "a"}}, &error));
    EXPECT_NE(error.find("no symbol z"), std::string::npos) << error;
    EXPECT_EQ(confusions.count("a", "a"), 2.0);  // the refused list counted nothing

    const SMap map = ReadMap(confusions.text());
    ASSERT_TRUE(map.read);
    EXPECT_EQ(map.reference, (std::vector<std::string>{"sil", "a", "b", "!ENTER", "!EXIT"}));
    EXPECT_EQ(map.recognised, (std::vector<std::string>{"sil", "a", "b"}));
    // Column "a": a 2, b 1, deleted 1 of 4.
    EXPECT_NEAR(map.scores[1][1], std::log(0.5), 1e-4);
    EXPECT_NEAR(map.scores[2][1], std::log(0.25), 1e-4);
    EXPECT_NEAR(map.scores[3][1], std::log(0.25), 1e-4);
    // Never seen: the floor; the insertion column holds the one insertion, of "a".
    EXPECT_NEAR(map.scores[0][1], std::log(1e-4), 1e-4);
    EXPECT_NEAR(map.scores[1][5], 0.0, 1e-9);
    EXPECT_NEAR(map.scores[3][5], 0.0, 1e-9);  // deletion against none
    // 10 counts: sil/sil 1, a 4, b 1, !ENTER 1, !EXIT 2, the insertion 1.
    EXPECT_NEAR(map.total, 10.0, 1e-9);
    const double shares[] = {0.1, 0.4, 0.1, 0.1, 0.2, 0.1};
    for (size_t f = 0; f < 6; ++f)
        EXPECT_NEAR(map.priors[f], std::log(shares[f]), 1e-4) << f;
}

TEST(VrdataLexiconDatabase, DictionaryHoldsTheCommandWordsButThoseLeftToTheConverter) {
    // 여기 (only in a superword) and 시작 (a template word) come from the loader's converter.
    EXPECT_EQ(WordsLeftToTheConverter(), (std::vector<std::string>{"여기", "시작"}));
    std::map<std::string, std::string> vocabulary;
    for (const std::string& line : Lines(ReadBytes(kSet + "/vocab.txt")))
        vocabulary[line.substr(0, line.find('\t'))] = line.substr(line.find('\t') + 1);
    std::vector<std::string> phones;
    std::string error;
    ASSERT_TRUE(ReadPhoneList(kSet + "/lex/phones.lst", &phones, &error)) << error;
    const std::set<std::string> phoneSet(phones.begin(), phones.end());
    std::set<std::string> expected;
    for (const auto& phrase : CommandPhrases())
        for (const std::string& word : phrase)
            if (word != "여기" && word != "시작")
                expected.insert(EucKr(word));
    std::set<std::string> words;
    for (const std::string& line : Lines(ReadBytes(kSet + "/lex/commands.dic"))) {
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        const std::string word = line.substr(0, tab), pronunciation = line.substr(tab + 1);
        EXPECT_TRUE(words.insert(word).second) << "twice: " << word;
        // The converter's pronunciation is the vocabulary's, in the map's reference symbols.
        EXPECT_EQ(pronunciation, vocabulary[word]) << line;
        for (const std::string& phone : SplitWords(pronunciation))
            EXPECT_EQ(phoneSet.count(phone), 1u) << phone;
        EXPECT_EQ(pronunciation.find("  "), std::string::npos) << line;
    }
    EXPECT_EQ(words, expected);
}

TEST(VrdataLexiconDatabase, TextTemplateWithItsSuperwordsSaysExactlyTheCommands) {
    std::map<std::string, std::vector<std::vector<std::string>>> superwords;
    for (const std::string& line : Lines(ReadBytes(kSet + "/lex/commands.wprn"))) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        std::string error;
        ASSERT_TRUE(ExpandSuperWord(line.substr(tab + 1), &superwords[line.substr(0, tab)], &error)) << error;
    }
    ASSERT_EQ(superwords.size(), 2u);
    std::set<std::string> accepted;
    size_t usingSuperwords = 0;
    for (const std::string& line : Lines(ReadBytes(kSet + "/lex/commands.tpl"))) {
        const std::vector<std::string> words = SplitWords(line.substr(0, line.find('#')));
        if (words.empty())
            continue;
        std::vector<std::string> phrases{""};
        for (const std::string& word : words) {
            const auto superword = superwords.find(word);
            std::vector<std::string> longer;
            for (const std::string& head : phrases) {
                if (superword == superwords.end())
                    longer.push_back(head + word);
                else
                    for (const auto& tail : superword->second)
                        longer.push_back(head + Joined(tail, ""));
            }
            phrases = longer;
            usingSuperwords += superword != superwords.end() ? 1 : 0;
        }
        for (const std::string& phrase : phrases)
            EXPECT_TRUE(accepted.insert(phrase).second) << "twice: " << phrase;
    }
    EXPECT_EQ(usingSuperwords, superwords.size());
    EXPECT_EQ(accepted, Phrases());
}

TEST(VrdataLexiconDatabase, XmlTemplateIsWellFormedAndSaysTheCommands) {
    const std::string xml = kSet + "/lex/commands.xml";
    EXPECT_EQ(RunProgram({"xmllint", "--noout", xml}), 0);
    // The checker does refuse a broken copy: an element left open.
    const std::string broken = ScratchPath("vrdata_lexdb_broken.xml");
    std::string text = ReadBytes(xml);
    WriteBytes(broken, text.substr(0, text.rfind("</commands>")));
    EXPECT_NE(RunProgram({"xmllint", "--noout", broken}), 0);
    std::set<std::string> phrases;
    for (const std::string& line : Lines(text)) {
        const size_t open = line.find("<NL>"), close = line.find("</NL>");
        if (open != std::string::npos && close != std::string::npos)
            phrases.insert(Joined(SplitWords(line.substr(open + 4, close - open - 4)), ""));
    }
    EXPECT_EQ(phrases, Phrases());
}

TEST(VrdataPhoneMap, MapOfTheFirstPassOverTheTrainingSpeech) {
    const std::string text = ReadBytes(kSet + "/lex/phones.map");
    const SMap map = ReadMap(text);
    ASSERT_TRUE(map.read);
    std::vector<std::string> phones;
    std::string error;
    ASSERT_TRUE(ReadPhoneList(kSet + "/lex/phones.lst", &phones, &error)) << error;
    std::vector<std::string> reference = phones;
    reference.insert(reference.end(), {"!ENTER", "!EXIT"});
    EXPECT_EQ(map.recognised, phones);
    EXPECT_EQ(map.reference, reference);
    // Estimated on the training utterances, every second one.
    const size_t training = Lines(ReadBytes(kSet + "/audio/train/list.txt")).size();
    EXPECT_NE(
        text.find(" over " + std::to_string((training + 1) / 2) + " utterances of audio/train (one in 2)."),
        std::string::npos);
    const size_t rows = phones.size(), columns = reference.size();
    EXPECT_EQ(map.scores[rows][columns], 0.0);
    // Each column is a distribution over the recognised phones and deletion (the floor adds a
    // little), and so are the insertions and the priors.
    double priors = 0.0;
    for (size_t f = 0; f <= columns; ++f) {
        double sum = 0.0;
        for (size_t r = 0; r <= rows; ++r)
            if (r < rows || f < columns)
                sum += std::exp(map.scores[r][f]);
        EXPECT_NEAR(sum, 1.0, 0.01) << (f < columns ? reference[f] : "none");
        priors += std::exp(map.priors[f]);
    }
    EXPECT_NEAR(priors, 1.0, 0.001);
    EXPECT_GT(map.total, 5000.0);
    // The first pass mostly recognises a phone as itself: in most phone columns the phone's own
    // row is the best; the phrase's start and end go with a pause.
    size_t own = 0;
    for (size_t f = 0; f < rows; ++f) {
        size_t best = 0;
        for (size_t r = 1; r < rows; ++r)
            best = map.scores[r][f] > map.scores[best][f] ? r : best;
        own += best == f ? 1 : 0;
    }
    EXPECT_GE(own, rows * 8 / 10);
    for (size_t f : {rows, rows + 1})
        for (size_t r = 1; r <= rows; ++r)
            EXPECT_GT(map.scores[0][f], map.scores[r][f]) << reference[f] << " " << r;
}

TEST(VrdataLexiconDatabase, TheFilesComeOutTheSameAgain) {
    const std::string again = ScratchPath("vrdata_lexdb_again");
    RunProgram({"mkdir", "-p", again + "/lex"});
    std::string error;
    ASSERT_TRUE(WriteLexiconDatabase(again, &error)) << error;
    for (const char* name : {"commands.dic", "commands.tpl", "commands.wprn", "commands.xml"})
        EXPECT_EQ(ReadBytes(again + "/lex/" + name), ReadBytes(kSet + "/lex/" + name)) << name;
    ASSERT_TRUE(WritePhoneMap(kSet, again + "/lex/phones.map", &error)) << error;
    EXPECT_EQ(ReadBytes(again + "/lex/phones.map"), ReadBytes(kSet + "/lex/phones.map"));
    RunProgram({"rm", "-rf", again});
}
