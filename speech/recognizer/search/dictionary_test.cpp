/*
 * Takes a Dictionary through reading, adding, superwords, refused input, saving and clearing, and
 * compares what it accepts afterwards. The fixture gives each of its tests a new scratch folder,
 * phone map and Dictionary opened for "KR"; the DictionaryInit tests build their own. Lattices are
 * compared as sets of phone strings, so the shape of the network behind them does not matter. Many
 * tests look in two places, the entry from lookup() and the lattice of the same name in
 * grammarList(). They also follow two numbers that part ways: the index of an entry, which keeps
 * rising, and the size of the list, which counts names with a lattice.
 */
#include "search/dictionary.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/nstring.h"
#include "networks/ngrammararray.h"
#include "networks/nsearchlattice.h"
#include "search/dictionary_test_util.h"

using dictionary_test::Paths;
using dictionary_test::WriteFile;
using Set = std::set<std::string>;
// What the list's lookups by name give for a name they do not hold.
constexpr unsigned int kNoLattice = NNameHasher<NPatternArray<NSearchLattice>, NString>::kNone;

namespace {

// The Korean converter needs no model folder, so every test here can run it.
class DictionaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        dictionary_test::FillPhones(m_phones);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(m_dictionary.init(&m_phones, "KR", nullptr));
        EXPECT_EQ("", testing::internal::GetCapturedStdout());
    }

    std::string File(std::string const& name, std::string const& text) {
        return WriteFile(m_folder, name, text);
    }
    // Each call writes words.dic anew, so a second Read() in a test sees just its own text, while
    // the dictionary keeps what it had.
    bool Read(std::string const& text) { return m_dictionary.read(File("words.dic", text).c_str()); }
    Set PathsOf(const char* name) {
        dic_entry const* entry = m_dictionary.lookup(name);
        if (entry == nullptr || entry->lattice == nullptr)
            return {"<none>"};
        return Paths(*entry->lattice, m_phones);
    }
    unsigned int ListSize() const { return m_dictionary.grammarList()->size(); }
    Set ListPaths(const char* name) {
        NGrammarArray& list = *m_dictionary.grammarList();
        const unsigned int i = list.indexOf(NString(name));
        if (i == kNoLattice)
            return {"<none>"};
        return Paths(list[i], m_phones);
    }

    test_support::CTempFolder m_folder{"dictionary_test"};
    // Declared before m_dictionary and so destroyed after it: the dictionary is given a pointer to
    // this map.
    SymbolMap m_phones;
    Dictionary m_dictionary;
};

// The "(2)" is cut off, so the second line becomes another pronunciation of "read". Empty and
// blank lines take no index: read gets 0, write 1 and "end)" 2.
TEST_F(DictionaryTest, ReadJoinsAdjacentLinesDropsTheNumberAndTakesCrLf) {
    ASSERT_TRUE(Read("read r iy d\r\nread(2)\tr eh d  \r\n\r\n  \r\nwrite r a i t\r\nend) e n d\n"));
    EXPECT_EQ((Set{"r iy d", "r eh d"}), PathsOf("read"));
    EXPECT_EQ(nullptr, m_dictionary.lookup("read(2)"));
    EXPECT_EQ((Set{"r a i t"}), PathsOf("write"));
    // A ")" without a "(" stays part of the word.
    EXPECT_EQ((Set{"e n d"}), PathsOf("end)"));
    EXPECT_EQ(0, m_dictionary.lookup("read")->index);
    EXPECT_EQ(2, m_dictionary.lookup("end)")->index);
    EXPECT_EQ(3u, ListSize());
    EXPECT_EQ((Set{"r iy d", "r eh d"}), ListPaths("read"));
}

