/*
 * Checks the built dictionary against the tables compiled into the program. The fixture loads it
 * and keeps its keys both as a list to walk and as a set that tells whether an invented word
 * happens to be a key. Fetches are judged by the hash index in dsize, where nkeys stands for not
 * found. The last test does without the fixture: each case spoils a data folder in one way and
 * expects loading to fail with the matching message.
 */
#include "hsyn_nlp_dict.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <set>

#include "hsyn_morph_testdata.h"
#include "hsyn_nlp_morph.h"

namespace {

// Text is cut at 99 bytes to fit dptr, and dsize counts the terminator.
datum Key(const std::string& text) {
    datum key{};
    std::snprintf(key.dptr, sizeof key.dptr, "%s", text.c_str());
    key.dsize = static_cast<int>(std::strlen(key.dptr)) + 1;
    return key;
}

class DictTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoadBuiltDictionary()) << DictError();
        m_keys = BuiltKeys();
        // The tests loop over the keys, so a nearly empty list would let them pass without
        // checking much.
        ASSERT_GT(m_keys.size(), 300u);
        m_keySet.insert(m_keys.begin(), m_keys.end());
    }
    void TearDown() override { CloseDict(); }

    std::vector<std::string> m_keys;
    std::set<std::string> m_keySet;
};

TEST_F(DictTest, FilesHaveTheirFixedSizes) {
    EXPECT_EQ(ReadFileBytes(DICT_DIR "/DICT.dat").size(), 883206u);
    // Two bytes for each of the 62266 hash slots; the offset file below has four for each.
    EXPECT_EQ(ReadFileBytes(DICT_DIR "/DICTIDXP.dat").size(), 124532u);
    EXPECT_EQ(ReadFileBytes(DICT_DIR "/DICTCONTP.dat").size(), 249064u);
}

TEST_F(DictTest, EveryKeyFetchesItsOwnRecord) {
    std::set<int> indices;
    for (const std::string& key : m_keys) {
        datum result = db_fetch(Key(key));
        ASSERT_LT(result.dsize, nkeys) << key;
        EXPECT_EQ(result.dsize, getphash(key.c_str())) << key;
        EXPECT_STREQ(ttsdict + dictcontp[result.dsize], key.c_str());
        EXPECT_NE(std::strchr("TPF", result.dptr[0]), nullptr) << key;  // a reading or a split first
        // Frequencies agree with the tag counts: a tagged reading is at most certain.
        char items[INFO_ITEMS][INFO_ITEM_SIZE];
        int probs[INFO_ITEMS], count = 0;
        RealLookupDict(key.c_str(), items, probs, &count);
        for (int i = 0; i < count; ++i)
            if (items[i][0] == 'T') {
                EXPECT_LE(probs[i], 0) << key << " " << items[i];
                // The frequency is the decimal text after 'T', the tag code and one more
                // character.
                EXPECT_GE(std::atoi(items[i] + 3), 1) << key << " " << items[i];
            }
        indices.insert(result.dsize);
    }
    // Equal sizes mean that no two keys share a hash index.
    EXPECT_EQ(indices.size(), m_keys.size());
}

// Random letter strings, and every key with one letter changed but its first byte and length
// kept (the two bytes the index check compares): never another key's record.
TEST_F(DictTest, NonKeysAndLookalikesFindNothing) {
    const std::string letters = "ghqndlmbrsvfjzcktpwyaeoui_89NDLMBSJG*CPHQVTK";
    // The fixed seed makes a failure repeatable.
    std::mt19937 random(7);
    int tried = 0;
    while (tried < 10000) {
        std::string word;
        for (int n = 1 + static_cast<int>(random() % 12); n > 0; --n)
            word += letters[random() % letters.size()];
        if (m_keySet.count(word) != 0)
            continue;
        ++tried;
        datum result = db_fetch(Key(word));
        ASSERT_EQ(result.dsize, nkeys) << word;
        ASSERT_STREQ(result.dptr, "") << word;
    }
    for (const std::string& key : m_keys)
        for (size_t i = 1; i < key.size(); ++i) {
            std::string other = key;
            // 'a' becomes 'e' and any other byte becomes 'a', so the word really changes; it may
            // still be another key, hence the check that follows.
            other[i] = other[i] == 'a' ? 'e' : 'a';
            if (m_keySet.count(other) != 0)
                continue;
            datum result = db_fetch(Key(other));
            ASSERT_EQ(result.dsize, nkeys) << other;
        }
}

