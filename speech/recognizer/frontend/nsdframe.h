#pragma once
// NSDFrame: the speech detector's record of one feature frame: a copy of the frame, its
// amplitude and index, and what each stage found for it. The stages fill a record strictly in
// order (track, level, mark, label); every field is written once and every step out of order
// is refused, leaving the record as it was.
#include "base/nframe.h"
#include "base/nstring.h"

class NSDFrame {
public:
    NSDFrame();

    void init(NFrame const& frame, int const& amplitude, unsigned int const& index);
    void addTrack(int const& lower, int const& upper, int const& threshold, unsigned int const& aboveCount);
    void addSlice(unsigned int const& level);
    void addMark(bool const& mark);
    void addLabel(NString const& label);
    // For records that no marker has seen.
    void addLabelVAD(NString const& label);

    int const& getAmplitude() const;
    unsigned int const& getIndex() const;
    int const& getLower() const;
    int const& getUpper() const;
    int const& getThreshold() const;
    unsigned int const& getAboveCount() const;
    unsigned int const& getQuantizedLevel() const;
    bool const& getMark() const;
    NString const& getLabel() const;

    // Labelled, with exactly this label.
    bool hasLabel(char const* label) const;
    bool isTracked() const;
    bool isSliced() const;
    bool isMarked() const;
    bool isLabelled() const;
    bool isToReturn() const;
    bool isReturned() const;
    void setToReturn();
    // Marks the record as handed out.
    NFrame& getDataFrame();

private:
    void checkInitialised() const;
    void checkTracked(char const* getter) const;
    void storeLabel(NString const& label);

    NFrame m_frame;
    int m_amplitude;
    unsigned int m_index;
    bool m_initialised;
    bool m_tracked;
    int m_lower;
    int m_upper;
    int m_threshold;
    unsigned int m_aboveCount;
    bool m_sliced;
    unsigned int m_quantizedLevel;
    bool m_marked;
    bool m_mark;
    bool m_labelled;
    NString m_label;
    bool m_toReturn;
    bool m_returned;
};