// Here the two lines of "read" are apart, so the second one has to be merged into an entry that is
// already complete.
TEST_F(DictionaryTest, AWordSeenAgainKeepsOneEntryAndOneListCopy) {
    const std::string path = File("words.dic", "read r iy d\nwrite r a i t\nread r eh d\n");
    ASSERT_TRUE(m_dictionary.read(path.c_str()));
    dic_entry const* read = m_dictionary.lookup("read");
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(0, read->index);
    EXPECT_EQ((Set{"r iy d", "r eh d"}), PathsOf("read"));
    EXPECT_EQ(2u, ListSize());
    EXPECT_EQ((Set{"r iy d", "r eh d"}), ListPaths("read"));

    // A second reading, and a word taken out and read again, change nothing.
    ASSERT_TRUE(m_dictionary.read(path.c_str()));
    // remove() takes the word from the dictionary but leaves its lattice in the list, which is why
    // the size stays 2.
    m_dictionary.remove("write");
    EXPECT_EQ(nullptr, m_dictionary.lookup("write"));
    EXPECT_EQ(2u, ListSize());
    ASSERT_TRUE(m_dictionary.read(File("more.dic", "write r a i t\nread r eh d\nread s a i d\n").c_str()));
    // The same pointer as before: a new pronunciation changes the entry in place, and callers may
    // go on holding it.
    EXPECT_EQ(read, m_dictionary.lookup("read"));
    EXPECT_EQ((Set{"r iy d", "r eh d", "s a i d"}), PathsOf("read"));
    EXPECT_EQ((Set{"r iy d", "r eh d", "s a i d"}), ListPaths("read"));
    EXPECT_EQ(2u, ListSize());
    // Indices 0 and 1 went to read and write in the first reading. A removed word that returns
    // gets a new index, not its old one.
    EXPECT_EQ(2, m_dictionary.lookup("write")->index);
    EXPECT_TRUE(m_dictionary.makeGML());
}

// A blank pronunciation is kept as an empty path, whether it is the whole line, the side of a "|"
// or a second line of the word. The unknown "zz" becomes 127, which Paths() prints as a number
// because the map holds no such symbol.
TEST_F(DictionaryTest, BlankPronunciationsAndUnknownPhones) {
    ASSERT_TRUE(Read("hush \t \r\nalone\nzap r zz d\nmaybe a | \nperhaps a\nperhaps\n"));
    for (const char* word : {"hush", "alone"}) {
        ASSERT_NE(nullptr, m_dictionary.lookup(word)) << word;
        EXPECT_EQ(1u, m_dictionary.lookup(word)->lattice->size()) << word;
        EXPECT_EQ((Set{""}), PathsOf(word)) << word;
    }
    EXPECT_EQ((Set{"r 127 d"}), PathsOf("zap"));
    EXPECT_EQ((Set{"a", ""}), PathsOf("maybe"));
    EXPECT_EQ((Set{"a", ""}), PathsOf("perhaps"));
}

// "KT" is read with the made-up pronunciation x, so a run of the converter on it would show in the
// paths.
TEST_F(DictionaryTest, AddRunsTheConverterOnlyForNewWords) {
    ASSERT_TRUE(Read("KT x\n"));
    dic_entry const* known = m_dictionary.lookup("KT");
    EXPECT_EQ(known, m_dictionary.add("KT"));
    EXPECT_EQ((Set{"x"}), PathsOf("KT"));

    dic_entry const* added = m_dictionary.add("3");
    ASSERT_NE(nullptr, added);
    EXPECT_EQ(1, added->index);
    EXPECT_EQ((Set{"s a M"}), PathsOf("3"));
    EXPECT_EQ(added, m_dictionary.add("3"));
    EXPECT_EQ(2u, ListSize());
}

