#pragma once
// For the tests: small symbol networks, lattice strings and bytes written as hex.
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "base/nstring_std.h"
#include "base/ntokenmap.h"
#include "networks/npron.h"
#include "networks/nsearchlattice.h"

// A token map of n symbols named s0, s1, ...
struct Symbols {
    NTokenMap map;
    explicit Symbols(unsigned int n) {
        NArray<NString> names(n);
        for (unsigned int i = 0; i < n; ++i)
            names[i] = NString(("s" + std::to_string(i)).c_str());
        map.build(names);
    }
};

inline std::string Bytes(NString const& s) {
    std::string text;
    char hex[4];
    for (unsigned int i = 0; i < s.length(); ++i) {
        std::snprintf(hex, sizeof(hex), "%02x", static_cast<unsigned char>(s.pointer()[i]));
        text += (i == 0 ? "" : " ") + std::string(hex);
    }
    return text;
}

inline NString FromHex(std::string const& hex) {
    std::istringstream in(hex);
    std::string bytes;
    unsigned int value = 0;
    while (in >> std::hex >> value)
        bytes += static_cast<char>(value);
    return NString(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

inline void AppendWord(std::string& out, unsigned int value) {
    for (int b = 0; b < 4; ++b)
        out += static_cast<char>((value >> (8 * b)) & 0xFF);
}

// The little-endian word at `at`, and the bytes with that word replaced.
inline unsigned int WordOf(std::string const& bytes, size_t at) {
    unsigned int value = 0;
    for (int b = 3; b >= 0; --b)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + b]);
    return value;
}

inline std::string WithWord(std::string bytes, size_t at, unsigned int value) {
    std::string word;
    AppendWord(word, value);
    return bytes.replace(at, 4, word);
}

// The string form of a lattice of offset 0 holding `data`.
inline NString LatticeString(std::string const& name, unsigned int width, NString const& data,
                             float scale = -0.02f) {
    unsigned int scaleBits = 0;
    std::memcpy(&scaleBits, &scale, sizeof(scaleBits));
    std::string out;
    AppendWord(out, static_cast<unsigned int>(name.size()));
    out += name;
    AppendWord(out, width);
    AppendWord(out, scaleBits);
    AppendWord(out, 0);
    AppendWord(out, data.length());
    out += ToStdString(data);
    return NString(out.data(), static_cast<unsigned int>(out.size()));
}

// The five-node network whose encoding is 05 01 03 02 01 00 02 05 01 00 01 03 00 03 01 02 03 00:
// its arcs are added so that the sort numbers its nodes as the encoding shows.
inline void FiveNodeExample(NFLogProbNetwork<unsigned short>& network) {
    network.setScale(1000.0f);
    const unsigned int start = network.addNode(0xFFFF);
    const unsigned int second = network.addNode(1);
    const unsigned int first = network.addNode(0);
    const unsigned int third = network.addNode(2);
    const unsigned int end = network.addNode(0xFFFF);
    network.addArc(start, second, -100);
    network.addArc(start, first, 0);
    network.addArc(first, third, 0);
    network.addArc(second, third, 0);
    network.addArc(third, end, 0);
}

// A null node, nodes - 2 symbols and a null node in one chain.
inline void Chain(NFLogProbNetwork<unsigned short>& network, unsigned int nodes, unsigned int symbolCount) {
    network.addNode(0xFFFF);
    for (unsigned int i = 1; i + 1 < nodes; ++i) {
        network.addNode(static_cast<unsigned short>(i % symbolCount));
        network.addArc(i - 1, i, 0);
    }
    network.addNode(0xFFFF);
    network.addArc(nodes - 2, nodes - 1, 0);
}

// Two one-symbol branches between null nodes, one costing `score`.
inline void Diamond(NFLogProbNetwork<unsigned short>& network, int score) {
    for (unsigned short content : {0xFFFF, 0, 1, 0xFFFF})
        network.addNode(content);
    network.addArc(0, 1, score);
    network.addArc(0, 2, 0);
    network.addArc(1, 3, 0);
    network.addArc(2, 3, 0);
}

// The word's pronunciations between two null nodes, pronunciation k entered with scores[k % n].
inline void PronNetwork(NFLogProbNetwork<unsigned short>& network, NWord const& word,
                        std::vector<int> const& scores) {
    const unsigned int start = network.addNode(0xFFFF);
    const unsigned int end = network.addNode(0xFFFF);
    unsigned int k = 0;
    for (auto* p = word.pron().firstElement(); p != nullptr; p = p->m_pNext, ++k) {
        unsigned int last = start;
        int score = scores[k % scores.size()];
        for (unsigned int i = 0; i < p->m_tValue.numPhones(); ++i) {
            const unsigned int node = network.addNode(static_cast<unsigned short>(p->m_tValue.phone(i)));
            network.addArc(last, node, score);
            score = -10 * static_cast<int>(i);
            last = node;
        }
        network.addArc(last, end, score);
    }
}
