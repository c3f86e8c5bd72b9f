/*
 * Provides growable arrays, strings, a string hash table and a dictionary that numbers its keys,
 * on top of two replaceable memory callbacks. One array type carries the pointer arrays, the
 * string arrays and the bytes of a dynamic string; the dictionary sits on the hash table and
 * shares its key copies. Blocks come zeroed from CPTP_calloc and go back through CPTP_free, so a
 * change of callbacks belongs before the first container is made. The text functions scan a buffer
 * by position and length and allocate nothing.
 */
#include "g2p/g2p_support.h"

#include <cstdlib>
#include <cstring>

const char CPRC_WSPACE[] = " \n\t\r";
const char CPRC_EOL[] = "\n";
const char CPTP_EMPTY_STRING[] = "";
const char CPRC_EMPTY_STRING[] = "";
const char CPTP_HASH[] = "#";
const char CPRC_HYPHEN[] = "-";

namespace {

// Shared by the whole process. A block is released with the function that is set at that moment,
// so the two must match over the life of each block.
ZPH_G2P_Alloc g_allocate = std::malloc;
ZPH_G2P_Free g_free = std::free;

constexpr int kPointerStep = 8;
constexpr int kPointerKept = 64;
constexpr int kStringStep = 32;
constexpr int kStringKept = 256;
constexpr int kDictionaryKeyStep = 100;

// Grows the buffer to hold `n` more elements: by the step, or by the shortfall when larger.
int Grow(CPTP_array* array, int n) {
    // Computed in long long so that size + n cannot wrap. With size 1, capacity 32 and step 32, 40
    // more elements fall short by 9 and the capacity becomes 64; 100 more fall short by 69 and it
    // becomes 101.
    const long long shortfall = static_cast<long long>(array->size) + n - array->capacity;
    if (shortfall <= 0)
        return 1;
    const long long capacity = array->capacity + (shortfall > array->step ? shortfall : array->step);
    if (capacity > 0x7FFFFFFF / (array->elementSize > 0 ? array->elementSize : 1))
        return 0;
    // The callbacks offer no realloc, so the data moves to a new block. The old one is freed only
    // after the new one exists, which leaves the array intact on failure.
    void* data = CPTP_calloc(nullptr, static_cast<size_t>(capacity), static_cast<size_t>(array->elementSize));
    if (data == nullptr)
        return 0;
    if (array->data != nullptr) {
        std::memcpy(data, array->data, static_cast<size_t>(array->size) * array->elementSize);
        CPTP_free(array->data);
    }
    array->data = data;
    array->capacity = static_cast<int>(capacity);
    return 1;
}

// `length` bytes without a NUL are enough; the extra zeroed byte ends the copy. The caller owns
// it.
char* CopyKey(const char* key, int length) {
    char* copy = static_cast<char*>(CPTP_calloc(nullptr, static_cast<size_t>(length) + 1, 1));
    if (copy != nullptr)
        std::memcpy(copy, key, static_cast<size_t>(length));
    return copy;
}

// strchr also finds the terminator of `set`, so without the first test a NUL would count as a
// member and scans would run past the end of the text.
int InSet(char c, const char* set) {
    return c != '\0' && std::strchr(set, c) != nullptr ? 1 : 0;
}

}  // namespace

void CPTP_set_callbacks(const _ZPH_G2P_Param* param) {
    if (param == nullptr)
        return;
    if (param->allocate != nullptr)
        g_allocate = param->allocate;
    if (param->free != nullptr)
        g_free = param->free;
}

void* CPTP_calloc(void*, size_t count, size_t size) {
    // Refuses a product that would wrap to a small block. A request for zero bytes takes one, so
    // null means failure whatever malloc does with 0.
    if (size != 0 && count > static_cast<size_t>(-1) / size)
        return nullptr;
    void* pointer = g_allocate(count * size == 0 ? 1 : count * size);
    if (pointer != nullptr)
        std::memset(pointer, 0, count * size);
    return pointer;
}

void CPTP_free(void* pointer) {
    if (pointer != nullptr)
        g_free(pointer);
}

void* CPTP_memset(void* destination, int value, size_t size) {
    return std::memset(destination, value, size);
}
void* CPTP_memcpy(void* destination, const void* source, size_t size) {
    return std::memcpy(destination, source, size);
}

