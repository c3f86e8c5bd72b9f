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
#include "search/accepted_phrases.h"
#include "search/phonomap.h"
#include "search/tsvmm2.h"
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

// The map as the lexicon search reads it, from a file of the test's own.
bool ReadMap(PhonoMap& map, const std::string& text, const char* name) {
    const std::string path = ScratchPath(name);
    WriteBytes(path, text);
    return map.read(path.c_str());
}

IDX_TYPE Index(int i) {
    return static_cast<IDX_TYPE>(i);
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
    EXPECT_FALSE(confusions.add({{"a", "a"}, {"", ""}}, &error));
    EXPECT_EQ(confusions.count("a", "a"), 2.0);  // the refused list counted nothing

    PhonoMap map;
    ASSERT_TRUE(ReadMap(map, confusions.text(), "vrdata_lexdb_small.map"));
    ASSERT_EQ(map.refSymbolCount(), 5);
    ASSERT_EQ(map.recSymbolCount(), 3);
    EXPECT_STREQ(map.Index2RefSym(3), "!ENTER");
    EXPECT_STREQ(map.Index2RefSym(4), "!EXIT");
    EXPECT_STREQ(map.Index2RecSym(2), "b");
    // Column "a": a 2, b 1, deleted 1 of 4.
    EXPECT_NEAR(map.GetPr(1, 1), std::log(0.5), 1e-4);
    EXPECT_NEAR(map.GetPr(2, 1), std::log(0.25), 1e-4);
    EXPECT_NEAR(map.GetPr(-1, 1), std::log(0.25), 1e-4);
    // Never seen: the floor; the insertion column holds the one insertion, of "a".
    EXPECT_NEAR(map.GetPr(0, 1), std::log(1e-4), 1e-4);
    EXPECT_NEAR(map.GetPr(1, -1), 0.0, 1e-6);
    EXPECT_NEAR(map.GetPr(-1, -1), 0.0, 1e-9);
    // Of the total of 10 counts the insertion holds 1 and the columns sil 1, a 4, b 1, !ENTER 1 and
    // !EXIT 2: the map's priors and total give each column's count over the non-insertions' share.
    const double counts[] = {1, 4, 1, 1, 2};
    for (int f = 0; f < 5; ++f)
        EXPECT_NEAR(map.GetZeroCountPr(Index(f)), -std::log(counts[f] / 0.9), 1e-4) << f;
}

TEST(VrdataLexiconDatabase, DictionaryHoldsThePauseAndTheCommandWordsButThoseLeftToTheConverter) {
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
    // The pause, which the rescorer expands between the first pass's words, stands for itself.
    expected.insert(kPause);
    vocabulary[kPause] = kPause;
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
    const std::string path = kSet + "/lex/phones.map";
    PhonoMap map;
    ASSERT_TRUE(map.read(path.c_str()));
    std::vector<std::string> phones;
    std::string error;
    ASSERT_TRUE(ReadPhoneList(kSet + "/lex/phones.lst", &phones, &error)) << error;
    const int rows = static_cast<int>(phones.size()), columns = rows + 2;
    ASSERT_EQ(map.recSymbolCount(), rows);
    ASSERT_EQ(map.refSymbolCount(), columns);
    for (int i = 0; i < rows; ++i) {
        EXPECT_EQ(map.Index2RecSym(Index(i)), phones[i]);
        EXPECT_EQ(map.Index2RefSym(Index(i)), phones[i]);
    }
    // The symbols the search aligns by name.
    const IDX_TYPE start = map.RefSym2Index("!ENTER"), end = map.RefSym2Index("!EXIT");
    EXPECT_EQ(start, rows);
    EXPECT_EQ(end, rows + 1);
    EXPECT_EQ(map.RefSym2Index("sil"), 0);
    // Estimated on the training utterances and their band-limited copies, every second one of each.
    const size_t training = Lines(ReadBytes(kSet + "/audio/train/list.txt")).size(),
                 copies = Lines(ReadBytes(kSet + "/audio/train_band/list.txt")).size();
    ASSERT_GT(copies, 0u);
    EXPECT_NE(ReadBytes(path).find(" over " + std::to_string((training + 1) / 2) +
                                   " utterances of audio/train and " + std::to_string((copies + 1) / 2) +
                                   " utterances of audio/train_band (one in 2)."),
              std::string::npos);
    // Each column is a distribution over the recognised phones and deletion (the floor adds a
    // little), and so are the insertions.
    for (int f = -1; f < columns; ++f) {
        double sum = 0.0;
        for (int r = f < 0 ? 0 : -1; r < rows; ++r)
            sum += std::exp(map.GetPr(Index(r), Index(f)));
        EXPECT_NEAR(sum, 1.0, 0.01) << (f < 0 ? "none" : map.Index2RefSym(Index(f)));
    }
    // The first pass mostly recognises a phone as itself: in most phone columns the phone's own
    // row is the best; the phrase's start and end go with a pause.
    int own = 0;
    for (int f = 0; f < rows; ++f) {
        int best = 0;
        for (int r = 1; r < rows; ++r)
            best = map.GetPr(Index(r), Index(f)) > map.GetPr(Index(best), Index(f)) ? r : best;
        own += best == f ? 1 : 0;
    }
    EXPECT_GE(own, rows * 8 / 10);
    for (IDX_TYPE f : {start, end})
        for (int r = 1; r < rows; ++r)
            EXPECT_GT(map.GetPr(0, f), map.GetPr(Index(r), f)) << map.Index2RefSym(f) << " " << r;
}

