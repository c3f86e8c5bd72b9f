#pragma once
// For the speech detector's tests: records of given amplitudes, and lists of them carried
// through the stages as far as a test needs.
#include <vector>

#include "base/nlinkedlist.h"
#include "frontend/nsdframe.h"

// A one-value frame whose amplitude (Q16) is `amplitude`.
inline NFrame AmplitudeFrame(int amplitude) {
    NFrame frame;
    frame.resize(1);
    frame[0] = static_cast<float>(amplitude) / 65536.0f;
    return frame;
}

inline void AppendRecord(NLinkedList<NSDFrame>& frames, int amplitude) {
    NSDFrame record;
    record.init(AmplitudeFrame(amplitude), amplitude, frames.size());
    frames.append(record);
}

// Records with fixed levels (lower 0, upper 10.0, threshold 5.0) and the given slicer levels.
inline void AppendSliced(NLinkedList<NSDFrame>& frames, std::vector<unsigned int> const& levels) {
    for (unsigned int level : levels) {
        AppendRecord(frames, 0);
        frames.tail().addTrack(0, 655360, 327680, 0);
        frames.tail().addSlice(level);
    }
}

// `count` records of one level.
inline std::vector<unsigned int> Levels(unsigned int level, unsigned int count) {
    return std::vector<unsigned int>(count, level);
}

inline std::vector<unsigned int> operator+(std::vector<unsigned int> a, std::vector<unsigned int> const& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Sliced and marked records: true marks speech.
inline void AppendMarked(NLinkedList<NSDFrame>& frames, std::vector<bool> const& marks) {
    for (bool mark : marks) {
        AppendSliced(frames, {mark ? 2u : 0u});
        frames.tail().addMark(mark);
    }
}

inline std::vector<bool> Marks(bool mark, unsigned int count) {
    return std::vector<bool>(count, mark);
}

inline std::vector<bool> operator+(std::vector<bool> a, std::vector<bool> const& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
