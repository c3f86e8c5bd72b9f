/*
 * Checks NMap and the NHash table beneath it: bucket counts, key order, lookups, copies, iteration
 * and error texts. MapOf fills a map in a given order and Keys reads the keys back in table order,
 * so most tests compare whole key sequences and thereby see which bucket a key is in and how
 * recently it was put there. Several tests use a bare NHash where the map hides what matters, such
 * as single buckets or duplicate items. Many expected messages name NHash or NLinkedList, because
 * the map passes the call down and the lower class refuses it.
 */
#include "base/nmap.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/nerror_test_util.h"

namespace {

using Strings = std::vector<std::string>;
using StringMap = NMap<NString, NString>;

Strings Keys(StringMap const& m) {
    Strings keys;
    // The walk follows pointers into this list's elements, so the result of keys() has to be held
    // for as long as the loop runs.
    const NLinkedList<NString> list = m.keys();
    for (auto* p = list.firstElement(); p != nullptr; p = p->m_pNext)
        keys.push_back(Text(p->m_tValue));
    return keys;
}

StringMap MapOf(unsigned int nSize, Strings const& keys) {
    StringMap m(nSize);
    // The insertion order matters: among keys of one bucket the later one is expected first. Each
    // value is "v" plus its key, so a value that lands under the wrong key is noticed.
    for (std::string const& key : keys)
        m[NString(key.c_str())] = NString(("v" + key).c_str());
    return m;
}

}  // namespace

TEST(NMapTest, BucketCountsAreRoundedUpToPrimes) {
    struct Case {
        unsigned int nSize;
        unsigned int nBuckets;
    };
    // The first entry names Case so that the type of the braced list can be deduced. A request for
    // 10 gives 11 and one for 200 gives 211; a request for 0 still gives one bucket, unlike the
    // default constructor.
    for (const Case& c : {Case{0, 1}, {10, 11}, {32, 37}, {100, 101}, {150, 151}, {200, 211}}) {
        EXPECT_EQ(StringMap(c.nSize).numBuckets(), c.nBuckets) << c.nSize;
        EXPECT_EQ(NHash<StringMap::HashItem>(c.nSize).numBuckets(), c.nBuckets) << c.nSize;
    }
}

TEST(NMapTest, AMapWithoutBucketsRefusesEveryLookup) {
    StringMap m;
    // The const reference selects the const operator[], which goes straight to getKey and so
    // reports get, while the modifying one calls containsKey first and reports contains.
    const StringMap& view = m;
    const NString key("k");
    EXPECT_EQ(ThrownText([&] { m.contains(key); }), "NHash::contains() - zero length hash table");
    EXPECT_EQ(ThrownText([&] { m[key]; }), "NHash::contains() - zero length hash table");
    EXPECT_EQ(ThrownText([&] { view[key]; }), "NHash::get() - zero length hash table");
    EXPECT_EQ(ThrownText([&] { m.find(key); }), "NHash::get() - zero length hash table");
    EXPECT_EQ(ThrownText([&] { m.remove(key); }), "NHash::remove() - zero length hash table");
    EXPECT_TRUE(Keys(m).empty());
    EXPECT_FALSE(StringMap::NIterator(m).valid());
    std::ostringstream os;
    os << m;
    EXPECT_EQ(os.str(), "start NMap:\nend NMap:\n");
    // An exact size of 0 is taken literally and leaves the map without buckets, where an inexact 0
    // would give one.
    m.resize(0, true);
    EXPECT_EQ(m.numBuckets(), 0u);
    // Sized later, as the network headers are when first needed.
    m.resize(32, false);
    EXPECT_EQ(m.numBuckets(), 37u);
    m[key] = NString("v");
    EXPECT_TRUE(m.contains(key));
}

