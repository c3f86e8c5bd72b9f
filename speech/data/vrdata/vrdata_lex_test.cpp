// The dictionaries and grammars of OUT/lex/ load into the recogniser's own classes: the phone
// set, both dictionary formats, the phone dictionary and the grammars, which say the command
// phrases and nothing else.
#include "vrdata_lex.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/nconfig.h"
#include "base/nfile_test_util.h"
#include "base/nstring_std.h"
#include "networks/nphonenetwork.h"
#include "networks/nstringnetwork.h"
#include "networks/nwordnetwork.h"
#include "networks/sqpattern.h"
#include "networks/tsdictionary.h"
#include "vrdata_plan.h"

namespace {

using namespace OSAC;

const std::string kLex = ScratchPath("vrdata_lex_test");

std::string Written(std::string const& name) {
    return ReadBytes(kLex + "/lex/" + name);
}

// Reads a grammar file into a string network. The text is split at blanks and line ends because
// loadRegex takes a list of tokens, so the file's closing line end is no part of the grammar. A
// refused grammar is reported with EXPECT_TRUE, since the ASSERT macros cannot be used in a
// function that returns a value.
NStringNetwork Grammar(std::string const& name) {
    std::string text = Written(name);
    NStringNetwork network;
    network.setScale(1.0f);
    EXPECT_TRUE(network.loadRegex(NString(text.c_str()).split(NString(" \t\r\n"), 0xFFFFFFFFu), false))
        << name;
    return network;
}

// The word sequences from the start nodes to the end nodes of an acyclic word network.
std::set<std::string> Sentences(NWordNetwork const& words, NPronDict const& dict) {
    std::set<std::string> sentences;
    // The text is passed by value, so each branch extends its own copy of the prefix. Nothing
    // marks visited nodes: a network with a cycle would recurse without end, which is why the word
    // loop is not checked this way.
    std::function<void(unsigned int, std::string)> walk = [&](unsigned int node, std::string text) {
        // A node's content is used directly as an index into `dict`, so the network must hold word
        // nodes only, numbered by this same dictionary.
        text += (text.empty() ? "" : " ") + std::string(dict[words.node(node).content].orth().pointer());
        if (words.outArcs(node).size() == 0)
            sentences.insert(text);
        for (auto* p = words.outArcs(node).firstElement(); p != nullptr; p = p->m_pNext)
            walk(words.arc(p->m_tValue).to, text);
    };
    const NLinkedList<unsigned int> starts = words.startNodes();
    for (auto* s = starts.firstElement(); s != nullptr; s = s->m_pNext)
        walk(s->m_tValue, "");
    return sentences;
}

// The files are written once for the whole suite and the tests only read them, so no test depends
// on another having run. A test that changed a file under kLex would break that.
struct LexiconTest : ::testing::Test {
    static void SetUpTestSuite() {
        // Only the root has to exist beforehand; WriteLexicon makes the lex folder in it.
        RunProgram({"mkdir", "-p", kLex});
        std::string error;
        ASSERT_TRUE(WriteLexicon(kLex, CorpusSources{VRDATA_SOURCE_DIR, "", "", ""}, &error)) << error;
    }
    static void TearDownTestSuite() { RunProgram({"rm", "-rf", kLex}); }
};

}  // namespace