// The symbol moves the index on to 1, but without a lattice it gets no place in the list.
TEST_F(DictionaryTest, SymbolEntriesTakeAnIndexButNoLattice) {
    ASSERT_TRUE(Read("a a\n"));
    dic_entry const* leaf = m_dictionary.addSW("_LEAF", nullptr);
    ASSERT_NE(nullptr, leaf);
    EXPECT_EQ(nullptr, leaf->lattice);
    EXPECT_EQ(1, leaf->index);
    EXPECT_EQ(1u, ListSize());
    // A name that is there keeps what it has.
    EXPECT_EQ(leaf, m_dictionary.addSW("_LEAF", "a"));
    EXPECT_EQ(nullptr, leaf->lattice);
    EXPECT_EQ(m_dictionary.lookup("a"), m_dictionary.addSW("a", "( b )"));
    EXPECT_EQ((Set{"a"}), PathsOf("a"));
    EXPECT_EQ(1u, ListSize());
}

// In "sequence" the token "//b" is skipped and the b after it is used. In "nested" the optional
// group holds a group of alternatives, so a stands alone or is followed by either one and another
// a.
TEST_F(DictionaryTest, SuperwordsAcceptWhatTheirExpressionSays) {
    ASSERT_TRUE(Read("a a\nb g u\nc k e\n"));
    struct Case {
        const char* name;
        const char* expression;
        Set paths;
    } const cases[] = {
        {"groups", "( a | b ) [ c ]", {"a", "g u", "a k e", "g u k e"}},
        {"nested", "a [ ( b | c ) a ]", {"a", "a g u a", "a k e a"}},
        {"sequence", "a //b b\tc\r\n", {"a g u k e"}},
        {"empty", "", {""}},
    };
    for (Case const& c : cases) {
        dic_entry const* entry = m_dictionary.addSW(c.name, c.expression);
        ASSERT_NE(nullptr, entry) << c.expression;
        EXPECT_EQ(c.paths, PathsOf(c.name)) << c.expression;
        EXPECT_EQ(c.paths, ListPaths(c.name)) << c.expression;
    }
    // Three words read and four superwords, one list entry each; using a word as a part adds no
    // further copy.
    EXPECT_EQ(3u + 4u, ListSize());

    // Without blanks the operators are part of one word, which the converter then spells.
    ASSERT_NE(nullptr, m_dictionary.addSW("joined", "(a|b)"));
    ASSERT_NE(nullptr, m_dictionary.lookup("(a|b)"));
    EXPECT_EQ(PathsOf("(a|b)"), PathsOf("joined"));
    EXPECT_EQ((Set{"a"}), PathsOf("a"));
}

TEST_F(DictionaryTest, RefusedExpressionsAddNoSuperword) {
    // Three lines of one word, apart, make a lattice too wide for one byte per unit.
    std::string wide;
    const char* const phones[] = {"r", "iy", "d", "eh", "a", "g", "u", "k", "e", "i", "t", "s", "M"};
    for (int line = 0; line < 3; ++line) {
        wide += "wide";
        // Each line steps through the 13 phones at its own stride, 2, 3 or 4. The i / 13 shifts
        // every round by one: at stride 2 the first round starts at phone 0 and the second at (26
        // + 1) % 13 = 1, so the rounds differ.
        for (int i = 0; i < 100; ++i)
            wide += std::string(" ") + phones[(i * (line + 2) + i / 13) % 13];
        // The word between keeps the lines from being joined as adjacent ones. Each has a little
        // over 200 characters, and two of them would not fit the limit of 399.
        wide += "\nsep a\n";
    }
    ASSERT_TRUE(Read("a a\n" + wide));
    ASSERT_NE(1u, m_dictionary.lookup("wide")->lattice->encoding());
    ASSERT_NE(nullptr, m_dictionary.addSW("_SYM", nullptr));
    const unsigned int listSize = ListSize();

    // The first five fail on their brackets, ") a (" although it has one of each. The others fail
    // on a part: a symbol without a lattice, a lattice that is too wide, and the superword itself.
    for (const char* expression :
         {"( a", "a )", "( a ]", "[ a )", ") a (", "( _SYM )", "a wide", "a bad bad"}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(nullptr, m_dictionary.addSW("bad", expression)) << expression;
        EXPECT_NE("", testing::internal::GetCapturedStderr()) << expression;
        EXPECT_EQ(nullptr, m_dictionary.lookup("bad")) << expression;
        EXPECT_EQ(listSize, ListSize()) << expression;
    }
    // The next superword gets the next index: the refused ones took none.
    const int next = m_dictionary.lookup("_SYM")->index + 1;
    EXPECT_EQ(next, m_dictionary.addSW("good", "a")->index);
}

