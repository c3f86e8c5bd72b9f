#pragma once
// An open-addressing hash table from NUL-terminated keys to pointers, with double hashing over a
// prime number of slots: the name index of the lexicon dictionary. Keys are not copied (the
// caller keeps them alive while they are in the table); values must not be null.

// The recogniser's string hash over the bytes of s (0 for the empty string).
unsigned int getHashValue(const char* s);
// 1, 2 and 3 count as prime, 0 does not.
bool IsPrime(unsigned int n);
// 0 gives 1, 1 gives 2, 2 gives 3; otherwise the smallest prime not below n (n + 1 when even).
unsigned int NextPrime(unsigned int n);

class StringHasher {
public:
    StringHasher();
    explicit StringHasher(unsigned int sizeHint);
    ~StringHasher();
    StringHasher(StringHasher const&) = delete;
    StringHasher& operator=(StringHasher const&) = delete;

    // Empties the table and sizes it for the hint (0: the default size).
    void create(unsigned int sizeHint);
    // Adds the key or gives it the new value.
    void insert(const char* key, void* value);
    void* get(const char* key) const;
    // The value the key had, or nullptr when it was not there.
    void* remove(const char* key);
    // Grows the table to the smallest prime above twice its size.
    void rehash();
    void clear();
    unsigned int size() const { return m_nSize; }
    unsigned int count() const { return m_nCount; }
    // The value of a slot in use, else nullptr: lets an owner walk every value.
    void* valueAt(unsigned int slot) const;

private:
    struct Slot {
        void* value;
        unsigned int flags;
        const char* key;
    };
    static constexpr unsigned int kInUse = 1u;

    // False when no probe of the key's sequence found a place.
    bool place(const char* key, void* value, unsigned int hash);
    // The slot holding the key in use, or m_nSize.
    unsigned int find(const char* key) const;
    void allocate(unsigned int slots);

    Slot* m_pSlots = nullptr;
    unsigned int m_nSize = 0;
    unsigned int m_nCount = 0;
};