TEST_F(LexiconTest, DictionariesReadInBothFormatsOverThePhoneSet) {
    TSDictionary holder;
    holder.loadPhoneSet(NString((kLex + "/lex/phones.lst").c_str()));
    holder.loadDictionary(NString((kLex + "/lex/words.dict").c_str()));
    NTokenMap const& phones = *holder.phoneSetP();
    // PhoneNames lists the pause and then one phone per letter of the initials, vowels and finals,
    // so 43 means 42 letters. A change to the alphabet changes this number.
    ASSERT_EQ(phones.size(), 43u);
    EXPECT_EQ(std::string(phones[0].pointer()), "sil");
    NPronDict const& words = *holder.dictP();
    CVocabulary vocabulary;
    std::string error;
    ASSERT_TRUE(vocabulary.read(std::string(VRDATA_SOURCE_DIR) + "/vocabulary.txt", &error)) << error;
    // The vocabulary and the pause word, which sorts first.
    ASSERT_EQ(words.size(), vocabulary.words().size() + 1);
    EXPECT_EQ(std::string(words[0].orth().pointer()), "sil");
    ASSERT_EQ(words[0].pron().size(), 1u);
    EXPECT_EQ(words[0].pron().head().numPhones(), 1u);
    // Phone 0 is the pause, as checked above through phones[0].
    EXPECT_EQ(words[0].pron().head().phone(0), 0u);
    // EUC-KR words otherwise: every first byte is above the ASCII range.
    for (unsigned int w = 1; w < words.size(); ++w) {
        EXPECT_GE(static_cast<unsigned char>(words[w].orth()[0]), 0x80u) << w;
        EXPECT_EQ(words[w].pron().size(), 1u);
    }

    // Both files are written from the same text, so this checks that the HTK reader takes the
    // tab-separated lines to the same words and phones. Sharing `phones` makes the phone indices
    // of the two dictionaries comparable.
    NPronDict htk(&phones);
    htk.read(NString((kLex + "/lex/words.htkdict").c_str()), HTKFormat);
    ASSERT_EQ(htk.size(), words.size());
    for (unsigned int w = 0; w < words.size(); ++w) {
        EXPECT_EQ(htk[w].orth(), words[w].orth());
        // Comparing the first pronunciation is enough because the loop above expects exactly one
        // per word.
        EXPECT_TRUE(htk[w].pron().head() == words[w].pron().head()) << w;
    }

    NPronDict phoneWords(&phones);
    phoneWords.read(NString((kLex + "/lex/phones.dict").c_str()), TalemontFormat);
    ASSERT_EQ(phoneWords.size(), phones.size());
    for (unsigned int w = 0; w < phoneWords.size(); ++w) {
        NPron const& pron = phoneWords[w].pron().head();
        ASSERT_EQ(pron.numPhones(), 1u);
        // The comparison goes through the phone index and not through `w`: phones.dict is sorted
        // by bytes, while phones.lst keeps the order of the alphabet, so entry w need not be phone
        // w.
        EXPECT_EQ(phones[pron.phone(0)], phoneWords[w].orth());
    }
}

