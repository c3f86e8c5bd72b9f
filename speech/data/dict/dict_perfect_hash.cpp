/*
 * Hashes the keys, groups them into 32768 buckets by the low 15 bits and searches for one table
 * byte per bucket that sends its keys to free indices. Build computes the hashes and refuses keys
 * it cannot separate, then lets Place try up to 50 scramble tables. Tab, Scramble and Indices
 * belong together and hold a usable result only after Build has returned true.
 */
#include "dict_perfect_hash.h"

#include <algorithm>
#include <map>
#include <random>

#include "hsyn_nlp_dict.h"

namespace OSAC {

bool CPerfectHash::Place(const std::vector<std::vector<int>>& buckets, const std::vector<uint32_t>& values,
                         int indices) {
    std::vector<int> order;
    for (int b = 0; b < static_cast<int>(buckets.size()); ++b)
        if (!buckets[b].empty())
            order.push_back(b);
    // The fullest buckets first, while most indices are free.
    std::stable_sort(order.begin(), order.end(),
                     [&](int x, int y) { return buckets[x].size() > buckets[y].size(); });
    // Each attempt starts from nothing: the bytes of empty buckets stay 0, and indices given out
    // by a failed attempt are dropped.
    std::vector<bool> used(indices, false);
    m_tab.assign(32768, 0);
    m_indices.assign(values.size(), -1);
    for (int b : order) {
        bool placed = false;
        for (int t = 0; t < 256 && !placed; ++t) {
            std::vector<int> chosen;
            for (int key : buckets[b]) {
                // With v >> 17 = 5 and a scramble value of 12 the index is 9. Scramble values
                // reach 65535, so an index past the end is refused like a taken one.
                uint32_t index = (values[key] >> 17) ^ m_scramble[t];
                if (index >= static_cast<uint32_t>(indices) || used[index] ||
                    std::find(chosen.begin(), chosen.end(), static_cast<int>(index)) != chosen.end())
                    break;
                chosen.push_back(static_cast<int>(index));
            }
            // A shorter list means that some key found no index; nothing has been recorded for
            // this t yet, so the next one can be tried.
            if (chosen.size() != buckets[b].size())
                continue;
            m_tab[b] = static_cast<uint8_t>(t);
            for (size_t i = 0; i < chosen.size(); ++i) {
                used[chosen[i]] = true;
                m_indices[buckets[b][i]] = chosen[i];
            }
            placed = true;
        }
        if (!placed)
            return false;
    }
    return true;
}

bool CPerfectHash::Build(const std::vector<std::string>& keys, int indices, std::string* error) {
    std::vector<uint32_t> values;
    std::vector<std::vector<int>> buckets(32768);
    // Keys whose hash agrees in both the bucket and the high bits can never be separated.
    std::map<uint32_t, int> seen;
    for (int i = 0; i < static_cast<int>(keys.size()); ++i) {
        uint32_t v = lookup(reinterpret_cast<const unsigned char*>(keys[i].data()),
                            static_cast<uint32_t>(keys[i].size()), DICT_HASH_LEVEL);
        // Bits 15 and 16 take no part: v = 0x60005 lies in bucket 5 with high part 3 and gives
        // 0x18005. A key listed twice is refused here too.
        uint32_t identity = (v & 0x7fff) | ((v >> 17) << 15);
        auto [other, fresh] = seen.emplace(identity, i);
        if (!fresh) {
            *error = "keys " + keys[other->second] + " and " + keys[i] + " share their hash";
            return false;
        }
        values.push_back(v);
        buckets[v & 0x7fff].push_back(i);
    }
    // Scramble values spread over 16 bits, so that the 15-bit high part reaches every index.
    std::mt19937 random(1);
    // The fixed seed makes the same key list give the same tables on each run.
    for (int attempt = 0; attempt < 50; ++attempt) {
        m_scramble.assign(256, 0);
        for (uint32_t& s : m_scramble)
            s = random() & 0xffff;
        if (Place(buckets, values, indices))
            return true;
    }
    *error = "no table places every key";
    return false;
}

}  // namespace OSAC
