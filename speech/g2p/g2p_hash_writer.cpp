/*
 * Builds a lexicon file in memory. The entries are checked first, then a search finds hash tables
 * that give n keys the numbers 0 to n - 1 without gaps, and the entries are laid out in that order
 * with the header behind them. The search and the entry numbering use the reader's own string
 * hash, and the layout must match what ZPH_G2P_Hash_Open and ZPH_G2P_Hash_Run read, so a change to
 * the format has to be made on both sides.
 */
#include "g2p/g2p_hash_writer.h"

#include <algorithm>
#include <set>

#include "g2p/g2p_hash.h"

namespace OSAC {

namespace {

constexpr uint32_t kInitialTries = 100000;

// Appends the lowest byte first: 0x12345678 becomes 78 56 34 12.
void Put32(std::string* out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        *out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void Set32(std::string* out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        (*out)[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Gives each bucket (largest first) the first tab value that sends all its keys to free entries.
bool FitTab(const std::vector<uint32_t>& hashes, const HashTables& tables, uint32_t range,
            std::vector<uint32_t>* tab) {
    const uint32_t buckets = tables.mask + 1;
    std::vector<std::vector<uint32_t>> members(buckets);
    for (uint32_t h : hashes)
        members[h & tables.mask].push_back(h >> tables.shift);
    std::vector<uint32_t> order(buckets);
    for (uint32_t b = 0; b < buckets; ++b)
        order[b] = b;
    // Large buckets need several free entries at once, so they are placed while most are free. The
    // stable sort keeps equal buckets in number order, which makes the output repeatable.
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t x, uint32_t y) { return members[x].size() > members[y].size(); });
    std::vector<bool> used(hashes.size(), false);
    tab->assign(buckets, 0);
    for (uint32_t b : order) {
        // The order is by falling size, so after the first empty bucket the rest are empty too and
        // keep the value 0.
        if (members[b].empty())
            break;
        bool placed = false;
        for (uint32_t value = 0; value < range && !placed; ++value) {
            std::set<uint32_t> taken;
            bool fits = true;
            for (uint32_t high : members[b]) {
                const uint32_t entry = high ^ value;
                // An entry must be below the key count, not used by an earlier bucket and not
                // taken twice within this one. Two keys of a bucket with equal high parts collide
                // for every value, so such a hash can only fail.
                if (entry >= hashes.size() || used[entry] || !taken.insert(entry).second) {
                    fits = false;
                    break;
                }
            }
            if (fits) {
                // Entries are marked only once the whole bucket fits, so a failed value leaves
                // `used` as it was.
                for (uint32_t entry : taken)
                    used[entry] = true;
                (*tab)[b] = value;
                placed = true;
            }
        }
        if (!placed)
            return false;
    }
    return true;
}

}  // namespace

// Equal keys would share one hash and could never be separated, so they are refused before the
// search. `tables` is written only on success.
bool FindPerfectHash(const std::vector<std::string>& keys, uint32_t firstInitial, HashTables* tables) {
    if (keys.empty() || std::set<std::string>(keys.begin(), keys.end()).size() != keys.size())
        return false;
    // Entry numbers need `bits` bits; the high part of the hash gives that many.
    int bits = 1;
    // For 300 keys this stops at 9, since 256 is too few and 512 is enough.
    while ((1u << bits) < keys.size())
        ++bits;
    for (uint32_t initial = firstInitial; initial < firstInitial + kInitialTries; ++initial) {
        std::vector<uint32_t> hashes;
        for (const std::string& key : keys)
            hashes.push_back(ZPH_G2P_Hash_Lookup(key.data(), static_cast<unsigned>(key.size()), initial));
        // Tries the smaller tables first: for 9 bits 256, then 512, then 1024 buckets. More
        // buckets separate the keys better but make the file larger.
        for (int maskBits = bits > 1 ? bits - 1 : 1; maskBits <= bits + 1; ++maskBits) {
            HashTables candidate;
            candidate.initial = initial;
            candidate.shift = static_cast<uint32_t>(32 - bits);
            candidate.mask = (1u << maskBits) - 1;
            if (FitTab(hashes, candidate, 1u << bits, &candidate.tab)) {
                *tables = candidate;
                return true;
            }
        }
    }
    return false;
}

std::string HashFileBytes(const std::vector<HashEntry>& entries) {
    if (entries.empty()) {
        // No keys: one tab value, and every index (0) outside the entries.
        std::string out;
        // The header starts at 4, directly after its own offset. Shift 32 and the single tab value
        // 0 give index 0 for any key, which is not below a key count of 0.
        for (uint32_t value : {4u, 0u, 0u, 1u, 0u, 32u, 0u, 0u, 0u})
            Put32(&out, value);
        return out + '\0';
    }
    std::vector<std::string> keys;
    for (const HashEntry& entry : entries) {
        if (entry.key.empty() || entry.key.size() > ZPH_G2P_HASH_MAX_KEY || entry.pronunciations.empty() ||
            entry.pronunciations.size() > ZPH_G2P_HASH_MAX_PRONUNCIATIONS)
            return "";
        for (const auto& phones : entry.pronunciations)
            if (phones.empty() || phones.size() > ZPH_G2P_HASH_MAX_PHONES ||
                *std::max_element(phones.begin(), phones.end()) >= ZPH_G2P_HASH_PHONE_NAMES)
                return "";
        keys.push_back(entry.key);
    }
    HashTables tables;
    if (!FindPerfectHash(keys, 0, &tables))
        return "";
    std::vector<const HashEntry*> byNumber(entries.size());
    for (const HashEntry& entry : entries) {
        const uint32_t v =
            ZPH_G2P_Hash_Lookup(entry.key.data(), static_cast<unsigned>(entry.key.size()), tables.initial);
        // This is the small form of ZPH_G2P_Hash_Phash. The numbers are distinct and below the
        // entry count, so each slot gets exactly one entry and no pointer stays null.
        byNumber[(v >> tables.shift) ^ tables.tab[v & tables.mask]] = &entry;
    }
    // Room for the header's offset, which is known only after the entries are written. It also
    // puts the first entry at offset 4.
    std::string out(4, '\0');
    std::vector<uint32_t> offsets;
    for (const HashEntry* entry : byNumber) {
        const uint32_t offset = static_cast<uint32_t>(out.size());
        const unsigned char scramble =
            (offset & 0xFF) != 0 ? static_cast<unsigned char>(offset) : ZPH_G2P_HASH_SUBSTITUTE_MASK;
        offsets.push_back(offset);
        // For example, "hello" with the phones 50 and 10 takes 1 + 5 + 1 + 1 + 2 = 10 bytes, so an
        // entry at offset 4 is followed by one at 14.
        out += static_cast<char>(entry->key.size());
        for (char c : entry->key)
            out += static_cast<char>(static_cast<unsigned char>(c) ^ scramble);
        out += static_cast<char>(entry->pronunciations.size());
        for (const auto& phones : entry->pronunciations) {
            out += static_cast<char>(phones.size());
            out.append(phones.begin(), phones.end());
        }
    }
    Set32(&out, 0, static_cast<uint32_t>(out.size()));
    Put32(&out, static_cast<uint32_t>(entries.size()));
    // No scramble values are written, because the masks found by the search always select the
    // reader's small form.
    Put32(&out, 0);
    Put32(&out, static_cast<uint32_t>(tables.tab.size()));
    for (uint32_t offset : offsets)
        Put32(&out, offset);
    // With more than 256 keys the entry numbers need 9 bits or more, so a tab value can exceed one
    // byte.
    const bool wideTab = *std::max_element(tables.tab.begin(), tables.tab.end()) > 0xFF;
    for (uint32_t value : {tables.initial, tables.shift, tables.mask, 0u, wideTab ? 1u : 0u})
        Put32(&out, value);
    for (uint32_t value : tables.tab) {
        out += static_cast<char>(value & 0xFF);
        if (wideTab)
            out += static_cast<char>(value >> 8);
    }
    return out;
}

}  // namespace OSAC
