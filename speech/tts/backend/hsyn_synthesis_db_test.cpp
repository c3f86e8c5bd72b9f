/*
 * Checks the voice database that unit selection relies on: the phone letter tables, the triangular
 * distance lookup, the replacement of phone pairs and the loading of the data files. The first
 * three tests need no voice. The later ones build a tiny voice with TestVoice, write it to a
 * folder and open it, so they share the process-wide tables and cannot run in parallel within one
 * process. Damage is done to the written files, between writing the voice and opening it.
 */
#include "hsyn_synthesis_db.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "hsyn_synthesis_engine.h"
#include "hsyn_synthesis_testdata.h"

namespace {

// The position of a letter is the phone number expected for it in ptbl: g is 0, n is 1, d is 2.
const char kAlphabet[] = "gndrlmbsQjcktphGDBSJaAvVoOuUfieEwyWYI#KTPLMNCFRXq";

std::vector<uint8_t> Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The stream closes when the function returns, so the loader that runs next sees the complete
// bytes. Truncating matters when the new content is shorter than the old.
void Spit(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Overwrites four bytes in place, low byte first, so the file keeps its size and only the value
// changes. Shifting the unsigned form makes -3 the bytes FD FF FF FF.
void PutI32(std::vector<uint8_t>& b, size_t at, int32_t v) {
    for (int k = 0; k < 4; ++k)
        b[at + k] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k));
}

// A voice of three units: two of (a, n) and one of (n, a).
void Fill(TestVoice& v) {
    // The order of the Add calls gives the unit numbers 0, 1 and 2, and every unit is 1400 samples
    // long; the tests below count on both.
    v.Add(TestUnit('a', 'n', 800, 600, 60), 'a', 'n');
    v.Add(TestUnit('n', 'a', 500, 900, 60), 'n', 'a');
    v.Add(TestUnit('a', 'n', 700, 700, 70), 'a', 'n');
}

}  // namespace

TEST(PhoneAlphabet, LettersMapToTheirIndexAndOthersToNoPhone) {
    for (int k = 0; k < TTS_NUM_PHONES; ++k)
        EXPECT_EQ(ptbl[static_cast<uint8_t>(kAlphabet[k])], k) << kAlphabet[k];
    // Counting the mapped codes shows that no character outside the alphabet has a phone, which
    // the loop above cannot show.
    int phones = 0;
    for (int c = 0; c < 128; ++c)
        phones += ptbl[c] != TTS_NO_PHONE;
    EXPECT_EQ(phones, TTS_NUM_PHONES);
    EXPECT_EQ(PhoneGroup('#'), 8);
    EXPECT_EQ(PhoneGroup('a'), 4);
    EXPECT_EQ(PhoneGroup('H'), 9);  // no phone: no group, and no read outside the class strings
    EXPECT_EQ(PhoneDigit(qv_CH, 'Q', 9), 2);
}

TEST(TriangularTable, DistanceByTheLargerAndSmallerValue) {
    std::vector<uint8_t> table(TTS_TRI_TABLE_BYTES);
    // Each entry holds its own index modulo 251, so a result tells which entry was read: 7 and 3
    // read entry 6 * 7 / 2 + 3 = 24.
    for (size_t k = 0; k < table.size(); ++k)
        table[k] = static_cast<uint8_t>(k % 251);
    // The order of the two values does not matter, equal values give 0 rather than entry 15, and
    // 200 counts as 127, which gives 8001 % 251 = 220.
    struct Case {
        int a, b, expected;
    } cases[] = {{5, 5, 0},  {7, 3, 24},
                 {3, 7, 24}, {127, 126, (126 * 127 / 2 + 126) % 251},
                 {1, 0, 0},  {200, 0, (126 * 127 / 2) % 251}};
    for (const Case& c : cases)
        EXPECT_EQ(TriDistance(table.data(), c.a, c.b), c.expected) << c.a << "," << c.b;
}

TEST(MissingPhone, ReplacementPairs) {
    // Mostly the first phone is exchanged and the second kept. After g the second one changes
    // instead, and the pair g, a comes back as it is.
    struct Case {
        char p1, p2, s1, s2;
    } cases[] = {
        {'C', 'a', 'n', 'a'}, {'F', 'o', 'm', 'o'}, {'R', 'E', 'r', 'E'}, {'X', 'a', 'Q', 'a'},
        {'I', 'a', 'f', 'a'}, {'E', 'n', 'e', 'n'}, {'w', 'n', 'a', 'n'}, {'y', 'k', 'e', 'k'},
        {'W', 'a', 'v', 'a'}, {'Y', 'a', 'i', 'a'}, {'g', 'E', 'g', 'i'}, {'g', 'w', 'g', 'o'},
        {'n', 'Y', 'n', 'u'}, {'a', 'r', 'a', 'l'}, {'r', 'a', 'l', 'a'}, {'T', 'a', 'K', 'a'},
        {'V', 'n', 'u', 'n'}, {'A', 'n', 'a', 'n'}, {'O', 'k', 'o', 'k'}, {'g', 'A', 'g', 'i'},
        {'g', 'O', 'g', 'o'}, {'g', 'a', 'g', 'a'},
    };
    for (const Case& c : cases) {
        unsigned char s1, s2;
        ProcessMissingPhone(c.p1, c.p2, &s1, &s2);
        EXPECT_EQ(s1, c.s1) << c.p1 << c.p2;
        EXPECT_EQ(s2, c.s2) << c.p1 << c.p2;
    }
}