// What the lexicon search loads from OUT/lex/: both templates accept exactly the commands, the
// text one through its superwords, and the words the dictionary leaves out come from the converter.
TEST(VrdataLexiconDatabase, BothTemplatesThroughTheLoaderAcceptExactlyTheCommands) {
    for (const char* name : {"commands.tpl", "commands.xml"}) {
        TSVMM2 database;
        ASSERT_TRUE(database.init(NString((kSet + "/lex/phones.map").c_str()), NString("KR"), NString("")));
        ASSERT_TRUE(database.loadDatabase(NString((kSet + "/lex/" + name).c_str()))) << name;
        std::set<std::string> phrases;
        for (const std::string& phrase : acceptedPhrases(*database.network(), 100))
            EXPECT_TRUE(phrases.insert(Joined(SplitWords(phrase), "")).second)
                << name << ": twice " << phrase;
        EXPECT_EQ(phrases, Phrases()) << name;
        for (const std::string& word : WordsLeftToTheConverter()) {
            const dic_entry* entry = database.dictionary()->lookup(EucKr(word).c_str());
            ASSERT_NE(entry, nullptr) << name << ": " << word;
            EXPECT_NE(entry->lattice, nullptr) << name << ": " << word;
        }
    }
}

// `vrtool lexicon` on the text template: the phone paths of the words the converter supplies are
// the vocabulary's pronunciations, and a superword's are those of the phrases it stands for.
TEST(VrdataLexiconDatabase, TheToolShowsThePronunciationsTheLoaderMade) {
    std::map<std::string, std::string> vocabulary;
    for (const std::string& line : Lines(ReadBytes(kSet + "/vocab.txt")))
        vocabulary[line.substr(0, line.find('\t'))] = line.substr(line.find('\t') + 1);
    const std::string gml = ScratchPath("vrdata_lexdb_commands.gml");
    int status = -1;
    const std::string output =
        ProgramOutput({VRTOOL_PATH, "lexicon", "--phonomap", kSet + "/lex/phones.map", "--g2p", "KR",
                       kSet + "/lex/commands.tpl", "--lookup", EucKr("여기"), EucKr("시작"), "CLEAN",
                       "CHARGE", "--save-gml", gml},
                      status);
    EXPECT_EQ(status, 0);
    std::map<std::string, std::set<std::string>> paths;
    for (const std::string& line : Lines(output))
        paths[line.substr(0, line.find('\t'))].insert(line.substr(line.find('\t') + 1));
    auto pronounced = [&](std::initializer_list<const char*> words) {
        std::vector<std::string> phones;
        for (const char* word : words)
            phones.push_back(vocabulary[EucKr(word)]);
        return Joined(phones, " ");
    };
    using Set = std::set<std::string>;
    EXPECT_EQ(paths[EucKr("여기")], Set{pronounced({"여기"})});
    EXPECT_EQ(paths[EucKr("시작")], Set{pronounced({"시작"})});
    EXPECT_EQ(paths["CLEAN"], (Set{pronounced({"청소해"}), pronounced({"여기", "청소해"})}));
    EXPECT_EQ(paths["CHARGE"], (Set{pronounced({"충전해"}), pronounced({"충전"})}));
    EXPECT_NE(ReadBytes(gml), "<missing>");
}

TEST(VrdataLexiconDatabase, TheFilesComeOutTheSameAgain) {
    const std::string again = ScratchPath("vrdata_lexdb_again");
    RunProgram({"mkdir", "-p", again + "/lex"});
    std::string error;
    ASSERT_TRUE(WriteLexiconDatabase(again, &error)) << error;
    for (const char* name : {"commands.dic", "commands.tpl", "commands.wprn", "commands.xml"})
        EXPECT_EQ(ReadBytes(again + "/lex/" + name), ReadBytes(kSet + "/lex/" + name)) << name;
    ASSERT_TRUE(WritePhoneMap(kSet, kSet, "", again + "/lex/phones.map", &error)) << error;
    EXPECT_EQ(ReadBytes(again + "/lex/phones.map"), ReadBytes(kSet + "/lex/phones.map"));
    RunProgram({"rm", "-rf", again});
}
