#pragma once
// The node and arc contents of a word lattice: a node's time, word and pronunciation variant,
// and an arc's acoustic and language-model scores in fixed point.
#include <cstdint>
#include <iosfwd>

#include "base/nstring.h"

struct NHTKArcContent {
    int32_t acousticScore = 0;
    int32_t lmScore = 0;

    NHTKArcContent() {}
    NHTKArcContent(int32_t acoustic, int32_t lm) : acousticScore(acoustic), lmScore(lm) {}
    // Reads the "a=" and "l=" fields after the three fixed fields of an arc line.
    NHTKArcContent(NString const& line, float const& scale);

    NHTKArcContent operator+(NHTKArcContent const& o) const {
        return {acousticScore + o.acousticScore, lmScore + o.lmScore};
    }
    NHTKArcContent operator-(NHTKArcContent const& o) const {
        return {acousticScore - o.acousticScore, lmScore - o.lmScore};
    }
    NHTKArcContent operator-() const { return {-acousticScore, -lmScore}; }
    NHTKArcContent& operator+=(NHTKArcContent const& o) { return *this = *this + o; }
    NHTKArcContent& operator-=(NHTKArcContent const& o) { return *this = *this - o; }
    bool operator==(NHTKArcContent const& o) const {
        return acousticScore == o.acousticScore && lmScore == o.lmScore;
    }
    bool operator!=(NHTKArcContent const& o) const { return !(*this == o); }

    NString formatLine(float const& factor) const;
};

struct NHTKNodeContent {
    float time = 0.0f;
    NString word;
    uint32_t variant = 0;

    NHTKNodeContent() {}
    NHTKNodeContent(float t, NString const& w, uint32_t v) : time(t), word(w), variant(v) {}
    // Reads the "t=", "W=" and "v=" fields after the index field of a node line.
    explicit NHTKNodeContent(NString const& line);

    // The time does not count: two nodes of one word and variant are the same node of a path.
    bool operator==(NHTKNodeContent const& o) const { return word == o.word && variant == o.variant; }
    bool operator!=(NHTKNodeContent const& o) const { return !(*this == o); }

    NString formatLine() const;
};

NString& operator<<(NString& s, NHTKArcContent const& c);
NString& operator<<(NString& s, NHTKNodeContent const& c);
std::ostream& operator<<(std::ostream& os, NHTKArcContent const& c);
std::ostream& operator<<(std::ostream& os, NHTKNodeContent const& c);