// Each limit is passed by a line of its own, and the lines around it must still be read.
TEST_F(DictionaryTest, InputPastTheBuffersIsRefusedWithAMessage) {
    const std::string longWord(Dictionary::kMaxWord + 1, 'w');
    const std::string longLine = "line " + std::string(Dictionary::kMaxLine, 'a');
    std::string pronunciation = "a";
    // Adds " a" while it fits, which ends at the longest pronunciation of this form that is still
    // accepted.
    while (pronunciation.size() + 2 <= static_cast<size_t>(Dictionary::kMaxPronunciation))
        pronunciation += " a";
    // Two alternatives of 197 characters fit with " | " between them; a third does not.
    const std::string half = pronunciation.substr(0, 197);
    // 197 + 3 + 197 makes 397 characters. The third alternative, " | g", would bring it to 401,
    // past 399.
    std::string otherHalf = half;
    // Other phones than the first half, since two equal alternatives would count as one path in
    // the set.
    for (char& c : otherHalf)
        c = c == 'a' ? 'k' : c;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Read(longWord + " a\n" + longLine + "\nfull " + pronunciation + "\nhalf " + half + "\nhalf " +
                     otherHalf + "\nhalf g\nok k\n"));
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, messages.find("longer than 49 characters")) << messages;
    EXPECT_NE(std::string::npos, messages.find("longer than 1023 characters")) << messages;
    EXPECT_NE(std::string::npos, messages.find("pronunciations of half longer than 399")) << messages;
    EXPECT_EQ(nullptr, m_dictionary.lookup(longWord.c_str()));
    EXPECT_EQ(nullptr, m_dictionary.lookup("line"));
    ASSERT_NE(nullptr, m_dictionary.lookup("full"));
    // The alternative that did not fit is dropped, and the two before it stay.
    EXPECT_EQ(2u, PathsOf("half").size());
    EXPECT_EQ((Set{"k"}), PathsOf("ok"));

    testing::internal::CaptureStderr();
    // add() refuses an overlong, empty or null word by returning nullptr, and enters nothing.
    EXPECT_EQ(nullptr, m_dictionary.add(longWord.c_str()));
    EXPECT_EQ(nullptr, m_dictionary.add(""));
    EXPECT_EQ(nullptr, m_dictionary.add(nullptr));
    EXPECT_NE("", testing::internal::GetCapturedStderr());
    EXPECT_EQ(nullptr, m_dictionary.lookup(longWord.c_str()));
}

