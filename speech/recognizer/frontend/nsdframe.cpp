/*
 * Implements a record that moves through fixed stages, each guarded by a flag. init() stores the
 * frame, then addTrack(), addSlice(), addMark() and addLabel() each require the flag of the stage
 * before and set their own, so a later flag implies the earlier ones. Labels are the exception:
 * addLabelVAD() needs no earlier stage, and the label "?" may be replaced. The checks come before
 * the writes, so a refused call changes nothing. The getters throw for a result that has not been
 * stored yet.
 */
#include "frontend/nsdframe.h"

#include <cstring>

#include "base/nerror.h"

namespace {

bool IsKnownLabel(NString const& label) {
    static char const* const kLabels[] = {"good", "?", "initial", "rejected", "superfluous", "trailing"};
    // strcmp stops at the first null character, so the lengths must agree too.
    for (char const* known : kLabels)
        if (std::strcmp(label.pointer(), known) == 0 && label.length() == std::strlen(known))
            return true;
    return false;
}

}  // namespace

// The label starts as "?" but the record does not count as labelled: getLabel() throws and
// hasLabel("?") is false.
NSDFrame::NSDFrame()
    : m_amplitude(0),
      m_index(0),
      m_initialised(false),
      m_tracked(false),
      m_lower(0),
      m_upper(0),
      m_threshold(0),
      m_aboveCount(0),
      m_sliced(false),
      m_quantizedLevel(0),
      m_marked(false),
      m_mark(false),
      m_labelled(false),
      m_label("?"),
      m_toReturn(false),
      m_returned(false) {}

void NSDFrame::init(NFrame const& frame, int const& amplitude, unsigned int const& index) {
    if (m_initialised)
        Error::chuck("NSDFrame::init() - frame already initialised");
    if (frame.size() == 0)
        Error::chuck("NSDFrame::init() - empty data frame");
    m_frame = frame;
    m_amplitude = amplitude;
    m_index = index;
    m_initialised = true;
    // addLabelVAD() works on a record without a frame, so a label may already be present here; the
    // reset drops it and the record starts its stages afresh.
    m_tracked = m_sliced = m_marked = m_mark = m_labelled = m_toReturn = m_returned = false;
    m_lower = m_upper = m_threshold = 0;
    m_aboveCount = m_quantizedLevel = 0;
    m_label = "";
}

void NSDFrame::checkInitialised() const {
    if (!m_initialised)
        Error::chuck("NSDFrame::checkInitialised() - frame not initialised");
}

// Equal levels pass, and the threshold is compared with the lower level only. The levels are
// checked before the tracked flag, so bad levels on a tracked record are reported as bad levels.
// The messages print the raw integers as reals: 20 appears as 20.000000.
void NSDFrame::addTrack(int const& lower, int const& upper, int const& threshold,
                        unsigned int const& aboveCount) {
    checkInitialised();
    if (upper < lower)
        Error::chuck("NSDFrame::addTrack() - lower track (=%f) is higher than upper track (=%f)",
                     static_cast<double>(lower), static_cast<double>(upper));
    if (threshold < lower)
        Error::chuck("NSDFrame::addTrack() - lower track (=%f) is higher than threshold (=%f)",
                     static_cast<double>(lower), static_cast<double>(threshold));
    if (m_tracked)
        Error::chuck("NSDFrame::AddTrack() - frame already tracked");
    m_lower = lower;
    m_upper = upper;
    m_threshold = threshold;
    m_aboveCount = aboveCount;
    m_tracked = true;
}

// The tracked flag can only be set on an initialised record, so checking it covers both
// conditions.
void NSDFrame::addSlice(unsigned int const& level) {
    if (!m_tracked)
        Error::chuck("SDSFrame::addSlice() - frame not tracked");
    if (level > 2)
        Error::chuck("NSDFrame::addSlice() - quantized level (=%d) can only be 0, 1 or 2",
                     static_cast<int>(level));
    if (m_sliced)
        Error::chuck("NSDFrame::addSlice() - frame already sliced");
    m_quantizedLevel = level;
    m_sliced = true;
}

