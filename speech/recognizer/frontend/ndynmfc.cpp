/*
 * Turns a stream of static frames into frames three times as long: the statics, their differences,
 * and the differences of those. isFrame() pushes each input through two newest-first lists,
 * m_statics feeding m_delta and m_deltas feeding m_acceleration, and makeFrame() joins the entries
 * that belong to the same moment. init() has to come first; finish() drains the end of the input
 * and then resets the state for the next stream.
 */
#include "frontend/ndynmfc.h"

#include "base/nerror.h"

NDynamicMFCC::NDynamicMFCC()
    : m_bReady(false),
      m_bInitialised(false),
      m_nDeltaWindow(0),
      m_nAccWindow(0),
      m_nFlushDelta(0),
      m_nFlushAcc(0),
      m_nStaticIndex(0),
      m_nDeltaIndex(0),
      m_nDimension(0) {}

void NDynamicMFCC::init(unsigned const& deltaWindow, unsigned const& accWindow, unsigned const& dimension) {
    m_nDeltaWindow = deltaWindow;
    m_nAccWindow = accWindow;
    m_nDimension = dimension;
    reset();
    m_bInitialised = true;
}

void NDynamicMFCC::reset() {
    m_nFlushDelta = m_nDeltaWindow;
    m_nFlushAcc = m_nAccWindow;
    // With windows of 2 and 2 the output frame sits at index 4 of the statics but index 2 of the
    // deltas, because a delta already lags its newest static by 2.
    m_nStaticIndex = m_nDeltaWindow + m_nAccWindow;
    m_nDeltaIndex = m_nAccWindow;
    m_delta.init(m_nDeltaWindow, m_nDimension);
    m_acceleration.init(m_nAccWindow, m_nDimension);
    m_frame.resize(3 * m_nDimension);
    m_statics.reset();
    m_deltas.reset();
    m_bReady = false;
}

void NDynamicMFCC::makeFrame(NArray<int> const& acceleration) {
    NArray<int> const& statics = m_statics[m_nStaticIndex];
    NArray<int> const& deltas = m_deltas[m_nDeltaIndex];
    for (unsigned int i = 0; i < m_nDimension; ++i) {
        m_frame[i] = statics[i];
        m_frame[m_nDimension + i] = deltas[i];
        m_frame[2 * m_nDimension + i] = acceleration[i];
    }
}

bool NDynamicMFCC::isFrame(NArray<int> const& staticFrame) {
    if (!m_bInitialised)
        Error::chuck(
            "NDynamicMFCC::isFrame() - NDynamicMFCC::init() has to be called before starting computing "
            "frames");
    if (staticFrame.size() != m_nDimension)
        Error::chuck("NDynamicMFCC::isFrame() - Segmentation fault, input length should be %d, not %d",
                     m_nDimension, staticFrame.size());
    m_statics.prepend(staticFrame);
    if (!m_delta.isFrame(m_statics))
        return false;
    m_deltas.prepend(m_delta.getFrame());
    if (!m_acceleration.isFrame(m_deltas))
        return false;
    // For windows of 2 and 2 this keeps 7 statics, enough for the 5 that the delta regression
    // spans and for index 4 in makeFrame().
    while (m_statics.size() > m_nAccWindow + 1 + 2 * m_nDeltaWindow)
        m_statics.removeTail();
    while (m_deltas.size() > 2 * m_nAccWindow + 1)
        m_deltas.removeTail();
    makeFrame(m_acceleration.getFrame());
    m_bReady = true;
    return true;
}

bool NDynamicMFCC::finish() {
    if (!m_bInitialised)
        Error::chuck("NDynamicMFCC::finish() - NDynamicMFCC::init() has to be called before finishing");
    // If no frame has come out yet, as after 4 inputs with windows of 2 and 2, both phases are
    // skipped and nothing is flushed.
    if (m_nFlushDelta != 0 && m_bReady) {
        const NArray<int> newest(m_statics.head());
        m_statics.prepend(newest);
        m_delta.isFrame(m_statics);
        m_deltas.prepend(m_delta.getFrame());
        m_acceleration.isFrame(m_deltas);
        makeFrame(m_acceleration.getFrame());
        --m_nFlushDelta;
        return false;
    }
    // Here the newest delta is repeated as well, not computed from repeated statics as in the
    // first phase.
    if (m_nFlushAcc != 0 && m_bReady) {
        const NArray<int> newestStatic(m_statics.head());
        const NArray<int> newestDelta(m_deltas.head());
        m_statics.prepend(newestStatic);
        m_deltas.prepend(newestDelta);
        m_acceleration.isFrame(m_deltas);
        makeFrame(m_acceleration.getFrame());
        --m_nFlushAcc;
        return false;
    }
    reset();
    return true;
}

NArray<int> const& NDynamicMFCC::getFrame() const {
    if (!m_bReady)
        Error::chuck("NDynamicMFCC::getFrame() - no frame available");
    return m_frame;
}