TEST_F(DictTest, TagsLogarithmsAndTheCopula) {
    // A code is '0' plus the index: 48 + 54 = 102, which is 'f'. An unknown name gives 103, one
    // past the last tag.
    EXPECT_EQ(TagIdx("int"), 'f');
    EXPECT_EQ(TagIdx("INI"), '0');
    EXPECT_EQ(TagIdx("nc"), '0' + 11);
    EXPECT_EQ(TagIdx("xx"), 103);
    EXPECT_EQ(LogE_(32768), 0);
    // 65536 is 2.0 in Q15; ln 2 * 32768 is about 22713, and the truncating shifts give 22712.
    EXPECT_EQ(LogE_(65536), 22712);
    EXPECT_EQ(LexicalProb(tagfreq[11], '0' + 11), 0);
    EXPECT_LT(LexicalProb(1, '0' + 11), LexicalProb(100, '0' + 11));
    EXPECT_EQ(_PP_, '0' + 39);
    const char copula[] = {'T', _PP_, '0', 0};
    EXPECT_STREQ(jcpInfo, copula);
    EXPECT_EQ(jcphash, db_fetch(Key("i")).dsize);
    EXPECT_EQ(openClass[0], TagIdx("na"));
    EXPECT_EQ(openClass[9], TagIdx("it"));
    EXPECT_EQ(tranTable[0][11], '1');  // INI -> nc
    EXPECT_EQ(tranTable[53][0], '0');  // nothing follows FIN
}

// A data folder that is not this build's dictionary is refused at set-up and finds nothing.
TEST(DictLoad, RefusesDamagedOrForeignDictionaries) {
    struct Case {
        const char* what;
        const char* file;
        void (*damage)(std::string* bytes, const std::string& dict);
        const char* message;
    };
    // Static storage lets the lambdas below use it without a capture, so they still convert to
    // plain function pointers.
    static auto setOffset = [](std::string* cont, size_t h, int32_t offset) {
        std::memcpy(&(*cont)[4 * h], &offset, 4);
    };
    // A null damage removes the file. Flipping a bit in the last byte alters the key-set identity
    // but not the size, so the size check cannot be what refuses it. The 200 letters exceed the
    // 120 bytes of a record, leaving no NUL within reach.
    const Case cases[] = {
        {"a short DICT.dat", "DICT.dat", [](std::string* b, const std::string&) { b->resize(b->size() - 1); },
         "wrong size"},
        {"a missing index file", "DICTIDXP.dat", nullptr, "missing"},
        {"another build's key set", "DICT.dat",
         [](std::string* b, const std::string&) { (*b)[b->size() - 1] ^= 1; }, "another build"},
        {"an offset past the end", "DICTCONTP.dat",
         [](std::string* b, const std::string& idx) {
             // Takes the first slot whose second index byte is set and points it six bytes before
             // the end of the file, inside the stored identity.
             for (size_t h = 0; h < idx.size() / 2; ++h)
                 if (idx[2 * h + 1] != 0)
                     return setOffset(b, h, 883200);
         },
         "outside"},
        {"a negative offset", "DICTCONTP.dat",
         [](std::string* b, const std::string& idx) {
             for (size_t h = 0; h < idx.size() / 2; ++h)
                 if (idx[2 * h + 1] != 0)
                     return setOffset(b, h, -4);
         },
         "outside"},
        {"an offset onto another record", "DICTCONTP.dat",
         [](std::string* b, const std::string& idx) {
             // Offset 1 lies within the file, so the record found there has to give the error
             // away, not its position.
             for (size_t h = 0; h < idx.size() / 2; ++h)
                 if (idx[2 * h + 1] != 0)
                     return setOffset(b, h, 1);
         },
         "damaged"},
        {"a record without its end", "DICT.dat",
         [](std::string* b, const std::string&) { std::memset(&(*b)[0], 'a', 200); }, "damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDataFolder folder;
        std::string idx = ReadFileBytes(folder.File("DICTIDXP.dat"));
        if (c.damage == nullptr) {
            std::remove(folder.File(c.file).c_str());
        } else {
            std::string bytes = ReadFileBytes(folder.File(c.file));
            c.damage(&bytes, idx);
            WriteFileBytes(folder.File(c.file), bytes);
        }
        folder.Select();
        EXPECT_EQ(db_open(nullptr), -1);
        EXPECT_NE(std::strstr(DictError(), c.message), nullptr) << DictError();
        EXPECT_EQ(loadTTS(), 0);
        // After a refusal a fetch must still answer not found.
        EXPECT_EQ(db_fetch(Key("haGgyo")).dsize, nkeys);
        CloseDict();
    }
    TestDataFolder intact;
    intact.Select();
    // An unspoilt folder loads in the same process, so the refusals came from the damage and left
    // nothing behind that blocks a good load.
    EXPECT_EQ(db_open(nullptr), 0) << DictError();
    EXPECT_LT(db_fetch(Key("haGgyo")).dsize, nkeys);
    CloseDict();
}

}  // namespace