void NSDFrame::addMark(bool const& mark) {
    if (!m_sliced)
        Error::chuck("SDSFrame::addMark() - frame not sliced");
    if (m_marked)
        Error::chuck("NSDFrame::addMark() - frame already marked");
    m_mark = mark;
    m_marked = true;
}

void NSDFrame::addLabel(NString const& label) {
    if (!m_marked)
        Error::chuck("SDSFrame::addLabel() - frame not marked");
    storeLabel(label);
}

// Skips the mark check of addLabel(), but the rules of storeLabel() still apply.
void NSDFrame::addLabelVAD(NString const& label) {
    storeLabel(label);
}

// "?" is a waiting label that any known label may replace, "?" included; every other label is
// final. An unknown label is refused before the old one is touched.
void NSDFrame::storeLabel(NString const& label) {
    if (m_labelled && !hasLabel("?"))
        Error::chuck(
            "NSDFrame::addLabel() - tried labeling (label: %s) frame (%d) already labelled (: %s), not with "
            "'?'",
            m_label.pointer(), static_cast<int>(m_index), label.pointer());
    if (!IsKnownLabel(label))
        Error::chuck(
            "NSDFrame::addLabel() - label (=%s) not supported (must be one of: "
            "good/?/initial/rejected/superfluous/trailing",
            label.pointer());
    m_label = label;
    m_labelled = true;
}

int const& NSDFrame::getAmplitude() const {
    checkInitialised();
    return m_amplitude;
}

unsigned int const& NSDFrame::getIndex() const {
    checkInitialised();
    return m_index;
}

// `getter` only completes the message, so each caller passes its own name.
void NSDFrame::checkTracked(char const* getter) const {
    if (!m_tracked)
        Error::chuck("SDSFrame::%s() - frame not tracked", getter);
}

int const& NSDFrame::getLower() const {
    checkTracked("getLower");
    return m_lower;
}

int const& NSDFrame::getUpper() const {
    checkTracked("getUpper");
    return m_upper;
}

int const& NSDFrame::getThreshold() const {
    checkTracked("getThreshold");
    return m_threshold;
}

unsigned int const& NSDFrame::getAboveCount() const {
    checkTracked("getAboveCount");
    return m_aboveCount;
}

unsigned int const& NSDFrame::getQuantizedLevel() const {
    if (!m_sliced)
        Error::chuck("SDSFrame::getQuantizedLevel() - frame not sliced");
    return m_quantizedLevel;
}

bool const& NSDFrame::getMark() const {
    if (!m_marked)
        Error::chuck("SDSFrame::getMark() - frame not marked");
    return m_mark;
}

// Depends on the label alone, so it also works for a record labelled through addLabelVAD() before
// its frame has arrived.
NString const& NSDFrame::getLabel() const {
    if (!m_labelled)
        Error::chuck("NSDFrame::getLabel() - frame not labelled");
    return m_label;
}

// Never throws: an unlabelled or uninitialised record simply gives false, unlike isLabelled(),
// which needs the frame.
bool NSDFrame::hasLabel(char const* label) const {
    return m_labelled && std::strcmp(m_label.pointer(), label) == 0 && m_label.length() == std::strlen(label);
}

bool NSDFrame::isTracked() const {
    checkInitialised();
    return m_tracked;
}

bool NSDFrame::isSliced() const {
    checkInitialised();
    return m_sliced;
}

bool NSDFrame::isMarked() const {
    checkInitialised();
    return m_marked;
}

bool NSDFrame::isLabelled() const {
    checkInitialised();
    return m_labelled;
}

bool NSDFrame::isToReturn() const {
    checkInitialised();
    return m_toReturn;
}

bool NSDFrame::isReturned() const {
    checkInitialised();
    return m_returned;
}

// Needs a frame but no particular stage, and may be repeated. It is independent of the returned
// flag.
void NSDFrame::setToReturn() {
    checkInitialised();
    m_toReturn = true;
}

// Every call sets the returned flag, even one that only reads the frame. The reference is to the
// record's own copy, so writing through it changes the record.
NFrame& NSDFrame::getDataFrame() {
    checkInitialised();
    m_returned = true;
    return m_frame;
}