CPTP_array* CPTP_array_new(void* ctx, int step, int kept, int elementSize, int owns) {
    auto* array = static_cast<CPTP_array*>(CPTP_calloc(ctx, 1, sizeof(CPTP_array)));
    if (array == nullptr)
        return nullptr;
    array->step = step > 0 ? step : 1;
    array->kept = kept;
    array->elementSize = elementSize;
    array->owns = owns;
    return array;
}

int CPTP_array_extend(void*, CPTP_array* array, int n) {
    if (array == nullptr)
        return 0;
    return n < 1 ? 1 : Grow(array, n);
}

int CPTP_array_append(void* ctx, CPTP_array* array, const void* elements, int n) {
    if (array == nullptr || !CPTP_array_extend(ctx, array, n))
        return 0;
    if (n < 1)
        return 1;
    std::memcpy(static_cast<char*>(array->data) + static_cast<size_t>(array->size) * array->elementSize,
                elements, static_cast<size_t>(n) * array->elementSize);
    array->size += n;
    return 1;
}

void* CPTP_array_idx(const CPTP_array* array, int i) {
    if (array == nullptr || i < 0 || i >= array->size)
        return nullptr;
    return static_cast<char*>(array->data) + static_cast<size_t>(i) * array->elementSize;
}

void CPTP_array_clear(CPTP_array* array, void*) {
    if (array == nullptr)
        return;
    if (array->owns)
        for (int i = 0; i < array->size; ++i)
            CPTP_free(static_cast<void**>(array->data)[i]);
    // A buffer above `kept` elements is given back; a smaller one is zeroed and reused. A string
    // array with 288 slots loses its buffer, one with 256 keeps it.
    if (array->capacity > array->kept) {
        CPTP_free(array->data);
        array->data = nullptr;
        array->capacity = 0;
    } else if (array->data != nullptr) {
        std::memset(array->data, 0, static_cast<size_t>(array->capacity) * array->elementSize);
    }
    array->size = 0;
}

void CPTP_array_delete(CPTP_array* array, void* ctx) {
    if (array == nullptr)
        return;
    CPTP_array_clear(array, ctx);
    CPTP_free(array->data);
    CPTP_free(array);
}

CPTP_array* CPTP_voidparray_new(void* ctx) {
    return CPTP_array_new(ctx, kPointerStep, kPointerKept, sizeof(void*), 0);
}
int CPTP_voidparray_add(void* ctx, CPTP_array* array, void* pointer) {
    return CPTP_array_append(ctx, array, &pointer, 1);
}
void* CPTP_voidparray_idx(const CPTP_array* array, int i) {
    void* const* slot = static_cast<void* const*>(CPTP_array_idx(array, i));
    return slot != nullptr ? *slot : nullptr;
}
int CPTP_voidparray_sz(const CPTP_array* array) {
    return array != nullptr ? array->size : 0;
}
void CPTP_voidparray_delete(CPTP_array* array, void* ctx) {
    CPTP_array_delete(array, ctx);
}

CPTP_array* CPTP_strarray_new(void* ctx) {
    return CPTP_array_new(ctx, kStringStep, kStringKept, sizeof(char*), 1);
}
int CPTP_strarray_add(void* ctx, CPTP_array* array, const char* text, int length) {
    if (array == nullptr || text == nullptr)
        return 0;
    char* copy = CopyKey(text, length < 0 ? static_cast<int>(std::strlen(text)) : length);
    if (copy == nullptr)
        return 0;
    // Until the append succeeds the array does not own the copy, so it is freed here.
    if (!CPTP_array_append(ctx, array, &copy, 1)) {
        CPTP_free(copy);
        return 0;
    }
    return 1;
}
const char* CPTP_strarray_idx(const CPTP_array* array, int i) {
    return static_cast<const char*>(CPTP_voidparray_idx(array, i));
}
int CPTP_strarray_sz(const CPTP_array* array) {
    return CPTP_voidparray_sz(array);
}
void CPTP_strarray_delete(CPTP_array* array, void* ctx) {
    CPTP_array_delete(array, ctx);
}

CPTP_dystr* CPTP_dystr_newcustom(void* ctx, const char* text, int length, int step, int kept) {
    auto* string = static_cast<CPTP_dystr*>(CPTP_calloc(ctx, 1, sizeof(CPTP_dystr)));
    if (string == nullptr)
        return nullptr;
    string->bytes = CPTP_array_new(ctx, step, kept, 1, 0);
    const char nul = '\0';
    // The NUL goes in first because CPTP_dystr_append writes over the last counted byte. A partly
    // built string can go to CPTP_dystr_delete, since CPTP_array_delete accepts null.
    if (string->bytes == nullptr || !CPTP_array_append(ctx, string->bytes, &nul, 1) ||
        (text != nullptr && !CPTP_dystr_append(ctx, string, text, length))) {
        CPTP_dystr_delete(string, ctx);
        return nullptr;
    }
    return string;
}

