/*
 * Pins exact results of the string hash and the prime search, since a changed value would move
 * items to other buckets. Each table pairs an input with its expected number, and a failure prints
 * the input.
 */
#include "base/nhashfunc.h"

#include <gtest/gtest.h>

#include <string>

#include "base/nstring.h"

TEST(HashFunctionsTest, HashReadsBytesAsSignedWhateverTheCompilerSays) {
    struct Case {
        std::string sBytes;
        unsigned int nHash;
    };
    // For "ab" the hash is 97 * 65599 + 98 = 6363201. The byte 0xE9 reads as -23, which wraps to
    // 2^32 - 23 = 4294967273.
    const Case cases[] = {{"", 0u},
                          {"a", 97u},
                          {"ab", 6363201u},
                          {"abc", 807794786u},
                          {"\xff", 4294967295u},
                          {"\xe9", 4294967273u}};
    for (const Case& c : cases)
        EXPECT_EQ(gHashValue(NString(c.sBytes.c_str(), static_cast<unsigned int>(c.sBytes.size()))), c.nHash)
            << c.sBytes;
    EXPECT_EQ(gHashValue(123456u), 123456u);
}

TEST(HashFunctionsTest, PrimesAndBucketCounts) {
    struct Case {
        unsigned int n;
        unsigned int nNext;
    };
    // From 8 the search tries 9, which 3 divides, then 11. The last row has no prime above it in
    // 32 bits and falls back to the largest one.
    const Case cases[] = {{0, 1},
                          {1, 1},
                          {2, 2},
                          {3, 3},
                          {4, 5},
                          {8, 11},
                          {9, 11},
                          {10, 11},
                          {25, 29},
                          {32, 37},
                          {100, 101},
                          {150, 151},
                          {200, 211},
                          {65536, 65537},
                          {4294967291u, 4294967291u},
                          {4294967295u, 4294967291u}};
    for (const Case& c : cases)
        EXPECT_EQ(gNextPrime(c.n), c.nNext) << c.n;
    struct PrimeCase {
        unsigned int n;
        bool bPrime;
    };
    // 25 and 49 are squares of primes, so they fail only if the divisor loop includes the root
    // itself.
    const PrimeCase primeCases[] = {{0, false}, {1, true},   {2, true},   {3, true},  {4, false},
                                    {9, false}, {25, false}, {49, false}, {97, true}, {4294967291u, true}};
    for (const PrimeCase& c : primeCases)
        EXPECT_EQ(gIsPrime(c.n), c.bPrime) << c.n;
}