// This message goes to stdout, unlike the refusals above, which go to stderr.
TEST_F(DictionaryTest, AMissingFileIsReportedAndAddsNothing) {
    testing::internal::CaptureStdout();
    const std::string missing = m_folder.File("none.dic");
    EXPECT_FALSE(m_dictionary.read(missing.c_str()));
    EXPECT_EQ("There is no dictionary file: " + missing + "\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(0u, ListSize());
}

TEST_F(DictionaryTest, SavedGrammarListReadsBackWithOneLatticePerEntry) {
    ASSERT_TRUE(Read("read r iy d\nwrite r a i t\nread r eh d\nb g u\n"));
    ASSERT_NE(nullptr, m_dictionary.add("KT"));
    ASSERT_NE(nullptr, m_dictionary.addSW("phrase", "read [ b ]"));
    ASSERT_NE(nullptr, m_dictionary.addSW("_ROOT", nullptr));
    const std::string file = m_folder.File("words.gml");
    ASSERT_TRUE(m_dictionary.saveGML(file.c_str()));

    NGrammarArray list;
    list.read(NString(file.c_str()));
    // Three words read, one added and one superword. "_ROOT" has no lattice and is not in the
    // saved list.
    ASSERT_EQ(5u, list.size());
    list.initReverseLookup();
    for (const char* name : {"read", "write", "b", "KT", "phrase"}) {
        const unsigned int i = list(NString(name));
        ASSERT_NE(kNoLattice, i) << name;
        EXPECT_EQ(PathsOf(name), Paths(list[i], m_phones)) << name;
    }
    // Two pronunciations of "read", each with and without the optional b, make four paths.
    EXPECT_EQ((Set{"r iy d", "r eh d", "r iy d g u", "r eh d g u"}),
              Paths(list[list(NString("phrase"))], m_phones));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(m_dictionary.saveGML(m_folder.File("no/such/folder.gml").c_str()));
    EXPECT_NE("", testing::internal::GetCapturedStderr());
}

// a and b took 0 and 1. After clear() the word a is new to the dictionary and gets 2, but the list
// still holds its name and stays at two entries.
TEST_F(DictionaryTest, ClearKeepsTheIndexRunningAndTheListFreeOfDuplicates) {
    ASSERT_TRUE(Read("a a\nb g u\n"));
    m_dictionary.clear();
    EXPECT_EQ(nullptr, m_dictionary.lookup("a"));
    ASSERT_TRUE(Read("a a\n"));
    EXPECT_EQ(2, m_dictionary.lookup("a")->index);
    EXPECT_EQ(2u, ListSize());
    EXPECT_TRUE(m_dictionary.makeGML());
}

// Blank, tab and line ends separate the phones, and an unknown one becomes 127 instead of failing
// the call. The array belongs to the caller, who frees it with delete[].
TEST_F(DictionaryTest, PhonemesToIndices) {
    int count = -1;
    IDX_TYPE* indices = m_dictionary.Phonemes2index(" r\tiy zz\r\n", count);
    ASSERT_EQ(3, count);
    EXPECT_EQ(m_phones.Sym2Idx("r"), indices[0]);
    EXPECT_EQ(m_phones.Sym2Idx("iy"), indices[1]);
    EXPECT_EQ(127, indices[2]);
    delete[] indices;

    // Without init() there is no phone map, and the call gives nullptr and a message.
    Dictionary bare;
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, bare.Phonemes2index("r", count));
    EXPECT_EQ("Before Phoneme2index(), set phonomap first\r\n", testing::internal::GetCapturedStderr());
    EXPECT_EQ(nullptr, bare.symbolMap());
    EXPECT_EQ(&m_phones, m_dictionary.symbolMap());
}

// The folder does not exist and init() still succeeds, so Spanish does not depend on it. The
// list's token map gets one symbol per phone of the map.
TEST(DictionaryInit, SpanishOpensWithoutAFolderAndPrintsNothing) {
    SymbolMap phones;
    dictionary_test::FillPhones(phones);
    Dictionary dictionary;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(dictionary.init(&phones, "SP", "/no/such/folder"));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    ASSERT_NE(nullptr, dictionary.grammarList());
    EXPECT_EQ(static_cast<unsigned int>(phones.size()), dictionary.grammarList()->firstTokenMap().size());
}

// Each call must fail by its return value and not touch a list or converter that is not there yet.
TEST(DictionaryInit, BeforeInitNothingIsAdded) {
    Dictionary dictionary;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(dictionary.read("words.dic"));
    EXPECT_EQ(nullptr, dictionary.add("a"));
    EXPECT_EQ(nullptr, dictionary.addSW("s", "a"));
    EXPECT_FALSE(dictionary.makeGML());
    EXPECT_EQ(nullptr, dictionary.grammarList());
    EXPECT_NE("", testing::internal::GetCapturedStderr());
    testing::internal::GetCapturedStdout();
}

}  // namespace