CPTP_dystr* CPTP_dystr_new(void* ctx, const char* text, int length) {
    return CPTP_dystr_newcustom(ctx, text, length, kStringStep, kStringKept);
}

int CPTP_dystr_append(void* ctx, CPTP_dystr* string, const char* text, int length) {
    if (string == nullptr || text == nullptr)
        return 0;
    if (length < 0)
        length = static_cast<int>(std::strlen(text));
    // The old NUL is already counted, so `length` more bytes are enough. Appending "cd" to "ab"
    // starts at index 2, over the NUL, raises the size from 3 to 5 and puts the new NUL at index
    // 4.
    if (!CPTP_array_extend(ctx, string->bytes, length))
        return 0;
    char* data = static_cast<char*>(string->bytes->data);
    std::memcpy(data + string->bytes->size - 1, text, static_cast<size_t>(length));
    string->bytes->size += length;
    data[string->bytes->size - 1] = '\0';
    return 1;
}

void CPTP_dystr_clear(void* ctx, CPTP_dystr* string) {
    if (string == nullptr)
        return;
    CPTP_array_clear(string->bytes, ctx);
    // Clearing leaves size 0, but an append needs a counted NUL to overwrite.
    const char nul = '\0';
    CPTP_array_append(ctx, string->bytes, &nul, 1);
}

// Keeps the newline in the line and returns where the next one starts: "ab\ncd" gives "ab\n", then
// "cd". At the end of the text the string is empty and the returned position is the one passed in.
const char* CPTP_dystr_readline(void* ctx, CPTP_dystr* string, const char* position) {
    CPTP_dystr_clear(ctx, string);
    int length = CPRC_strlen_eol(position, -1);
    if (position[length] != '\0')
        ++length;
    CPTP_dystr_append(ctx, string, position, length);
    return position + length;
}

int CPTP_dystr_sz(const CPTP_dystr* string) {
    return string != nullptr && string->bytes->size > 0 ? string->bytes->size - 1 : 0;
}

const char* CPTP_dystr_cstr(const CPTP_dystr* string) {
    return string != nullptr && string->bytes->data != nullptr ? static_cast<const char*>(string->bytes->data)
                                                               : CPTP_EMPTY_STRING;
}

void CPTP_dystr_asciireplace(CPTP_dystr* string, char from, char to) {
    char* data = static_cast<char*>(string->bytes->data);
    for (int i = 0; i < CPTP_dystr_sz(string); ++i)
        if (data[i] == from)
            data[i] = to;
}

void CPTP_dystr_delete(CPTP_dystr* string, void* ctx) {
    if (string == nullptr)
        return;
    CPTP_array_delete(string->bytes, ctx);
    CPTP_free(string);
}

int CPRC_is_whitespace(char c) {
    return InSet(c, CPRC_WSPACE);
}
int CPRC_is_eol(char c) {
    return InSet(c, CPRC_EOL);
}

int CPRC_strlen_ws(const char* text, int max) {
    int n = 0;
    while (n < max && CPRC_is_whitespace(text[n]))
        ++n;
    return n;
}

int CPRC_strlen_nws(const char* text, int max) {
    int n = 0;
    while (n < max && text[n] != '\0' && !CPRC_is_whitespace(text[n]))
        ++n;
    return n;
}

int CPRC_strlen_eol(const char* text, int max) {
    int n = 0;
    while ((max < 0 || n < max) && text[n] != '\0' && !CPRC_is_eol(text[n]))
        ++n;
    return n;
}

const char* CPRC_strfield_next(const char* text, int length, int position, int* fieldLength) {
    position += CPRC_strlen_ws(text + position, length - position);
    const int n = CPRC_strlen_nws(text + position, length - position);
    if (n == 0)
        return nullptr;
    if (fieldLength != nullptr)
        *fieldLength = n;
    return text + position;
}