TEST(NMapTest, KeysComeBucketByBucketNewestFirstAndResizeFollowsItsRules) {
    // "a", "ab", "abc" hash to 97, 6363201 and 807794786: buckets 9, 9 and 7 of 11.
    struct Case {
        char const* pcName;
        std::function<void(StringMap&)> change;
        Strings keys;
        unsigned int nBuckets;
    };
    // A rebuild walks the old order and puts each item at the front of its new bucket, so keys
    // sharing a bucket swap. Resizing to 10 rebuilds although the count stays 11: "ab" goes in
    // before "a", giving "abc", "a", "ab". With one bucket the whole order turns round. With 4
    // buckets the hashes leave 1, 1 and 2, so "a" and "ab" come before "abc".
    const Case cases[] = {
        {"as inserted", [](StringMap&) {}, {"abc", "ab", "a"}, 11},
        {"resize 10 rebuilds", [](StringMap& m) { m.resize(10, false); }, {"abc", "a", "ab"}, 11},
        {"resize 11 keeps", [](StringMap& m) { m.resize(11, false); }, {"abc", "ab", "a"}, 11},
        {"resize 11 exact keeps", [](StringMap& m) { m.resize(11, true); }, {"abc", "ab", "a"}, 11},
        {"resize 0 gives one bucket", [](StringMap& m) { m.resize(0, false); }, {"a", "ab", "abc"}, 1},
        {"resize 4 exact", [](StringMap& m) { m.resize(4, true); }, {"a", "ab", "abc"}, 4},
        {"reset keeps buckets", [](StringMap& m) { m.reset(); }, {}, 11},
        {"reset then resize 0 exact",
         [](StringMap& m) {
             // The map must be emptied first, since an exact size of 0 is refused while it still
             // holds items.
             m.reset();
             m.resize(0, true);
         },
         {},
         0},
    };
    for (const Case& c : cases) {
        StringMap m = MapOf(10, {"a", "ab", "abc"});
        c.change(m);
        EXPECT_EQ(Keys(m), c.keys) << c.pcName;
        EXPECT_EQ(m.numBuckets(), c.nBuckets) << c.pcName;
        EXPECT_EQ(m.numItems(), c.keys.size()) << c.pcName;
        // The const lookup cannot insert, so each key must still be found in the bucket it was
        // moved to.
        for (std::string const& key : c.keys)
            EXPECT_EQ(Text(static_cast<StringMap const&>(m)[NString(key.c_str())]), "v" + key) << c.pcName;
    }

    StringMap m = MapOf(10, {"a", "ab", "abc"});
    EXPECT_EQ(ThrownText([&] { m.resize(0, true); }), "NHash::insert() - zero length hash table");
    // The old order shows that the refused resize left the table alone; a rebuild at 11 buckets
    // would have put "a" before "ab".
    EXPECT_EQ(Keys(m), (Strings{"abc", "ab", "a"}));
    EXPECT_EQ(m.numBuckets(), 11u);
}

TEST(NMapTest, SignedBytesDecideTheBucket) {
    StringMap m = MapOf(10, {"\xe9", ""});
    // The map does not expose its buckets, so a bare table of the same size is filled with the
    // same keys to look at them one by one.
    NHash<StringMap::HashItem> table(10);
    table.insert(StringMap::HashItem(NString("\xe9"), NString()));
    table.insert(StringMap::HashItem(NString(""), NString()));
    // The byte 0xE9 counts as -23: 4294967273 mod 11 is 3; the empty key hashes to 0.
    EXPECT_EQ(table[3].size(), 1u);
    EXPECT_EQ(table[0].size(), 1u);
    // Bucket 0 is walked before bucket 3, so the empty key comes first although it was inserted
    // last.
    EXPECT_EQ(Keys(m), (Strings{"", "\xe9"}));
}

TEST(NMapTest, LookupsInsertFindAndRemove) {
    NMap<NString, unsigned int> m(10);
    // The key is missing, so it is inserted with the value 0, and the reference leads to the
    // stored value: writing 7 through it changes the map.
    unsigned int& nValue = m[NString("k")];
    EXPECT_EQ(nValue, 0u);
    EXPECT_EQ(m.numItems(), 1u);
    nValue = 7;
    EXPECT_EQ(&m[NString("k")], &nValue);
    EXPECT_EQ(m.numItems(), 1u);

    const NMap<NString, unsigned int>& view = m;
    EXPECT_EQ(ThrownText([&] { view[NString("absent")]; }),
              "NLinkedList::get Attempted to get element that is not in list");
    // Unlike the modifying operator[], a failed const lookup adds no item.
    EXPECT_EQ(m.numItems(), 1u);
    EXPECT_EQ(m.find(NString("absent")), nullptr);
    *m.find(NString("k")) = 9;
    EXPECT_EQ(view[NString("k")], 9u);

    EXPECT_EQ(ThrownText([&] { m.remove(NString("absent")); }),
              "NLinkedList::remove Attempt to remove item not contained in list");
    EXPECT_EQ(m.numItems(), 1u);
    // nValue refers to the value of this item, so it is not used after this point.
    m.remove(NString("k"));
    EXPECT_EQ(m.numItems(), 0u);
    EXPECT_FALSE(m.contains(NString("k")));
    m[NString("again")] = 1;
    EXPECT_TRUE(m.contains(NString("again")));
}

