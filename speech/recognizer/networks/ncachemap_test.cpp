// The least-recently-used map: it holds its maximum plus one, then drops the oldest; lookups
// reorder, membership tests do not; resizing and a map without buckets are refused.
#include "networks/ncachemap.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/nerror_test_util.h"

namespace {

// Copies the recency list into a std::vector so that it compares directly with a braced list of
// expected keys. The most recently used key comes first: fetching 1, 2, 3 gives {3, 2, 1}.
std::vector<unsigned int> Keys(NCacheMap<unsigned int, int> const& map) {
    const NArray<unsigned int> keys = map.keysByRecency();
    std::vector<unsigned int> out;
    for (unsigned int i = 0; i < keys.size(); ++i)
        out.push_back(keys[i]);
    return out;
}

// Looks the keys up in order, as a user of the cache would. A miss still yields a slot, which is
// filled with ten times the key, so a value found later proves that the slot stayed with its key.
void Fetch(NCacheMap<unsigned int, int>& map, std::vector<unsigned int> const& keys) {
    for (unsigned int key : keys) {
        bool found = false;
        int& value = map.lookup(key, found);
        if (!found)
            value = static_cast<int>(key) * 10;
    }
}

TEST(CacheMap, HoldsMaximumPlusOneThenDropsLeastRecentlyUsed) {
    struct Case {
        std::vector<unsigned int> fetched;
        std::vector<unsigned int> recency;
    };
    // In the third case the second fetch of 1 gives the order 1, 3, 2, so fetching 4 drops 2 and
    // not 1.
    const Case cases[] = {
        {{1, 2, 3}, {3, 2, 1}},
        {{1, 2, 3, 4}, {4, 3, 2}},
        {{1, 2, 3, 1, 4}, {4, 1, 3}},
        {{1, 1, 1}, {1}},
    };
    for (Case const& c : cases) {
        NCacheMap<unsigned int, int> map;
        map.setMaxSize(2);
        Fetch(map, c.fetched);
        EXPECT_EQ(Keys(map), c.recency);
        // Only cached keys are looked up here, so these lookups reorder the map but evict nothing.
        for (unsigned int key : c.recency) {
            bool found = false;
            EXPECT_EQ(map.lookup(key, found), static_cast<int>(key) * 10);
            EXPECT_TRUE(found);
        }
    }
}

TEST(CacheMap, ContainsKeepsTheOrderAndRemoveUnlinks) {
    NCacheMap<unsigned int, int> map;
    map.setMaxSize(3);
    Fetch(map, {1, 2, 3});
    EXPECT_TRUE(map.contains(1));
    EXPECT_FALSE(map.contains(9));
    EXPECT_EQ(Keys(map), (std::vector<unsigned int>{3, 2, 1}));
    map.remove(2);
    EXPECT_EQ(Keys(map), (std::vector<unsigned int>{3, 1}));
    EXPECT_EQ(map.size(), 2u);
    // With a maximum of 3 the map holds four entries: 4 and 5 fill it to 5, 4, 3, 1, and 6 then
    // drops 1. The earlier contains(1) did not save that key.
    Fetch(map, {4, 5, 6});
    EXPECT_EQ(Keys(map), (std::vector<unsigned int>{6, 5, 4, 3}));
}

TEST(CacheMap, SizesItsBucketsAndRefusesResizingOrMissingBuckets) {
    NCacheMap<unsigned int, int> map;
    // No maximum has been set yet, so there are no buckets and both calls must fail instead of
    // reporting a miss.
    EXPECT_EQ(ThrownText([&] { map.contains(1); }), "NHash::contains() - zero length hash table");
    bool found = false;
    EXPECT_EQ(ThrownText([&] { map.lookup(1, found); }), "NHash::get() - zero length hash table");
    map.setMaxSize(100);
    EXPECT_EQ(map.numBuckets(), 251u);
    Fetch(map, {7});
    EXPECT_EQ(ThrownText([&] { map.setMaxSize(5); }),
              "NCacheMap::setMaxSize() - cannot resize when not empty");
    // Removing the only entry empties the map, which makes the next resize acceptable.
    map.remove(7);
    map.setMaxSize(5);
    EXPECT_EQ(map.maxSize(), 5u);
}

TEST(CacheMap, KeepsStringKeysAndLargeValuesInPlace) {
    NCacheMap<NString, int> names;
    names.setMaxSize(1);
    bool found = false;
    names.lookup("a", found) = 1;
    int& b = names.lookup("b", found);
    b = 2;
    names.lookup("a", found);
    EXPECT_TRUE(found);
    // The reference to b stays valid while b is cached.
    EXPECT_EQ(b, 2);
    // The maximum of 1 leaves room for two names. Looking "a" up again made "b" the oldest, so "c"
    // evicts "b", and the reference b must not be read from here on.
    names.lookup("c", found);
    EXPECT_FALSE(names.contains("b"));
    EXPECT_TRUE(names.contains("a"));
}

}  // namespace
