#pragma once
// NSDSlicer: the detector's second stage. Every tracked frame gets level 0 (background), 1 or 2
// by its amplitude against two boundaries above the frame's own lower level, each raised by a
// weighted part of the span between the frame's levels.
#include "base/nlinkedlist.h"
#include "base/nstring.h"
#include "frontend/nsdcursor.h"
#include "frontend/nsdframe.h"

class NSDSlicer {
public:
    NSDSlicer();

    void init(NString const& cfg, bool const& cfgIsText);
    bool run(NLinkedList<NSDFrame>& frames);
    void finish(NLinkedList<NSDFrame>& frames);
    void reset();
    void setDefault();

    int offset1() const { return m_offset1; }
    int offset2() const { return m_offset2; }
    int alpha() const { return m_alpha; }
    int minSig() const { return m_minSig; }

private:
    void loadOptions(NString const& cfg, bool const& cfgIsText);

    bool m_initialised;
    int m_offset1;
    int m_offset2;
    int m_alpha;
    int m_minSig;
    float m_ampScale;
    int m_lastIndex;
    NSDCursor m_cursor;
};
