#pragma once
// NHistoryRecord: what the search remembers where a path left a state with a result marker: the
// marker (all ones for the root and for a lattice's end), the absolute score there and the frame
// in which the next unit began. The stored kinds keep only the fields a decode asks for; every
// kind answers with the full record, 0 in the fields it does not keep.
#include <iosfwd>

#include "base/nstring.h"

struct NHistoryRecord {
    static constexpr unsigned int kNoState = 0xFFFFFFFFu;

    unsigned int state = kNoState;
    int score = 0;
    unsigned int frame = 0;

    bool operator==(NHistoryRecord const& other) const {
        return state == other.state && score == other.score && frame == other.frame;
    }
    void set(unsigned int const& s, unsigned int const& f, int const& sc) {
        state = s;
        frame = f;
        score = sc;
    }
    NHistoryRecord full() const { return *this; }
};

struct NHistoryRecordStateOnly {
    unsigned int state = NHistoryRecord::kNoState;

    void set(unsigned int const& s, unsigned int const&, int const&) { state = s; }
    NHistoryRecord full() const { return {state, 0, 0}; }
};

struct NHistoryRecordWithFrame {
    unsigned int state = NHistoryRecord::kNoState;
    unsigned int frame = 0;

    void set(unsigned int const& s, unsigned int const& f, int const&) {
        state = s;
        frame = f;
    }
    NHistoryRecord full() const { return {state, 0, frame}; }
};

struct NHistoryRecordWithScore {
    unsigned int state = NHistoryRecord::kNoState;
    int score = 0;

    void set(unsigned int const& s, unsigned int const&, int const& sc) {
        state = s;
        score = sc;
    }
    NHistoryRecord full() const { return {state, score, 0}; }
};

static_assert(sizeof(NHistoryRecord) == 12, "three 32-bit words");
static_assert(sizeof(NHistoryRecordStateOnly) == 4, "one 32-bit word");
static_assert(sizeof(NHistoryRecordWithFrame) == 8, "two 32-bit words");
static_assert(sizeof(NHistoryRecordWithScore) == 8, "two 32-bit words");

// "[ state: S, frame: F, score: C ]": the recogniser's string prints state and frame signed (a
// root reads -1), a standard stream unsigned.
NString& operator<<(NString& s, NHistoryRecord const& record);
std::ostream& operator<<(std::ostream& os, NHistoryRecord const& record);