TEST_F(LexiconTest, CommandGrammarsSayTheCommandPhrasesAndTheLoopsEveryWord) {
    TSDictionary holder;
    holder.loadPhoneSet(NString((kLex + "/lex/phones.lst").c_str()));
    holder.loadDictionary(NString((kLex + "/lex/words.dict").c_str()));
    NPronDict const& dict = *holder.dictP();
    // The expected sentences are built from the source phrases, converted to EUC-KR and joined by
    // single blanks, exactly as Sentences joins the words it walks over.
    std::set<std::string> phrases;
    for (auto const& phrase : CommandPhrases()) {
        std::string text;
        for (std::string const& word : phrase) {
            std::string euckr;
            std::string error;
            ASSERT_TRUE(ToEucKr(word, &euckr, &error)) << error;
            text += (text.empty() ? "" : " ") + euckr;
        }
        phrases.insert(text);
    }

    NStringNetwork commands = Grammar("commands.regex");
    // Null nodes have to go before the word network is made, because Sentences looks up every node
    // it meets as a dictionary word.
    commands.expandNulls(NString(), EXACT, false, false);
    NWordNetwork fromRegex(commands, &dict);
    // Equality of the sets works both ways: a phrase the grammar lost and a sentence it allows
    // beyond the phrases both fail.
    EXPECT_EQ(Sentences(fromRegex, dict), phrases);

    // The network file writes the first phrase's first word as node 0 and hangs the later words of
    // every phrase from it: "a b" and "a c" become the nodes a, b, c with arcs 0-1 and 0-2.
    // Equality therefore also shows that all phrases start with the same keyword; a phrase with
    // another first word would come out under the wrong one.
    NWordNetwork fromFile(&dict);
    fromFile.setScale(1.0f);
    fromFile.read(NString((kLex + "/lex/commands.net").c_str()));
    EXPECT_EQ(Sentences(fromFile, dict), phrases);

    // The loop repeats freely and has no finite set of sentences, so its nodes' words are
    // collected instead. Its nulls are not expanded here, hence the test for empty content.
    NStringNetwork loop = Grammar("loop.regex");
    std::set<std::string> looped;
    for (unsigned int n = 2; n < loop.numNodes(); ++n)
        if (loop.node(n).content.length() > 0)
            looped.insert(loop.node(n).content.pointer());
    // Every word but the pause.
    EXPECT_EQ(looped.size(), dict.size() - 1);
    EXPECT_EQ(looped.count("sil"), 0u);

    NTokenMap const& phones = *holder.phoneSetP();
    NPronDict phoneWords(&phones);
    phoneWords.read(NString((kLex + "/lex/phones.dict").c_str()), TalemontFormat);
    // The phone loop is taken one level further, down to phones: each word of phones.dict is a
    // single phone, so the expanded network has to reach as many different symbols as the phone
    // set has.
    NStringNetwork phoneLoop = Grammar("phones.regex");
    phoneLoop.expandNulls(NString(), EXACT, false, false);
    NWordNetwork phoneGrammar(phoneLoop, &phoneWords);
    NPhoneNetwork walked(&phones, &phoneWords, &phoneGrammar);
    walked.expandFully();
    std::set<unsigned short> reached;
    for (unsigned int n = 0; n < walked.numNodes(); ++n)
        reached.insert(walked.node(n).content);
    EXPECT_EQ(reached.size(), phones.size());
}

TEST_F(LexiconTest, WordGrammarListHoldsOneLatticePerWord) {
    TSDictionary holder;
    holder.loadPhoneSet(NString((kLex + "/lex/phones.lst").c_str()));
    holder.loadDictionary(NString((kLex + "/lex/words.dict").c_str()));
    NPronDict const& dict = *holder.dictP();
    SQPattern pattern;
    pattern.init(*holder.phoneSetP());
    pattern.load(NString((kLex + "/lex/words.gml").c_str()));
    NGrammarArray& list = *pattern.get();
    // From here on one index serves both the list and the dictionary, so the sizes must agree
    // before the loop starts.
    ASSERT_EQ(list.size(), dict.size());
    NSymbolNetwork network(holder.phoneSetP());
    network.setScale(1.0f);
    for (unsigned int w = 0; w < dict.size(); ++w) {
        // Looking a word up by its spelling must give its dictionary index, so the list keeps the
        // dictionary's order.
        EXPECT_EQ(list(dict[w].orth()), w);
        // One path per pronunciation, of its phones.
        list[w].setNetwork(network);
        std::set<std::vector<unsigned int>> paths;
        std::function<void(unsigned int, std::vector<unsigned int>)> walk =
            [&](unsigned int node, std::vector<unsigned int> path) {
                // Null nodes add nothing to the path, so a lattice with nulls at its ends or
                // joints still compares equal to the bare phone sequence.
                if (network.node(node).content != NSymbolNetwork::kNullSymbol)
                    path.push_back(network.node(node).content);
                if (network.outArcs(node).size() == 0)
                    paths.insert(path);
                for (auto* p = network.outArcs(node).firstElement(); p != nullptr; p = p->m_pNext)
                    walk(network.arc(p->m_tValue).to, path);
            };
        // The walk starts from node 0 alone, so every pronunciation must be reachable from there.
        walk(0, {});
        std::set<std::vector<unsigned int>> prons;
        for (auto* p = dict[w].pron().firstElement(); p != nullptr; p = p->m_pNext) {
            std::vector<unsigned int> phones;
            for (unsigned int i = 0; i < p->m_tValue.numPhones(); ++i)
                phones.push_back(p->m_tValue.phone(i));
            prons.insert(phones);
        }
        EXPECT_EQ(paths, prons) << dict[w].orth().pointer();
    }
}

