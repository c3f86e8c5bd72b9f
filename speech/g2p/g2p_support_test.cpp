/*
 * Checks growing arrays, dynamic strings, text scanning and the hash table with its dictionary,
 * one test per group of functions. Each test builds its objects with a null first argument,
 * compares return values and public fields with numbers worked out beforehand, and deletes the
 * objects itself, so no state passes between tests. Within a test the order does matter: later
 * expectations count on the sizes, entries and numbers that earlier calls left behind.
 */
#include "g2p/g2p_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(G2pSupportArrays, GrowByStepOrShortfallAndKeepSmallBuffersOnClear) {
    CPTP_array* pointers = CPTP_voidparray_new(nullptr);
    int values[9] = {};
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(1, CPTP_voidparray_add(nullptr, pointers, &values[i]));
    // Eight pointers fill the capacity exactly; the ninth has to enlarge the buffer and takes it
    // to 16, not 9.
    EXPECT_EQ(8, pointers->capacity);
    ASSERT_EQ(1, CPTP_voidparray_add(nullptr, pointers, &values[8]));
    EXPECT_EQ(16, pointers->capacity);
    EXPECT_EQ(9, CPTP_voidparray_sz(pointers));
    EXPECT_EQ(&values[8], CPTP_voidparray_idx(pointers, 8));
    // Index 9 equals the size and -1 lies below the range; both give null instead of a
    // neighbouring slot.
    EXPECT_EQ(nullptr, CPTP_voidparray_idx(pointers, 9));
    EXPECT_EQ(nullptr, CPTP_voidparray_idx(pointers, -1));
    CPTP_voidparray_delete(pointers, nullptr);

    CPTP_array* strings = CPTP_strarray_new(nullptr);
    // All twenty entries are null, so the clear below also has to cope with null strings.
    char* twenty[20] = {};
    ASSERT_EQ(1, CPTP_array_append(nullptr, strings, twenty, 20));
    EXPECT_EQ(32, strings->capacity);
    CPTP_array_clear(strings, nullptr);

    // The two sides of the limit for clearing: a buffer of 300 entries is released and its
    // capacity falls to 0, while one of 256 stays for reuse.
    struct Case {
        int capacity;
        int after;
    } const cases[] = {{300, 0}, {256, 256}};
    for (const Case& c : cases) {
        CPTP_array* array = CPTP_strarray_new(nullptr);
        ASSERT_EQ(1, CPTP_array_extend(nullptr, array, c.capacity));
        ASSERT_EQ(c.capacity, array->capacity);
        ASSERT_EQ(1, CPTP_strarray_add(nullptr, array, "kept", -1));
        CPTP_array_clear(array, nullptr);
        EXPECT_EQ(c.after, array->capacity) << c.capacity;
        EXPECT_EQ(0, array->size);
        if (c.after > 0) {
            // The size is already 0, so the slot is read straight from the retained buffer. It
            // must be null, or a pointer to the freed "kept" would remain there.
            EXPECT_EQ(nullptr, static_cast<char**>(array->data)[0]);
        }
        CPTP_strarray_delete(array, nullptr);
    }
    CPTP_strarray_delete(strings, nullptr);
    EXPECT_EQ(0, CPTP_array_extend(nullptr, nullptr, 1));
    CPTP_array* bytes = CPTP_array_new(nullptr, 4, 4, 1, 0);
    // Extending by nothing succeeds without reserving anything, whereas the null array above is an
    // error.
    EXPECT_EQ(1, CPTP_array_extend(nullptr, bytes, 0));
    EXPECT_EQ(0, bytes->capacity);
    CPTP_array_delete(bytes, nullptr);
}

TEST(G2pSupportArrays, StringArrayCopiesTheGivenLength) {
    CPTP_array* array = CPTP_strarray_new(nullptr);
    // A length of 3 copies "abc" and terminates it; -1 takes the text up to its own terminator.
    ASSERT_EQ(1, CPTP_strarray_add(nullptr, array, "abcdef", 3));
    ASSERT_EQ(1, CPTP_strarray_add(nullptr, array, "whole", -1));
    EXPECT_STREQ("abc", CPTP_strarray_idx(array, 0));
    EXPECT_STREQ("whole", CPTP_strarray_idx(array, 1));
    EXPECT_EQ(2, CPTP_strarray_sz(array));
    EXPECT_EQ(nullptr, CPTP_strarray_idx(array, 2));
    CPTP_strarray_delete(array, nullptr);
}