// Fields count from 0. For "ab  cd" and n = 1 the first field ends at position 2, the next call
// skips two blanks and the result is text + 4 with length 2. Null when there are fewer fields.
const char* CPRC_strfield(const char* text, int length, int n, int* fieldLength) {
    int position = 0;
    for (int field = 0;; ++field) {
        int size = 0;
        const char* start = CPRC_strfield_next(text, length, position, &size);
        if (start == nullptr)
            return nullptr;
        if (field == n) {
            if (fieldLength != nullptr)
                *fieldLength = size;
            return start;
        }
        position = static_cast<int>(start - text) + size;
    }
}

int CPRC_charcount(const char* text, int length, char c) {
    if (length < 0)
        length = static_cast<int>(std::strlen(text));
    int count = 0;
    for (int i = 0; i < length; ++i)
        count += text[i] == c ? 1 : 0;
    return count;
}

// Steps over the lead byte and at most three continuation bytes (10xxxxxx), the most a UTF-8
// character has: from index 0 of C3 A9 it goes to 2. A NUL after the lead byte stops it too.
int u8_inc(const char* text, int index) {
    ++index;
    for (int i = 0; i < 3 && (static_cast<unsigned char>(text[index]) & 0xC0) == 0x80; ++i)
        ++index;
    return index;
}

uint32_t CPRC_hash_bucket(const char* key, int length, int bucketCount) {
    constexpr uint32_t kMultiplier = 0x01051333u;
    uint32_t h = 0;
    int i = 0;
    // Two bytes a round, the first weighted by 256. The cast to int8_t gives the same hash whether
    // plain char is signed or not: byte 0xE9 enters as -23.
    for (; i + 1 < length; i += 2)
        h = (h + static_cast<uint32_t>(static_cast<int8_t>(key[i])) * 256u +
             static_cast<uint32_t>(static_cast<int8_t>(key[i + 1]))) *
            kMultiplier;
    if (i < length)
        h = (h + static_cast<uint32_t>(static_cast<int8_t>(key[i])) * 256u) * kMultiplier;
    // The length keeps "a" apart from "a" followed by a zero byte, which are equal up to here. The
    // mask works as a remainder only because the bucket count is a power of two.
    h = (h + static_cast<uint32_t>(length)) * kMultiplier;
    return h & static_cast<uint32_t>(bucketCount - 1);
}

CPRC_hash* CPRC_hash_new(void* ctx, int sizeHint, int kind) {
    auto* table = static_cast<CPRC_hash*>(CPTP_calloc(ctx, 1, sizeof(CPRC_hash)));
    if (table == nullptr)
        return nullptr;
    // Doubles from 2, so the count stays a power of two as CPRC_hash_bucket needs: a hint of 100
    // gives 128. It stops at 2^24 for larger hints, and chains then grow longer.
    int count = 2;
    while (count < sizeHint && count < (1 << 24))
        count *= 2;
    table->kind = kind;
    table->bucketCount = count;
    table->buckets =
        static_cast<CPRC_hash_node**>(CPTP_calloc(ctx, static_cast<size_t>(count), sizeof(CPRC_hash_node*)));
    if (table->buckets == nullptr) {
        CPTP_free(table);
        return nullptr;
    }
    return table;
}

// On a match `previous` gets the node before it, null for the first in the chain; on a miss it
// gets the last node, where an insertion links on. Comparing lengths first keeps memcmp inside the
// stored key.
CPRC_hash_node* CPRC_hash_find(const CPRC_hash* table, const char* key, int length, CPRC_hash_node** previous,
                               int* bucket) {
    const int b = static_cast<int>(CPRC_hash_bucket(key, length, table->bucketCount));
    if (bucket != nullptr)
        *bucket = b;
    CPRC_hash_node* last = nullptr;
    for (CPRC_hash_node* node = table->buckets[b]; node != nullptr; node = node->next) {
        if (node->length == length && std::memcmp(node->key, key, static_cast<size_t>(length)) == 0) {
            if (previous != nullptr)
                *previous = last;
            return node;
        }
        last = node;
    }
    if (previous != nullptr)
        *previous = last;
    return nullptr;
}

CPRC_hash_node* CPRC_hash_match(const CPRC_hash* table, const char* key, int length) {
    return table != nullptr && length >= 1 ? CPRC_hash_find(table, key, length, nullptr, nullptr) : nullptr;
}