// The data set's copies must match fresh output byte for byte. A change to the vocabulary, the
// command phrases or the writers therefore needs the set written anew, and the output must not
// vary from run to run.
TEST_F(LexiconTest, TheDataSetHoldsTheSameFiles) {
    for (const char* name : {"words.dict", "words.htkdict", "phones.lst", "phones.dict", "commands.regex",
                             "loop.regex", "phones.regex", "commands.net", "words.gml"})
        EXPECT_EQ(ReadBytes(std::string(VRDATA_SET) + "/lex/" + name), Written(name)) << name;
}

TEST_F(LexiconTest, GrammarSectionsNameTheModelsDictionariesAndGrammars) {
    std::string sections, error;
    ASSERT_TRUE(GrammarSections(kLex, &sections, &error)) << error;
    NConfig config;
    // "ROOT" takes the place of $(NROOT) in the sections, which is how the dictionary paths
    // checked at the end come to start with it.
    config.loadString(NString(sections.c_str()), NString("ROOT"), NString("engine.cfg"));
    const std::string loop = Written("loop.regex"), phones = Written("phones.regex");
    // The commands with a pause allowed around them and between their words.
    std::string commands = "REGEX: [ sil ] ( ";
    {
        std::istringstream phrases(Written("commands.regex"));
        std::string token, previous;
        while (phrases >> token) {
            // Rebuilds the paused form independently of the code under test: an optional pause
            // goes between two words but not beside a bar, so "a b | a c" becomes "a [ sil ] b | a
            // [ sil ] c".
            if (!previous.empty())
                commands += previous != "|" && token != "|" ? " [ sil ] " : " ";
            commands += token;
            previous = token;
        }
    }
    commands += " ) [ sil ]";
    // The phone loop is expected as it stands in its file, less the line end, because the pause is
    // already one of its phones; the two word grammars need it added.
    const struct {
        const char* section;
        const char* dictionary;
        std::string grammar;
        float wordPenalty;
    } cases[] = {
        {"grammar_commands", "dict_words", commands, 0.0f},
        {"grammar_words", "dict_words",
         "REGEX: [ sil ] ( " + loop.substr(0, loop.rfind(')') + 1) + " [ sil ] ) *", -140.0f},
        {"grammar_phones", "dict_phones", "REGEX: " + phones.substr(0, phones.size() - 1), -20.0f},
    };
    for (const auto& c : cases) {
        NConfigSection const& section = config.section(NString(c.section));
        EXPECT_EQ(std::string(section.sOpt(NString("acoustic_models")).pointer()), "am") << c.section;
        EXPECT_EQ(std::string(section.sOpt(NString("dictionary")).pointer()), c.dictionary) << c.section;
        // Exact comparison of floats works here because 0, 1, -20 and -140 are all represented
        // without rounding.
        EXPECT_EQ(section.fOpt(NString("wordpenalty")), c.wordPenalty) << c.section;
        EXPECT_EQ(section.fOpt(NString("lmscale")), 1.0f) << c.section;
        EXPECT_EQ(section.iOpt(NString("enable_lattice")), 0) << c.section;
        // The expected value includes "REGEX:", so this also shows that the line was split at its
        // first colon only.
        const NString grammar = section.sOpt(NString("grammar_string"));
        EXPECT_EQ(ToStdString(grammar), c.grammar) << c.section;
    }
    for (const auto& dictionary : {std::make_pair("dict_words", "ROOT/lex/words.dict"),
                                   std::make_pair("dict_phones", "ROOT/lex/phones.dict")}) {
        NConfigSection const& section = config.section(NString(dictionary.first));
        EXPECT_EQ(std::string(section.sOpt(NString("phoneset_file")).pointer()), "ROOT/lex/phones.lst");
        EXPECT_EQ(std::string(section.sOpt(NString("dict_file")).pointer()), dictionary.second);
    }
}