TEST(DiphoneLookup, ReplacementsAndMissingPairs) {
    TestVoice v;
    const int kr = v.Add(TestUnit('K', 'r', 300, 300, 0), 'K', 'r');
    const int vO = v.Add(TestUnit('v', 'O', 300, 300, 60), 'v', 'O');
    const int WO = v.Add(TestUnit('W', 'O', 300, 300, 60), 'W', 'O');
    const int la = v.Add(TestUnit('l', 'a', 300, 300, 60), 'l', 'a');
    ASSERT_TRUE(v.Open()) << TtsDataSetError();
    // The pair a, r turns into a, l, which this voice lacks, so it stays Missing, while r, a finds
    // l, a. W, O gives the v, O unit when b is 1 and its own when b is 0. T and P before r reach
    // the K, r unit and still count as Direct.
    struct Case {
        char x, y;
        uint8_t b;
        DiphoneFound found;
        int unit;
    } cases[] = {
        {'T', 'r', 0, DiphoneFound::Direct, kr},  {'P', 'r', 0, DiphoneFound::Direct, kr},
        {'W', 'O', 1, DiphoneFound::Direct, vO},  {'W', 'O', 0, DiphoneFound::Direct, WO},
        {'a', 'r', 0, DiphoneFound::Missing, -1}, {'r', 'a', 0, DiphoneFound::Replacement, la},
        {'g', 'g', 0, DiphoneFound::Missing, -1}, {'H', 'a', 0, DiphoneFound::Missing, -1},
    };
    for (const Case& c : cases) {
        int32_t first = 0, count = 0;
        EXPECT_EQ(LookupDiphone(c.x, c.y, c.b, &first, &count), c.found) << c.x << c.y;
        if (c.unit >= 0) {
            ASSERT_EQ(count, 1);
            EXPECT_EQ(dip_tbl[first], c.unit) << c.x << c.y;
        }
    }
}

TEST(DataSetLoad, GeneratedSetLoadsWithItsRuns) {
    TestVoice v;
    Fill(v);
    ASSERT_TRUE(v.Open()) << TtsDataSetError();
    EXPECT_EQ(TOT_DIP_NUM, 3);
    const int an = TestDiphone('a', 'n');
    // The run of a, n lists units 0 and 2 in the order they were added; a pair without units has
    // -1 as its start.
    EXPECT_EQ(ch_tbl[an], 2);
    EXPECT_EQ(dip_tbl[cls_tbl[an]], 0);
    EXPECT_EQ(dip_tbl[cls_tbl[an] + 1], 2);
    EXPECT_EQ(cls_tbl[TestDiphone('g', 'a')], -1);
    EXPECT_EQ(pUData[1].cdur[1], 900);
    // The 1400 samples of unit 0 take 1400 / 320 + 2 = 6 frames, so unit 1 starts at frame 6.
    EXPECT_EQ(dbs_amdic[1], 1400 / 320 + 2);
    EXPECT_EQ(penalised_count, 0);
    EXPECT_EQ(ttspath_success, 1);
}

