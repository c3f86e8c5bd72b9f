// The perfect hash of the dictionary: index = (v >> 17) XOR scramble[tab[v AND 0x7fff]] with
// v = lookup(key, level). Chooses one `tab` value per bucket of keys so that every key lands
// on its own index below the dictionary's index count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace OSAC {

class CPerfectHash {
public:
    // False (and the reason, naming the keys) when two keys cannot be told apart or no
    // choice places all keys.
    bool Build(const std::vector<std::string>& keys, int indices, std::string* error);

    const std::vector<uint8_t>& Tab() const { return m_tab; }
    const std::vector<uint32_t>& Scramble() const { return m_scramble; }
    // The index of keys[i].
    const std::vector<int>& Indices() const { return m_indices; }

private:
    bool Place(const std::vector<std::vector<int>>& buckets, const std::vector<uint32_t>& values,
               int indices);

    std::vector<uint8_t> m_tab;
    std::vector<uint32_t> m_scramble;
    std::vector<int> m_indices;
};

}  // namespace OSAC
