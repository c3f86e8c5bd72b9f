/*
 * Brings frames into the decoder, one at a time or from a file. With channel normalisation on they
 * go to m_inputBuffer, and normalised copies reach m_dataBuffer later; with it off they go
 * straight to m_dataBuffer, which the search reads. The normalisation choice should therefore be
 * made before frames arrive.
 */
#include "base/nerror.h"
#include "search/tsworddecoder.h"

void TSWordDecoder::pushFrame(NFrame const& frame) {
    checkNetwork("pushFrame");
    const unsigned dimension = mainModels().dimen();
    if (frame.size() != dimension)
        Error::chuck("TSWordDecoder::pushFrame() - dimensions do not match (modeldim=%d, framedim=%d)",
                     dimension, frame.size());
    if (m_bChannelNorm)
        pushFrameToInputBuffer(frame);
    else
        pushFrameToDataBuffer(frame);
    m_bDataLoaded = true;
}

void TSWordDecoder::pushFrameToInputBuffer(NFrame const& frame) {
    // Assigning at the index equal to the size appends, which relies on the buffer growing when
    // indexed there.
    m_inputBuffer[m_inputBuffer.size()] = frame;
}

void TSWordDecoder::pushFrameToDataBuffer(NFrame const& frame) {
    m_dataBuffer[m_dataBuffer.size()] = frame;
}

void TSWordDecoder::loadData(NString const& file) {
    checkNotStarted("loadData");
    // Read aside first: frames the models cannot score are refused with the buffers unchanged.
    NFrameBuffer loaded;
    loaded.loadHTK(file);
    // The first frame stands for the whole file. Without a network there is no model dimension to
    // compare with.
    if (m_bNetworkSet && loaded.size() > 0 && loaded[0].size() != mainModels().dimen())
        Error::chuck("TSWordDecoder::loadData() - dimensions do not match (modeldim=%d, framedim=%d)",
                     mainModels().dimen(), loaded[0].size());
    if (m_bChannelNorm) {
        m_inputBuffer = loaded;
        // Normalised frames match the raw ones one for one, so they share the file's frame period.
        m_dataBuffer.setSampPeriod100nsUnits(m_inputBuffer.getSampPeriod100nsUnits());
    } else {
        m_dataBuffer = loaded;
    }
    m_bDataLoaded = true;
    // Any earlier decode belonged to the replaced frames.
    m_bDecodeComplete = false;
}

void TSWordDecoder::resetFrameBuffer() {
    m_inputBuffer.resize(0);
    m_dataBuffer.resize(0);
    m_bDataLoaded = false;
}

void TSWordDecoder::calculateFrameForCaching(NFrame const& frame) {
    // The search gets its model set and score cache from the first start.
    if (!m_bEverStarted)
        Error::chuck(
            "TSWordDecoder::calculateFrameForCaching() - decoder has never been started (no models or "
            "score cache yet)");
    m_search.calculateFrameForCaching(frame);
}
