/*
 * Tests the lexicon reader against files made by the lexicon writer, plus hand-built tables for
 * the index formula. Most tests build the bytes, put them in a scratch file, open it and compare
 * the looked-up text with names of the form "pN". They cover known and unknown words, the result
 * limit, damaged files and entries the writer refuses.
 */
#include "g2p/g2p_hash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "g2p/g2p_hash_writer.h"
#include "g2p/g2p_test_files.h"

namespace OSAC {
namespace {

// Phone n is named "pN" (n up to 99); names of numbers from 100 up are empty.
std::vector<char> Names() {
    // Zero filling leaves the names of phones 100 to 127 empty, which the test of a nameless phone
    // relies on.
    std::vector<char> names(5 * ZPH_G2P_HASH_PHONE_NAMES, '\0');
    for (int n = 0; n < 100; ++n)
        std::snprintf(&names[5 * n], 5, "p%d", n);
    return names;
}

std::string Lexicon(const std::string& name, const std::vector<HashEntry>& entries) {
    const std::string bytes = HashFileBytes(entries);
    EXPECT_FALSE(bytes.empty()) << name;
    const std::string path = G2pScratch() + "/" + name;
    G2pWrite(path, bytes);
    return path;
}

// Returns a copy, because the reader's buffer is overwritten by the next lookup; this allows two
// results to be joined in one expression.
std::string Lookup(ZPH_G2P_HashLexicon* lexicon, const std::string& key) {
    static const std::vector<char> names = Names();
    return ZPH_G2P_Hash_Run(lexicon, key.data(), static_cast<unsigned>(key.size()), names.data());
}

TEST(G2pHashLookup, EveryWordOfAGeneratedLexiconAndNothingElse) {
    std::vector<HashEntry> entries;
    for (int i = 0; i < 300; ++i)
        entries.push_back({"w" + std::to_string(i), {{static_cast<uint8_t>(i % 100), 1, 2}}});
    _ZPH_G2P_Param param = {};
    param.open = G2pCountedOpen;
    param.close = G2pCountedClose;
    // The counters are shared between tests, so they start from 0 here.
    g_g2pOpened = g_g2pClosed = 0;
    ZPH_G2P_HashLexicon* lexicon = ZPH_G2P_Hash_Open(Lexicon("many.hash", entries).c_str(), &param);
    ASSERT_NE(nullptr, lexicon);
    EXPECT_EQ(300u, lexicon->keys);
    bool substitute = false;
    // Such an entry has its key scrambled with the substitute byte. Without one among the 300, the
    // lookups below would not exercise that branch.
    for (uint32_t i = 0; i < lexicon->keys; ++i)
        substitute = substitute || (lexicon->offsets[i] & 0xFF) == 0;
    EXPECT_TRUE(substitute) << "no entry at an offset whose low byte is 0";
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ("p" + std::to_string(i % 100) + " p1 p2", Lookup(lexicon, "w" + std::to_string(i))) << i;
    // For 300 keys the writer keeps 9 high bits, so a stranger's index lies between 0 and 511.
    // Some strangers must fall at 300 or above and be refused by number; others must land on a
    // real entry and be refused by the key comparison.
    int outside = 0;
    int elsewhere = 0;
    for (int i = 0; i < 2000; ++i) {
        const std::string stranger = "x" + std::to_string(i);
        outside +=
            ZPH_G2P_Hash_Phash(lexicon, stranger.data(), static_cast<unsigned>(stranger.size())) >= 300;
        elsewhere +=
            ZPH_G2P_Hash_Phash(lexicon, stranger.data(), static_cast<unsigned>(stranger.size())) < 300;
        ASSERT_EQ("", Lookup(lexicon, stranger)) << stranger;
    }
    EXPECT_GT(outside, 0);
    EXPECT_GT(elsewhere, 0);
    EXPECT_EQ("", Lookup(lexicon, "w1 "));
    EXPECT_EQ("", Lookup(lexicon, ""));
    ZPH_G2P_Hash_Close(lexicon);
    // One open for more than 2000 lookups shows that the file is kept open between them.
    EXPECT_EQ(1, g_g2pOpened);
    EXPECT_EQ(1, g_g2pClosed);
    ZPH_G2P_Hash_Close(nullptr);
}

TEST(G2pHashLookup, PronunciationsAndTheResultLimit) {
    // 50 names of 3 letters and 49 blanks make 199, and with the second pronunciation 245, which
    // is within 255. The other entry needs 251 + 5 = 256, one character too many.
    const std::vector<uint8_t> fits(50, 10);     // 199 characters, and 46 for the second
    const std::vector<uint8_t> tooLong(63, 10);  // 251 characters, and 5 for the second
    std::vector<HashEntry> entries = {
        {"hello", {{50, 10, 62, 71}}},
        {"two", {{5}, {6, 7}}},
        {"fits", {fits, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15}}},
        {"over", {tooLong, {1, 2}}},
        {"nameless", {{1, 100}}},
    };
    ZPH_G2P_HashLexicon* lexicon = ZPH_G2P_Hash_Open(Lexicon("few.hash", entries).c_str(), nullptr);
    ASSERT_NE(nullptr, lexicon);
    std::string fitsPhones = "p10";
    for (int i = 1; i < 50; ++i)
        fitsPhones += " p10";
    // No blank comes before "p1", since blanks separate only the phones inside one pronunciation.
    fitsPhones += "p1 p2 p3 p4 p5 p6 p7 p8 p9 p11 p12 p13 p14 p15";
    struct Case {
        const char* key;
        std::string phones;
    } const cases[] = {
        {"hello", "p50 p10 p62 p71"},
        {"two", "p5p6 p7"},  // written one after the other
        {"fits", fitsPhones},
        {"over", ""},      // past the 255-character result
        {"nameless", ""},  // a phone without a name
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.phones, Lookup(lexicon, c.key)) << c.key;
    ZPH_G2P_Hash_Close(lexicon);
}

// Fills a lexicon by hand, without a file, because the index calculation needs only the tables and
// numbers. Alternating tab values 0 and 1 select `scramble` value 7 or 3, so the large form gives
// results that the small form cannot.
TEST(G2pHashLookup, TheTwoFormsOfTheIndex) {
    std::vector<uint32_t> tab(4096, 0);
    std::vector<uint32_t> scramble = {7, 3};
    for (uint32_t i = 0; i < tab.size(); ++i)
        tab[i] = i % 2;
    ZPH_G2P_HashLexicon lexicon = {};
    lexicon.keys = 100;
    lexicon.tab = tab.data();
    lexicon.tabCount = static_cast<uint32_t>(tab.size());
    lexicon.scramble = scramble.data();
    lexicon.scrambleCount = 2;
    const uint32_t v = ZPH_G2P_Hash_Lookup("key", 3, 0);
    struct Case {
        uint32_t shift;
        uint32_t mask;
        uint32_t index;
    } const cases[] = {
        {32, 0x7FFFFFFFu, scramble[tab[v & 0xFFF]]},  // large form, no high part
        {32, 0x80000000u, scramble[tab[v & 0xFFF]]},  // any negative mask but -1
        {28, 0x0000000Fu, (v >> 28) ^ tab[v & 0xF]},  // small form
        {40, 0x00000FFFu, tab[v & 0xFFF]},            // a shift past 32 gives nothing
        {32, 0xFFFFFFFFu, v < 4096 ? tab[v] : 100u},  // -1: small form over the whole hash
    };
    for (const Case& c : cases) {
        lexicon.shift = c.shift;
        lexicon.mask = c.mask;
        EXPECT_EQ(c.index, ZPH_G2P_Hash_Phash(&lexicon, "key", 3)) << std::hex << c.mask << " " << c.shift;
    }
}

TEST(G2pHashOpen, MissingAndDamagedFiles) {
    const std::string good = HashFileBytes({{"hello", {{50, 10}}}, {"world", {{1}}}});
    ASSERT_FALSE(good.empty());
    std::string header = good;
    // The low two bytes make the header offset at least 0x7070, or 28784, far past the end of this
    // short file.
    header[0] = static_cast<char>(0x70);  // the header offset past the file's end
    header[1] = static_cast<char>(0x70);
    std::string entry = good;
    // The first entry starts at offset 4 with a length byte and five letters, so its pronunciation
    // count is at 10. Both words have five letters, so the position holds whichever of them comes
    // first.
    entry[4 + 1 + 5] = static_cast<char>(9);  // first entry: 9 pronunciations
    std::string phone = good;
    // Past the pronunciation count at 10 and the phone count at 11, the first phone is at 12.
    phone[4 + 1 + 5 + 1 + 1] = static_cast<char>(200);  // a phone number above 127
    struct Case {
        const char* what;
        std::string bytes;
        bool opens;
    } const cases[] = {
        {"the header past the end", header, false},
        {"the tab table cut short", good.substr(0, good.size() - 1), false},
        {"an empty file", "", false},
        {"too many pronunciations", entry, true},
        {"a phone number above 127", phone, true},
    };
    for (const Case& c : cases) {
        const std::string path = G2pScratch() + "/damaged.hash";
        G2pWrite(path, c.bytes);
        ZPH_G2P_HashLexicon* lexicon = ZPH_G2P_Hash_Open(path.c_str(), nullptr);
        EXPECT_EQ(c.opens, lexicon != nullptr) << c.what;
        if (lexicon != nullptr) {
            // Damage to one entry must not affect the other, so exactly one word still gives its
            // phones; which one depends on the entry order the hash chose.
            const std::string first = Lookup(lexicon, "hello") + Lookup(lexicon, "world");
            EXPECT_TRUE(first == "p1" || first == "p50 p10") << c.what << ": " << first;
            EXPECT_NE("p50 p10p1", first) << c.what;
        }
        ZPH_G2P_Hash_Close(lexicon);
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, ZPH_G2P_Hash_Open((G2pScratch() + "/none.hash").c_str(), nullptr));
    EXPECT_EQ("Cannot open file [" + G2pScratch() + "/none.hash]\n", testing::internal::GetCapturedStderr());
}

TEST(G2pHashOpen, EveryChangedByteIsRefusedOrLooksUpSafely) {
    const std::vector<HashEntry> entries = {
        {"hello", {{50, 10, 62}}}, {"world", {{1}, {2, 3}}}, {"k", {{99}}}};
    const std::string good = HashFileBytes(entries);
    const std::string path = G2pScratch() + "/changed.hash";
    for (size_t at = 0; at < good.size(); ++at) {
        // Each byte is set to 0, set to 255 and raised by one; -1 marks the last case. The small
        // step matters for counts and offsets, which stay plausible but wrong.
        for (int change : {0x00, 0xFF, -1}) {
            std::string bytes = good;
            bytes[at] = static_cast<char>(change >= 0 ? change : bytes[at] + 1);
            G2pWrite(path, bytes);
            // Captures the messages of the many opens that are expected to fail, so they do not
            // fill the test output.
            testing::internal::CaptureStderr();
            ZPH_G2P_HashLexicon* lexicon = ZPH_G2P_Hash_Open(path.c_str(), nullptr);
            testing::internal::GetCapturedStderr();
            if (lexicon == nullptr)
                continue;
            // Whatever a damaged entry holds, a lookup stays within the result buffer.
            for (const char* word : {"hello", "world", "k", "other"})
                EXPECT_LE(Lookup(lexicon, word).size(), static_cast<size_t>(ZPH_G2P_HASH_RESULT)) << at;
            ZPH_G2P_Hash_Close(lexicon);
        }
    }
}

TEST(G2pHashWriter, RefusesWhatTheFormatCannotHold) {
    // In order: a repeated key, a key of 64 bytes, an entry without pronunciations and a phone
    // number above 127.
    EXPECT_EQ("", HashFileBytes({{"twice", {{1}}}, {"twice", {{2}}}}));
    EXPECT_EQ("", HashFileBytes({{std::string(64, 'k'), {{1}}}}));
    EXPECT_EQ("", HashFileBytes({{"k", {}}}));
    EXPECT_EQ("", HashFileBytes({{"k", {{200}}}}));
    HashTables tables;
    ASSERT_TRUE(FindPerfectHash({"only"}, 0, &tables));
    // Even a single key uses one bit for its entry number, so the shift is 32 - 1 = 31.
    EXPECT_EQ(31u, tables.shift);
}

}  // namespace
}  // namespace OSAC