TEST(G2pSupportStrings, AppendReadLinesAndReplace) {
    // Without a starting text the string is empty but still readable as "", not null.
    CPTP_dystr* string = CPTP_dystr_new(nullptr, nullptr, 0);
    EXPECT_EQ(0, CPTP_dystr_sz(string));
    EXPECT_STREQ("", CPTP_dystr_cstr(string));
    ASSERT_EQ(1, CPTP_dystr_append(nullptr, string, "abcdef", 3));
    EXPECT_EQ(3, CPTP_dystr_sz(string));
    EXPECT_STREQ("abc", CPTP_dystr_cstr(string));
    const std::string longText(300, 'x');
    ASSERT_EQ(1, CPTP_dystr_append(nullptr, string, longText.c_str(), -1));
    // 3 characters from before plus 300 new ones: an append adds to the text and -1 measures the
    // source.
    EXPECT_EQ(303, CPTP_dystr_sz(string));

    const char buffer[] = "12\nab";
    // Each read replaces the former content, here 303 characters, keeps the newline and returns
    // where the next line starts. The last line has no newline, so the returned position stops at
    // the terminator.
    const char* position = CPTP_dystr_readline(nullptr, string, buffer);
    EXPECT_STREQ("12\n", CPTP_dystr_cstr(string));
    position = CPTP_dystr_readline(nullptr, string, position);
    EXPECT_STREQ("ab", CPTP_dystr_cstr(string));
    EXPECT_EQ('\0', *position);

    CPTP_dystr_clear(nullptr, string);
    ASSERT_EQ(1, CPTP_dystr_append(nullptr, string, "s<_t>", -1));
    CPTP_dystr_asciireplace(string, '_', ' ');
    EXPECT_STREQ("s< t>", CPTP_dystr_cstr(string));
    CPTP_dystr_delete(string, nullptr);

    CPTP_dystr* given = CPTP_dystr_newcustom(nullptr, "hello", 4, 8, 16);
    EXPECT_STREQ("hell", CPTP_dystr_cstr(given));
    CPTP_dystr_delete(given, nullptr);
}

TEST(G2pSupportText, WhitespaceFieldsAndCounts) {
    // The offsets are blank 0, "a" 1, blanks 2 and 3, "bc" 4 and 5, blank 6. Runs of blanks
    // separate fields without making empty ones, so there is no field 2.
    const char text[] = " a  bc ";
    const int length = static_cast<int>(std::strlen(text));
    struct Case {
        int n;
        int offset;  // -1: none
        int length;
    } const cases[] = {{0, 1, 1}, {1, 4, 2}, {2, -1, 0}};
    for (const Case& c : cases) {
        int size = -1;
        const char* field = CPRC_strfield(text, length, c.n, &size);
        if (c.offset < 0) {
            EXPECT_EQ(nullptr, field) << c.n;
        } else {
            ASSERT_NE(nullptr, field) << c.n;
            EXPECT_EQ(c.offset, field - text) << c.n;
            EXPECT_EQ(c.length, size) << c.n;
        }
    }
    int size = 0;
    // The search starts at the blank at offset 2 and finds "bc" at 4; from offset 6 only the
    // trailing blank is left.
    EXPECT_EQ(text + 4, CPRC_strfield_next(text, length, 2, &size));
    EXPECT_EQ(nullptr, CPRC_strfield_next(text, length, 6, &size));
    EXPECT_EQ(2, CPRC_strlen_ws("\t\nx", 10));
    EXPECT_EQ(1, CPRC_strlen_ws("\t\nx", 1));
    EXPECT_EQ(0, CPRC_strlen_ws("  ", 0));
    EXPECT_EQ(3, CPRC_strlen_nws("abc def", 10));
    // A negative limit differs between the scanners: here it gives 0, while the end-of-line scan
    // below takes it as no limit and counts 2.
    EXPECT_EQ(0, CPRC_strlen_nws("abc", -1));
    EXPECT_EQ(2, CPRC_strlen_eol("ab\ncd", -1));
    EXPECT_EQ(1, CPRC_strlen_eol("ab\ncd", 1));
    // The first four characters "pnpn" hold two, and the whole of "xpx" holds one.
    EXPECT_EQ(3, CPRC_charcount("pnpnp", 4, 'p') + CPRC_charcount("xpx", -1, 'p'));
    EXPECT_EQ(1, CPRC_is_whitespace('\r'));
    EXPECT_EQ(0, CPRC_is_whitespace('\0'));
    EXPECT_EQ(1, CPRC_is_eol('\n'));
    EXPECT_EQ(0, CPRC_is_eol(' '));
    // Characters of one, two, three, four and one bytes start at offsets 0, 1, 3, 6 and 10; each
    // call returns the start of the next one.
    const char utf8[] = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
    EXPECT_EQ(1, u8_inc(utf8, 0));
    EXPECT_EQ(3, u8_inc(utf8, 1));
    EXPECT_EQ(6, u8_inc(utf8, 3));
    EXPECT_EQ(10, u8_inc(utf8, 6));
}