// Every file of the set, damaged in each way, is refused with a message that names it.
TEST(DataSetLoad, DamagedFilesAreRefused) {
    using Damage = std::function<void(std::vector<uint8_t>&)>;
    const Damage truncate = [](std::vector<uint8_t>& b) { b.pop_back(); };
    const Damage extend = [](std::vector<uint8_t>& b) { b.push_back(0); };
    const Damage empty = [](std::vector<uint8_t>& b) { b.clear(); };
    // The offsets follow the file layouts. A pudata3.dat record has 20 bytes, so 20 + 3 is the
    // high byte of unit 1's second length, where 0x20 turns 900 into 8324. In cls_tbl.dat a start
    // of 2 with a run of two entries reaches past the three listed.
    struct Case {
        const char* file;
        const char* damage;
        Damage change;
    } cases[] = {
        {"dip_tbl.dat", "truncated", truncate},
        {"dip_tbl.dat", "extended", extend},
        {"dip_tbl.dat", "empty", empty},
        {"dip_tbl.dat", "count larger than the list", [](auto& b) { PutI32(b, 0, 4); }},
        {"dip_tbl.dat", "negative count", [](auto& b) { PutI32(b, 0, -3); }},
        {"dip_tbl.dat", "unit number past the units", [](auto& b) { b[4] = 3; }},
        {"cls_tbl.dat", "truncated", truncate},
        {"cls_tbl.dat", "extended", extend},
        {"cls_tbl.dat", "run past the list", [](auto& b) { PutI32(b, 4 * TestDiphone('a', 'n'), 2); }},
        {"cls_tbl.dat", "negative run", [](auto& b) { PutI32(b, 4 * TestDiphone('a', 'n'), -7); }},
        {"ch_tbl.dat", "truncated", truncate},
        {"ch_tbl.dat", "count past the list", [](auto& b) { PutI32(b, 4 * TestDiphone('n', 'a'), 5); }},
        {"ch_tbl.dat", "empty run", [](auto& b) { PutI32(b, 4 * TestDiphone('n', 'a'), 0); }},
        {"pudata3.dat", "truncated", truncate},
        {"pudata3.dat", "extended", extend},
        {"pudata3.dat", "unit longer than 25 frames", [](auto& b) { b[20 + 3] = 0x20; }},
        {"pudata3.dat", "negative length", [](auto& b) { b[1] = 0x80; }},
        {"pudata3.dat", "pitch beyond the join window", [](auto& b) { b[20 + 5] = 148; }},
        {"pudata3.dat", "spectral code past the table", [](auto& b) { b[40 + 15] = 128; }},
        {"pudata3.dat", "boundary value past the cost table", [](auto& b) { b[11] = 5; }},
        {"cep.tbl", "truncated", truncate},
        {"cep.tbl", "extended", extend},
        {"pit.tbl", "truncated", truncate},
        {"pit.tbl", "empty", empty},
        {"dbs.amdic", "truncated", truncate},
        {"dbs.amdic", "extended", extend},
        {"dbs.amdic", "frame past dbs.am", [](auto& b) { PutI32(b, 8, 13); }},
        {"dbs.amdic", "negative frame", [](auto& b) { PutI32(b, 0, -1); }},
        {"dbs.am", "truncated", truncate},
        {"dbs.am", "empty", empty},
        {"penalty.dat", "odd size", [](auto& b) { b.assign(3, 0); }},
        {"penalty.dat", "unit past the units",
         [](auto& b) {
             // One 16-bit number, low byte first: unit 3, where 2 is the last.
             b = {3, 0};
         }},
    };
    // A fresh voice for each case keeps one damage from hiding another.
    for (const Case& c : cases) {
        TestVoice v;
        Fill(v);
        ASSERT_TRUE(v.Write());
        std::vector<uint8_t> bytes = Slurp(v.File(c.file));
        c.change(bytes);
        Spit(v.File(c.file), bytes);
        EXPECT_EQ(TtsOpenDataSet(v.Dir().c_str()), -1) << c.file << ": " << c.damage;
        EXPECT_NE(std::string(TtsDataSetError()).find(c.file), std::string::npos)
            << c.file << ": " << c.damage << " gave \"" << TtsDataSetError() << "\"";
        // A refused set leaves nothing half open: the success flag is 0 and MC is null.
        EXPECT_EQ(ttspath_success, 0);
        EXPECT_EQ(MC, nullptr);
    }
}

TEST(DataSetLoad, MissingFileIsRefusedAndPenaltiesAreRead) {
    const char* files[] = {"dip_tbl.dat", "cls_tbl.dat", "ch_tbl.dat", "pudata3.dat",
                           "cep.tbl",     "pit.tbl",     "dbs.amdic",  "dbs.am"};
    for (const char* file : files) {
        TestVoice v;
        Fill(v);
        ASSERT_TRUE(v.Write());
        std::filesystem::remove(v.File(file));
        EXPECT_EQ(TtsOpenDataSet(v.Dir().c_str()), -1) << file;
        EXPECT_NE(std::string(TtsDataSetError()).find(file), std::string::npos) << TtsDataSetError();
    }
    TestVoice v;
    Fill(v);
    ASSERT_TRUE(v.Write());
    // The two bytes are one 16-bit unit number, here the last unit, so it is accepted.
    Spit(v.File("penalty.dat"), {2, 0});
    ASSERT_EQ(TtsOpenDataSet(v.Dir().c_str()), 0) << TtsDataSetError();
    ASSERT_EQ(penalised_count, 1);
    EXPECT_EQ(penalised_units[0], 2);
}
