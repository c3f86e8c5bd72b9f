/*
 * Checks the letter-to-sound loader and converter through model files on disk. Layouts such as
 * SmallModel's pass through LtsFileBytes to ModelFile, which stores the bytes; CModel then loads
 * the path and releases the model when its scope ends. The convert tests compare phone strings,
 * and the refuse tests mainly expect a null model from bytes that are cut, altered or over a
 * limit. One test spells its bytes out by hand, so the format is also pinned without help from the
 * writer.
 */
#include "g2p/g2p_lts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "g2p/g2p_lts_writer.h"
#include "g2p/g2p_test_files.h"

namespace OSAC {
namespace {

// c: "ch<" before h, "k<" otherwise; h: silent after c; a: one leaf; x: two phones joined;
// e: silent at the word's end; t: the same phone as the letter before it when that is t.
std::vector<LtsTreeLayout> SmallModel() {
    // The z tree has three leaves, so its questions are nodes 3, 4 and 5. For "tz" node 3 finds t
    // on the left and goes to leaf 1, "s<". For "zaa" it goes on to node 4, which finds a letter
    // instead of padding two places to the right and ends in leaf 0, "z<".
    return {
        {"c", {"ch<", "k<"}, {{"n.name", "h", 0, 1}}},
        {"h", {"#", "hh>"}, {{"p.name", "c", 0, 1}}},
        {"a", {"ae1"}, {}},
        {"x", {"k<_s<"}, {}},
        {"e", {"#", "iy1"}, {{"n.name", "#", 0, 1}}},
        {"t", {"t<"}, {}},
        {"b", {"b<"}, {}},
        {"\xC3\xA9", {"ey1"}, {}},
        {"z", {"z<", "s<", "#"}, {{"p.name", "t", 1, 4}, {"n.n.name", "#", 5, 0}, {"#", "#", 0, 0}}},
    };
}

// Tests that pass the same name again reuse one path, so each model has to be loaded before the
// next bytes are written there.
std::string ModelFile(const std::string& name, const std::string& bytes) {
    const std::string path = G2pScratch() + "/" + name;
    G2pWrite(path, bytes);
    return path;
}

// Owns the loaded model for one scope. The destructor also runs after a refused load, so it hands
// on a null pointer then. Do not copy it: both copies would delete the same model.
struct CModel {
    CPTP_lts* model;
    explicit CModel(const std::string& path, int byteorder = 0)
        : model(CPTP_cartlts_load(nullptr, path.c_str(), byteorder, nullptr)) {}
    ~CModel() { CPTP_lts_delete(model); }
};

TEST(G2pLtsConvert, WordsOfTheSmallModelInBothByteOrders) {
    struct Case {
        const char* word;
        const char* phones;
    } const cases[] = {
        {"cat", "k< ae1 t<"},    // a question about the next letter
        {"chat", "ch< ae1 t<"},  // a "#" leaf writes nothing
        {"tt", "t<"},            // a repeated phone is written once
        {"tat", "t< ae1 t<"},    // ... but only beside itself
        {"ax", "ae1 k< s<"},     // "_" joins two phones
        {"be", "b<"},            // the padding answers beyond the word's end
        {"bee", "b< iy1"},
        {"qqq", ""},              // no tree for any letter
        {"b\xC3\xA9", "b< ey1"},  // a two-byte letter
    };
    for (int byteorder : {0, 1}) {
        const std::string path = ModelFile("small" + std::to_string(byteorder) + ".lts",
                                           LtsFileBytes(SmallModel(), byteorder != 0));
        // The file does not record its byte order in any field the writer emits, so the loader has
        // to be told the order used for writing.
        CModel model(path, byteorder);
        ASSERT_NE(nullptr, model.model) << byteorder;
        // The furthest question, "n.n.name", looks two letters away, so two padding characters are
        // expected on each side.
        EXPECT_EQ(2, model.model->width);
        for (const Case& c : cases)
            EXPECT_STREQ(c.phones, CPTP_runlts(model.model, c.word, 0)) << c.word << " order " << byteorder;
        // z: after t "s<"; with a letter two on "z<"; otherwise a feature name "#" ends the walk silently.
        EXPECT_STREQ("", CPTP_runlts(model.model, "z", 0));
        EXPECT_STREQ("t< s<", CPTP_runlts(model.model, "tz", 0));
        EXPECT_STREQ("z< ae1", CPTP_runlts(model.model, "zaa", 0));
    }
    // A file read in the wrong byte order is refused, not misread.
    CModel swapped(ModelFile("swapped.lts", LtsFileBytes(SmallModel(), true)), 0);
    EXPECT_EQ(nullptr, swapped.model);
}

TEST(G2pLtsConvert, TheSerialisedExampleOfOneLeaf) {
    // One leaf of one byte with one field, then the node byte 0, which picks entry 0 of the table
    // "b<"; "0" means no questions, and "b" is the letter.
    const std::string tree = std::string("1\n1\n1\n") + '\0' + "S\n1\nb<\n0\nb\n";
    // The explicit length 4 keeps the NUL bytes, which would otherwise end the string after its
    // first byte. The tree takes 18 bytes, so its length fits in the low byte and three zeros
    // complete it.
    std::string file("\x01\0\0\0", 4);
    file += static_cast<char>(tree.size());
    file += std::string(3, '\0') + tree;
    CModel model(ModelFile("one_leaf.lts", file));
    ASSERT_NE(nullptr, model.model);
    EXPECT_EQ(0, model.model->width);
    EXPECT_STREQ("b<", CPTP_runlts(model.model, "b", 0));
    // The letter a has no tree and adds nothing; the two b's give the same phone side by side, so
    // it appears once.
    EXPECT_STREQ("b<", CPTP_runlts(model.model, "abba", 0));
}

TEST(G2pLtsRefuse, FilesThatBreakTheFormat) {
    auto tree = [](const std::string& letter, std::vector<std::string> leaves,
                   std::vector<LtsQuestion> questions) {
        return LtsTreeLayout{letter, std::move(leaves), std::move(questions)};
    };
    std::string leafIndex = LtsFileBytes({tree("a", {"ae1"}, {})}, false);
    // The offset passes the tree count (4), the tree's length (4) and the text "1\n2\n1\n" (6),
    // and so lands on the low byte of the leaf value.
    leafIndex[4 + 4 + 6] = 5;  // the leaf's index into a table of one
    std::string featureIndex = LtsFileBytes({tree("c", {"k<", "s<"}, {{"name", "c", 0, 1}})}, false);
    // "8\n4\n" is the question size and field count; the four bytes after its start lead to the
    // first question's feature index, whose table holds only entry 0.
    const size_t question = featureIndex.find("8\n4\n") + 4;
    featureIndex[question] = 9;
    // Each case breaks one rule. In the loop of two, the leaves are 0 and 1 and the questions 2
    // and 3, which name each other as a child. The tree count D1 07 is 0x07D1, or 2001, one above
    // the limit.
    struct Case {
        const char* what;
        std::string bytes;
    } const cases[] = {
        {"a leaf index out of range", leafIndex},
        {"a feature index out of range", featureIndex},
        {"a child outside the tree", LtsFileBytes({tree("c", {"k<", "s<"}, {{"name", "c", 0, 7}})}, false)},
        {"a question that leads back to itself",
         LtsFileBytes({tree("c", {"k<"}, {{"name", "c", 1, 0}})}, false)},
        {"a loop of two questions",
         LtsFileBytes({tree("c", {"k<", "s<"}, {{"name", "c", 3, 0}, {"n.name", "h", 2, 1}})}, false)},
        {"two trees for one letter", LtsFileBytes({tree("a", {"ae1"}, {}), tree("a", {"ey1"}, {})}, false)},
        {"leaves without questions", LtsFileBytes({tree("a", {"ae1", "ey1"}, {})}, false)},
        {"no leaves", LtsFileBytes({tree("a", {}, {})}, false)},
        {"more than 2000 trees", std::string("\xD1\x07\0\0", 4)},
        {"an empty file", ""},
        {"a tree longer than the file", std::string("\x01\0\0\0\xFF\xFF\xFF\x7F", 8) + "1\n"},
    };
    for (const Case& c : cases) {
        CModel model(ModelFile("broken.lts", c.bytes));
        EXPECT_EQ(nullptr, model.model) << c.what;
    }
    CModel missing(G2pScratch() + "/no_such.lts");
    EXPECT_EQ(nullptr, missing.model);
}

TEST(G2pLtsRefuse, EveryCutOfAGoodFile) {
    const std::string good = LtsFileBytes(SmallModel(), false);
    // The last round drops only the newline after the final letter, so even that byte is required.
    for (size_t length = 0; length < good.size(); ++length) {
        CModel model(ModelFile("cut.lts", good.substr(0, length)));
        ASSERT_EQ(nullptr, model.model) << "cut at " << length << " of " << good.size();
    }
    // Loading the uncut bytes shows that the refusals above came from the cut and not from the
    // model.
    CModel whole(ModelFile("cut.lts", good));
    EXPECT_NE(nullptr, whole.model);
}

TEST(G2pLtsRefuse, EveryChangedByteIsRefusedOrWalkedSafely) {
    const std::string good = LtsFileBytes(SmallModel(), false);
    int refused = 0;
    for (size_t at = 0; at < good.size(); ++at) {
        // Each byte becomes 0, then 0xFF, then its value plus one. A change that equals the old
        // byte leaves a good file, and an altered phone text can still be well formed, so a load
        // may succeed here.
        for (int change : {0x00, 0xFF, -1}) {
            std::string bytes = good;
            bytes[at] = static_cast<char>(change >= 0 ? change : bytes[at] + 1);
            CModel model(ModelFile("changed.lts", bytes));
            if (model.model == nullptr) {
                ++refused;
                continue;
            }
            // The phones may differ from the good model's, so only a non-null result is asked for;
            // the words reach trees with and without questions.
            for (const char* word : {"chat", "bee", "tz", "zaa", "ax", "b\xC3\xA9", "qqq"})
                EXPECT_NE(nullptr, CPTP_runlts(model.model, word, 0)) << at;
        }
    }
    // Makes sure the changes really reach the loader's checks; without it the test would pass if
    // every altered file loaded.
    EXPECT_GT(refused, 0);
}

TEST(G2pLtsRefuse, TwoThousandTreesLoadAndOneMoreDoesNot) {
    for (int count : {2000, 2001}) {
        std::vector<LtsTreeLayout> trees;
        // The letters "l0", "l1" and so on are all different, so the larger file cannot be refused
        // for a repeated letter, only for its count.
        for (int i = 0; i < count; ++i)
            trees.push_back({"l" + std::to_string(i), {"ae1"}, {}});
        CModel model(ModelFile("many.lts", LtsFileBytes(trees, false)));
        EXPECT_EQ(count == 2000, model.model != nullptr) << count;
    }
}

}  // namespace
}  // namespace OSAC