TEST(G2pSupportHash, BucketCountsLookupsAndDictionaryNumbers) {
    // The hint is rounded up to a power of two and to at least 2: 100 gives 128, 3 gives 4, and 0
    // gives 2. The power of two lets a mask pick the bucket.
    struct Case {
        int hint;
        int buckets;
    } const cases[] = {{100, 128}, {2, 2}, {3, 4}, {0, 2}, {128, 128}};
    for (const Case& c : cases) {
        CPRC_hash* table = CPRC_hash_new(nullptr, c.hint, 1);
        EXPECT_EQ(c.buckets, table->bucketCount) << c.hint;
        CPRC_hash_delete(table, nullptr);
    }
    // The bucket sum worked by hand for "ab" (0x61, 0x62) in a table of 128.
    const uint32_t k = 0x01051333u;
    const uint32_t h = ((0x61u * 256u + 0x62u) * k + 2u) * k;
    EXPECT_EQ(h & 127u, CPRC_hash_bucket("ab", 2, 128));
    // Bytes from 0x80 up count as negative.
    const uint32_t high = ((0u + static_cast<uint32_t>(-1) * 256u) * k + 1u) * k;
    // A lone byte stands in the upper place of a pair, hence the factor 256, and the length added
    // is 1.
    EXPECT_EQ(high & 127u, CPRC_hash_bucket("\xFF", 1, 128));

    // Five keys go into a table made with two buckets, so keys must share a bucket or the table
    // must grow; either way each key has to be found again with its own value.
    CPRC_hash* table = CPRC_hash_new(nullptr, 2, 1);
    for (const char* key : {"a", "b", "c", "d", "e"})
        ASSERT_NE(nullptr, CPRC_hash_insert_uniq(nullptr, table, key, 1, key[0]));
    // A key that is present is refused. The loop below still finds 'c' as its value, so the 0
    // offered here has not replaced it.
    EXPECT_EQ(nullptr, CPRC_hash_insert_uniq(nullptr, table, "c", 1, 0));
    EXPECT_EQ(5, table->entries);
    for (const char* key : {"a", "b", "c", "d", "e"}) {
        CPRC_hash_node* node = CPRC_hash_match(table, key, 1);
        ASSERT_NE(nullptr, node) << key;
        EXPECT_EQ(key[0], node->value);
    }
    // "ab" begins with the stored key "a", but a match needs the same length too.
    EXPECT_EQ(nullptr, CPRC_hash_match(table, "ab", 2));
    CPRC_hash_delete(table, nullptr);
    CPRC_hash* refusing = CPRC_hash_new(nullptr, 2, 0);
    EXPECT_EQ(nullptr, CPRC_hash_insert_uniq(nullptr, refusing, "a", 1, 1));
    CPRC_hash_delete(refusing, nullptr);

    CPRC_dict* dictionary = CPRC_dict_new_empty(nullptr, -1);
    EXPECT_EQ(128, dictionary->table->bucketCount);
    // Words are numbered from 1 in order of arrival, and a repeated word gets its old number. 0 is
    // left to mean no word, for the empty string and for a failed lookup.
    EXPECT_EQ(1, CPRC_dict_add_entry(nullptr, dictionary, "first", 5));
    EXPECT_EQ(2, CPRC_dict_add_entry(nullptr, dictionary, "second", 6));
    EXPECT_EQ(1, CPRC_dict_add_entry(nullptr, dictionary, "first", 5));
    EXPECT_EQ(0, CPRC_dict_add_entry(nullptr, dictionary, "", 0));
    EXPECT_EQ(2, CPRC_dict_lookup_word(dictionary, "second", 6));
    EXPECT_EQ(0, CPRC_dict_lookup_word(dictionary, "third", 5));
    // "first" takes 5 + 1 bytes and "second" 6 + 1; the repeated and the empty word add nothing.
    EXPECT_EQ(13, dictionary->keyBytes);
    for (int i = 0; i < 250; ++i) {
        const std::string key = "k" + std::to_string(i);
        ASSERT_EQ(i + 3, CPRC_dict_add_entry(nullptr, dictionary, key.c_str(), static_cast<int>(key.size())));
    }
    EXPECT_EQ(300, dictionary->keyCapacity);
    // Word number n is stored at index n - 1: "k249" got number 249 + 3 = 252.
    EXPECT_STREQ("k249", dictionary->keys[251]);
    dictionary->multiplier = 10;
    // Lookups return the number times the multiplier, 2 * 10 here.
    EXPECT_EQ(20, CPRC_dict_lookup_word(dictionary, "second", 6));
    CPRC_dict_delete(dictionary, nullptr);
}

}  // namespace