// Returns the table's own key copy, which lives as long as the table. Null means a duplicate, an
// empty key, another kind or no memory; the table is then unchanged.
const char* CPRC_hash_insert_uniq(void* ctx, CPRC_hash* table, const char* key, int length, intptr_t value) {
    if (table == nullptr || table->kind != 1 || length < 1)
        return nullptr;
    CPRC_hash_node* last = nullptr;
    int bucket = 0;
    if (CPRC_hash_find(table, key, length, &last, &bucket) != nullptr)
        return nullptr;
    auto* node = static_cast<CPRC_hash_node*>(CPTP_calloc(ctx, 1, sizeof(CPRC_hash_node)));
    if (node == nullptr)
        return nullptr;
    node->key = CopyKey(key, length);
    if (node->key == nullptr) {
        CPTP_free(node);
        return nullptr;
    }
    node->length = length;
    node->value = value;
    if (last == nullptr)
        table->buckets[bucket] = node;
    else
        last->next = node;
    ++table->entries;
    return node->key;
}

void CPRC_hash_delete(CPRC_hash* table, void*) {
    if (table == nullptr)
        return;
    for (int b = 0; b < table->bucketCount; ++b) {
        for (CPRC_hash_node* node = table->buckets[b]; node != nullptr;) {
            CPRC_hash_node* next = node->next;
            if (table->kind == 1)
                CPTP_free(node->key);
            CPTP_free(node);
            node = next;
        }
    }
    CPTP_free(table->buckets);
    CPTP_free(table);
}

CPRC_dict* CPRC_dict_new_empty(void* ctx, int sizeHint) {
    auto* dictionary = static_cast<CPRC_dict*>(CPTP_calloc(ctx, 1, sizeof(CPRC_dict)));
    if (dictionary == nullptr)
        return nullptr;
    dictionary->table = CPRC_hash_new(ctx, sizeHint < 0 ? 100 : sizeHint, 1);
    if (dictionary->table == nullptr) {
        CPTP_free(dictionary);
        return nullptr;
    }
    dictionary->kind = 1;
    return dictionary;
}

int CPRC_dict_add_entry(void* ctx, CPRC_dict* dictionary, const char* key, int length) {
    if (dictionary == nullptr || dictionary->kind != 1 || length < 1)
        return 0;
    const int multiplier = dictionary->multiplier != 0 ? dictionary->multiplier : 1;
    // A known key returns its old number, so adding the first key twice gives 1 both times with a
    // multiplier of 1. Numbers start at 1, which leaves 0 for failure.
    if (CPRC_hash_node* node = CPRC_hash_match(dictionary->table, key, length))
        return static_cast<int>(node->value) * multiplier;
    // Room for the key pointer is made before the insertion, so a failure here leaves no key in
    // the table without a place in `keys`.
    if (dictionary->entries == dictionary->keyCapacity) {
        const int capacity = dictionary->keyCapacity + kDictionaryKeyStep;
        auto* keys = static_cast<char**>(CPTP_calloc(ctx, static_cast<size_t>(capacity), sizeof(char*)));
        if (keys == nullptr)
            return 0;
        if (dictionary->keys != nullptr) {
            std::memcpy(keys, dictionary->keys, sizeof(char*) * static_cast<size_t>(dictionary->entries));
            CPTP_free(dictionary->keys);
        }
        dictionary->keys = keys;
        dictionary->keyCapacity = capacity;
    }
    const int number = dictionary->entries + 1;
    const char* copy = CPRC_hash_insert_uniq(ctx, dictionary->table, key, length, number);
    if (copy == nullptr)
        return 0;
    // Shares the copy that the table owns; the dictionary must not free it.
    dictionary->keys[dictionary->entries] = const_cast<char*>(copy);
    dictionary->entries = number;
    dictionary->keyBytes += length + 1;
    return number * multiplier;
}

int CPRC_dict_lookup_word(const CPRC_dict* dictionary, const char* key, int length) {
    if (dictionary == nullptr)
        return 0;
    CPRC_hash_node* node = CPRC_hash_match(dictionary->table, key, length);
    if (node == nullptr)
        return 0;
    // A multiplier of 0, as left by the zeroed allocation, counts as 1; the same rule in
    // CPRC_dict_add_entry makes both return equal numbers.
    return static_cast<int>(node->value) * (dictionary->multiplier != 0 ? dictionary->multiplier : 1);
}

void CPRC_dict_delete(CPRC_dict* dictionary, void* ctx) {
    if (dictionary == nullptr)
        return;
    // Frees the key copies too, so afterwards only the pointer array `keys` is left to free.
    CPRC_hash_delete(dictionary->table, ctx);
    CPTP_free(dictionary->keys);
    CPTP_free(dictionary);
}