TEST(NMapTest, CopiesKeepTheOrderAndStandAlone) {
    StringMap m = MapOf(10, {"a", "ab", "abc", "q"});
    StringMap copy(m);
    // "a" and "ab" share a bucket, so a copy made by inserting the items one after another would
    // swap them and fail here.
    EXPECT_EQ(Keys(copy), Keys(m));
    copy[NString("new")] = NString("x");
    copy.remove(NString("a"));
    EXPECT_TRUE(m.contains(NString("a")));
    EXPECT_FALSE(m.contains(NString("new")));
    StringMap assigned;
    assigned = m;
    EXPECT_EQ(Keys(assigned), Keys(m));
}

TEST(NMapTest, IteratorAndDump) {
    StringMap m = MapOf(10, {"a", "abc"});
    Strings walked;
    StringMap::NIterator it(m);
    for (; it.valid(); it++)
        walked.push_back(Text(*it));
    EXPECT_EQ(walked, (Strings{"abc", "a"}));
    // The map's iterator checks its position itself before reading a key, but its step goes
    // straight to the table's iterator, hence the two different class names.
    EXPECT_EQ(ThrownText([&] { *it; }),
              "NMap::NIterator::operator*() - iterator                         not at valid position");
    EXPECT_EQ(ThrownText([&] { it++; }), "NHash::NIterator::operator++ Iterator not at valid position\n");
    NHash<StringMap::HashItem> table;
    NHash<StringMap::HashItem>::NIterator tableIt(table);
    EXPECT_EQ(ThrownText([&] { *tableIt; }), "NHash::NIterator::operator* Iterator not at valid position\n");

    // With a single key the expected text does not depend on the order of the buckets.
    StringMap one(10);
    one[NString("x")] = NString("1");
    std::ostringstream os;
    os << one;
    EXPECT_EQ(os.str(), "start NMap:\nx : 1\nend NMap:\n");
}

TEST(NMapTest, BareTablesKeepDuplicatesAndFindTheNewest) {
    // Equality looks at the key alone, so the tag tells apart two items the table takes for equal,
    // and the lookups below can pass a tag of 0.
    struct Item {
        unsigned int m_key;
        int m_nTag;
        bool operator==(Item const& other) const { return m_key == other.m_key; }
    };
    NHash<Item> table(10);
    table.insert(Item{5, 1});
    table.insert(Item{5, 2});
    table.insert(Item{16, 3});  // same bucket as 5
    EXPECT_EQ(table.numItems(), 3u);
    EXPECT_EQ(table.get(Item{5, 0}).m_nTag, 2);
    EXPECT_TRUE(table.contains(Item{16, 0}));
    // 27 leaves 5 when divided by 11, as 16 does, so the bucket is not empty and the answer has to
    // come from comparing keys.
    EXPECT_EQ(table.find(Item{27, 0}), nullptr);
    // Takes out only the newer item with key 5, tag 2; the older one, tag 1, becomes visible
    // again.
    table.remove(Item{5, 0});
    EXPECT_EQ(table.get(Item{5, 0}).m_nTag, 1);
    const NLinkedList<Item> items = table.listOfElements();
    ASSERT_EQ(items.size(), 2u);
    // The shared bucket held the tags 3, 2, 1 from newest to oldest, so 3 and 1 remain in that
    // order.
    EXPECT_EQ(items[0].m_nTag, 3);
    EXPECT_EQ(items[1].m_nTag, 1);
}
