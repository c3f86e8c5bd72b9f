/*
 * Stores pointers under string keys by open addressing. place and find walk the same probe
 * sequence, computed from the key's hash and the table size, so a change to one must be made in
 * the other. A slot is never used (null value), in use (flag set) or released (flag clear, value
 * kept), and searches stop only at the first kind. insert calls rehash when the table is full,
 * which places the live entries anew.
 */
#include "search/stringhasher.h"

#include <cstring>

#include "base/nhashfunc.h"

namespace {

constexpr unsigned int kDefaultSlots = 1021;
// Two slots leave no valid probe step (the step is taken modulo size - 2).
constexpr unsigned int kFewestSlots = 3;

unsigned int SlotsForHint(unsigned int sizeHint) {
    if (sizeHint == 0)
        return kDefaultSlots;
    const unsigned int nSlots = NextPrime(sizeHint);
    return nSlots < kFewestSlots ? kFewestSlots : nSlots;
}

}  // namespace

unsigned int getHashValue(const char* s) {
    return s == nullptr ? 0u : gHashValue(s, static_cast<unsigned int>(std::strlen(s)));
}

bool IsPrime(unsigned int n) {
    return gIsPrime(n);
}

unsigned int NextPrime(unsigned int n) {
    // Unlike the base library's rule, 1 and 2 move on to the next number.
    if (n <= 2)
        return n + 1;
    return gNextPrime(n);
}

StringHasher::StringHasher() : StringHasher(0) {}

StringHasher::StringHasher(unsigned int sizeHint) {
    create(sizeHint);
}

StringHasher::~StringHasher() {
    delete[] m_pSlots;
}

void StringHasher::allocate(unsigned int slots) {
    // The parentheses zero the slots, marking them never used. Allocating before the delete keeps
    // the old table intact if new throws.
    Slot* pSlots = new Slot[slots]();
    delete[] m_pSlots;
    m_pSlots = pSlots;
    m_nSize = slots;
}

void StringHasher::create(unsigned int sizeHint) {
    const unsigned int nSlots = SlotsForHint(sizeHint);
    // An unchanged size reuses the array, and clear alone empties it.
    if (nSlots != m_nSize)
        allocate(nSlots);
    clear();
}

void StringHasher::clear() {
    for (unsigned int i = 0; i < m_nSize; ++i)
        m_pSlots[i] = Slot{nullptr, 0u, nullptr};
    m_nCount = 0;
}

bool StringHasher::place(const char* key, void* value, unsigned int hash) {
    // The step lies between 1 and size - 2, so with a prime size the probes visit every slot once.
    // Size 11 and hash 97 start at slot 9 with step 8, then go to 6 and 3.
    const unsigned int nStep = 1 + hash % (m_nSize - 2);
    unsigned int nSlot = hash % m_nSize;
    unsigned int nFree = m_nSize;
    for (unsigned int nProbe = 0; nProbe < m_nSize; ++nProbe, nSlot = (nSlot + nStep) % m_nSize) {
        Slot& slot = m_pSlots[nSlot];
        if (slot.flags & kInUse) {
            if (std::strcmp(slot.key, key) == 0) {
                slot.value = value;
                return true;
            }
            continue;
        }
        // Only the first reusable slot is remembered. The walk goes on past released slots because
        // the key may still be in use further along, and stopping early would store it twice.
        if (nFree == m_nSize)
            nFree = nSlot;
        // A never-used slot ends the sequence: the key is not further on.
        if (slot.value == nullptr)
            break;
    }
    if (nFree == m_nSize)
        return false;
    m_pSlots[nFree] = Slot{value, kInUse, key};
    ++m_nCount;
    return true;
}

void StringHasher::insert(const char* key, void* value) {
    // A null value is refused because it marks a never-used slot and would cut probe sequences
    // short.
    if (key == nullptr || value == nullptr)
        return;
    if (m_nCount >= m_nSize)
        rehash();
    const unsigned int nHash = getHashValue(key);
    while (!place(key, value, nHash))
        rehash();
}

unsigned int StringHasher::find(const char* key) const {
    if (m_nCount == 0 || key == nullptr)
        return m_nSize;
    const unsigned int nHash = getHashValue(key);
    const unsigned int nStep = 1 + nHash % (m_nSize - 2);
    unsigned int nSlot = nHash % m_nSize;
    // The probe limit ends the search when released and live slots leave no never-used one.
    for (unsigned int nProbe = 0; nProbe < m_nSize; ++nProbe, nSlot = (nSlot + nStep) % m_nSize) {
        const Slot& slot = m_pSlots[nSlot];
        if (slot.value == nullptr)
            return m_nSize;
        // A released slot keeps its value so that the sequences through it stay whole, but not
        // its key: the caller may already have freed that.
        if ((slot.flags & kInUse) && std::strcmp(slot.key, key) == 0)
            return nSlot;
    }
    return m_nSize;
}

void* StringHasher::get(const char* key) const {
    const unsigned int nSlot = find(key);
    return nSlot == m_nSize ? nullptr : m_pSlots[nSlot].value;
}

void* StringHasher::remove(const char* key) {
    const unsigned int nSlot = find(key);
    if (nSlot == m_nSize)
        return nullptr;
    Slot& slot = m_pSlots[nSlot];
    // Clearing the flag lets place reuse the slot.
    slot.flags &= ~kInUse;
    slot.key = nullptr;
    --m_nCount;
    return slot.value;
}

void StringHasher::rehash() {
    Slot* pOld = m_pSlots;
    const unsigned int nOldSize = m_nSize;
    // 1021 slots give NextPrime(2043) = 2053, and 3 slots give 7.
    const unsigned int nNewSize = nOldSize == 0 ? kFewestSlots : NextPrime(2 * nOldSize + 1);
    m_pSlots = new Slot[nNewSize]();
    m_nSize = nNewSize;
    // place counts each entry again as it moves. Released slots are left behind, and slot numbers
    // passed to valueAt before the call no longer apply.
    m_nCount = 0;
    for (unsigned int i = nOldSize; i-- > 0;)
        if (pOld[i].flags & kInUse)
            place(pOld[i].key, pOld[i].value, getHashValue(pOld[i].key));
    delete[] pOld;
}

void* StringHasher::valueAt(unsigned int slot) const {
    // The flag decides, not the value, since a released slot still holds its old pointer.
    if (slot >= m_nSize || !(m_pSlots[slot].flags & kInUse))
        return nullptr;
    return m_pSlots[slot].value;
}
