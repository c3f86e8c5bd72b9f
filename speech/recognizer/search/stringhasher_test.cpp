#include "search/stringhasher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/nhashfunc.h"

TEST(StringHashTest, HashIsTheBaseLibrarysHash) {
    struct Case {
        const char* text;
        unsigned int hash;
    };
    const Case cases[] = {{"", 0u}, {"a", 97u}, {"ab", 6363201u}, {"\xff", 0xFFFFFFFFu}};
    for (const Case& c : cases) {
        EXPECT_EQ(getHashValue(c.text), c.hash) << c.text;
        EXPECT_EQ(gHashValue(c.text, static_cast<unsigned int>(std::string(c.text).size())), c.hash);
    }
}

TEST(StringHashTest, PrimesAndTheirOwnNextPrimeRule) {
    struct Case {
        unsigned int n;
        unsigned int next;
    };
    // 1 and 2 move on, unlike the base library's bucket rule.
    const Case cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 3}, {4, 5}, {9, 11}, {1021, 1021}, {1022, 1031}};
    for (const Case& c : cases)
        EXPECT_EQ(NextPrime(c.n), c.next) << c.n;
    EXPECT_EQ(gNextPrime(1u), 1u);
    EXPECT_EQ(gNextPrime(2u), 2u);
    const unsigned int primes[] = {1, 2, 3, 5, 7, 11, 13, 25 + 4, 1021, 2053};
    const unsigned int others[] = {0, 4, 6, 9, 15, 25, 49, 1023, 2051};
    for (unsigned int n : primes)
        EXPECT_TRUE(IsPrime(n)) << n;
    for (unsigned int n : others)
        EXPECT_FALSE(IsPrime(n)) << n;
}

TEST(StringHasherTest, SizesAndTheSmallestTable) {
    struct Case {
        unsigned int hint;
        unsigned int slots;
    };
    // A hint of 1 would give 2 slots, which leave no probe step: the table keeps 3.
    const Case cases[] = {{0, 1021}, {1, 3}, {2, 3}, {3, 3}, {100, 101}, {1022, 1031}};
    for (const Case& c : cases) {
        StringHasher table(c.hint);
        EXPECT_EQ(table.size(), c.slots) << c.hint;
        EXPECT_EQ(table.count(), 0u);
    }
    EXPECT_EQ(StringHasher().size(), 1021u);

    StringHasher tiny(1);
    std::vector<std::string> keys = {"a", "b", "c", "d", "e", "f", "g"};
    int values[7] = {};
    for (size_t i = 0; i < keys.size(); ++i)
        tiny.insert(keys[i].c_str(), &values[i]);
    EXPECT_EQ(tiny.count(), keys.size());
    EXPECT_GE(tiny.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(tiny.get(keys[i].c_str()), &values[i]) << keys[i];
}

TEST(StringHasherTest, ProbeOfAStartsAtSlot97WithStep98) {
    // "a" hashes to 97: 97 mod 1021 = 97, step 1 + 97 mod 1019 = 98. Filling slot 97 with "a"
    // and the next with a key of that slot shows the order in which slots are taken.
    StringHasher table;
    int value = 1;
    table.insert("a", &value);
    unsigned int inUse = 0;
    for (unsigned int slot = 0; slot < table.size(); ++slot)
        if (table.valueAt(slot) != nullptr)
            inUse = slot;
    EXPECT_EQ(inUse, 97u);

    // 1021 + 97 = 1118 hashes onto slot 97 too and, finding it taken, steps 1 + 1118 mod 1019 = 100.
    // Any key whose hash is 1118 would do; find one among two-letter keys.
    std::string clash;
    for (char x = 1; x < 127 && clash.empty(); ++x)
        for (char y = 1; y < 127 && clash.empty(); ++y) {
            const std::string key = {x, y};
            if (getHashValue(key.c_str()) % 1021 == 97)
                clash = key;
        }
    ASSERT_FALSE(clash.empty());
    const unsigned int hash = getHashValue(clash.c_str());
    int other = 2;
    table.insert(clash.c_str(), &other);
    EXPECT_EQ(table.valueAt((97 + 1 + hash % 1019) % 1021), &other);
    EXPECT_EQ(table.get("a"), &value);
    EXPECT_EQ(table.get(clash.c_str()), &other);
}

TEST(StringHasherTest, InsertReplacesRemoveReleasesAndAFullTableGrows) {
    StringHasher table;
    std::vector<std::string> keys;
    for (int i = 0; i < 1021; ++i)
        keys.push_back("w" + std::to_string(i));
    std::vector<int> values(keys.size() + 1);
    for (size_t i = 0; i + 1 < keys.size(); ++i)
        table.insert(keys[i].c_str(), &values[i]);
    // Replacing a value keeps the count.
    table.insert(keys[5].c_str(), &values[1021]);
    EXPECT_EQ(table.count(), 1020u);
    EXPECT_EQ(table.get("w5"), &values[1021]);

    table.insert(keys[1020].c_str(), &values[1020]);
    EXPECT_EQ(table.size(), 1021u);
    EXPECT_EQ(table.count(), 1021u);

    const std::string extra = "one more";
    table.insert(extra.c_str(), &values[0]);
    EXPECT_EQ(table.size(), 2053u);
    EXPECT_EQ(table.count(), 1022u);
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(table.get(keys[i].c_str()), i == 5 ? &values[1021] : &values[i]) << keys[i];

    EXPECT_EQ(table.remove("w7"), &values[7]);
    EXPECT_EQ(table.get("w7"), nullptr);
    EXPECT_EQ(table.remove("w7"), nullptr);
    EXPECT_EQ(table.count(), 1021u);
    EXPECT_EQ(table.get("absent"), nullptr);

    table.clear();
    EXPECT_EQ(table.count(), 0u);
    EXPECT_EQ(table.get("w1"), nullptr);
    table.create(10);
    EXPECT_EQ(table.size(), 11u);
}

TEST(StringHasherTest, ReleasedSlotsKeepProbeSequencesWholeAndNeverReadTheirKeys) {
    // "x" (120) and "{" (123) both start at slot 0 of a 3-slot table: removing "x" must keep "{"
    // reachable, the freed key string is not read again, and re-adding a key after a removal
    // keeps one entry for it.
    StringHasher table(3);
    std::string* first = new std::string("x");
    const std::string second = "{";
    int a = 1, b = 2, c = 3;
    table.insert(first->c_str(), &a);
    table.insert(second.c_str(), &b);
    EXPECT_EQ(table.remove("x"), &a);
    delete first;  // the table held the key without copying it
    EXPECT_EQ(table.get("{"), &b);
    EXPECT_EQ(table.get("x"), nullptr);

    table.insert(second.c_str(), &c);
    EXPECT_EQ(table.count(), 1u);
    EXPECT_EQ(table.get("{"), &c);
    table.insert("x", &a);
    EXPECT_EQ(table.remove("{"), &c);
    EXPECT_EQ(table.get("{"), nullptr);
    EXPECT_EQ(table.get("x"), &a);
    int walked = 0;
    for (unsigned int slot = 0; slot < table.size(); ++slot)
        walked += table.valueAt(slot) != nullptr;
    EXPECT_EQ(walked, 1);
}
