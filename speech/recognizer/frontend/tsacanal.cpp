/*
 * Turns one utterance of audio into feature frames: the feed methods hand samples to m_converter,
 * which pushes its frames into m_queue, and getframe() pops them. Ready-made frames skip the
 * converter and go straight into the queue. init() must come first, endfeed() closes the input,
 * and reset() or another init() opens it again; m_bInitialised and m_bEnded enforce that order.
 */
#include "frontend/tsacanal.h"

#include <cstring>
#include <vector>

#include "base/nerror.h"

TSAcAnal::TSAcAnal()
    : m_bFlag(false),
      m_nSampleRate(0),
      m_nBytesPerSample(0),
      m_fFrameRate(0.0f),
      m_bEnded(false),
      m_bInitialised(false) {}

void TSAcAnal::init(NString const& configFile, unsigned int a_iSamRate, NString const& format, bool flag) {
    if (a_iSamRate == 0)
        Error::chuck("TSAcAnal::init() - a_iSamRate (= %d) must be strictly positive\n", a_iSamRate);
    if (format != NString("S16_LE"))
        Error::chuck("TSAcAnal::init() - sorry, format must be 'S16_LE'");
    m_nSampleRate = a_iSamRate;
    m_sConfigFile = configFile;
    m_nBytesPerSample = 2;
    m_bFlag = flag;
    m_converter.init(configFile, a_iSamRate, flag);
    m_fFrameRate = m_converter.getFrameRate();
    m_bEnded = false;
    m_converter.reset();
    m_queue.reset();
    // Set last, so an object whose first init() throws in the converter still refuses feeding.
    m_bInitialised = true;
}

void TSAcAnal::checkFeeding(char const* method) const {
    if (!m_bInitialised)
        Error::chuck("TSAcAnal::%s() - you must call TSAcAnal::init() before feeding the programm", method);
    if (m_bEnded)
        Error::chuck(
            "TSAcAnal::%s() - TSAcAnal::endfeed() has been called; no new frame can be fed before the buffer "
            "(m_queue) has been emptied (call reset())",
            method);
}

void TSAcAnal::feed(NString const& bytes) {
    checkFeeding("feed");
    const unsigned int count = bytes.length() / 2;
    std::vector<short> samples(count);
    for (unsigned int i = 0; i < count; ++i) {
        const unsigned char lo = static_cast<unsigned char>(bytes[2 * i]);
        const unsigned char hi = static_cast<unsigned char>(bytes[2 * i + 1]);
        // The unsigned bytes keep a value of 0x80 or more from spreading its sign over the high
        // byte. Bytes 01 02 give 0x0201 = 513, and FF FF gives -1.
        samples[i] = static_cast<short>(static_cast<unsigned short>(lo | (hi << 8)));
    }
    m_converter.run(samples.data(), count, m_queue);
}

void TSAcAnal::feedFromInt(short const* samples, unsigned int const& count) {
    checkFeeding("feedFromInt");
    m_converter.run(samples, count, m_queue);
}

void TSAcAnal::feedFromMfcc(char const* data, unsigned int const& byteCount) {
    checkFeeding("feedFromMfcc");
    const unsigned int n = byteCount / 4;
    if (n != frameSize())
        Error::chuck("TSAcAnal::feedFromMfcc() - feature dimension configured %d != the input %d",
                     frameSize(), n);
    m_input.resize(n);
    for (unsigned int i = 0; i < n; ++i)
        std::memcpy(&m_input[i], data + 4 * i, 4);
    m_queue.push(m_input);
}

void TSAcAnal::endfeed() {
    if (!m_bInitialised)
        Error::chuck("TSAcAnal::endfeed() - you must call TSAcAnal::init() before feeding the programm\n");
    if (m_bEnded)
        Error::chuck(
            "TSAcAnal::endfeed() - TSAcAnal::endfeed() has been called before; is cannot be called "
            "againbefore the buffer (m_queue) has been emptied\n");
    // The converter's last frames must be in the queue before m_queue.finish() releases the
    // held-back one.
    m_converter.finish(m_queue);
    m_bEnded = true;
    m_queue.finish();
}

bool TSAcAnal::framesAvailable() const {
    return m_queue.isAvailable();
}

bool TSAcAnal::eos() const {
    // Tests queued() and not framesAvailable(), since a held-back frame is queued without being
    // available.
    return m_bEnded && m_queue.queued() == 0;
}

NFrame TSAcAnal::getframe() {
    if (!framesAvailable())
        Error::chuck("TSAcAnal::getframe() - no frame available");
    m_current = m_queue.pop();
    return m_current;
}

// m_current is kept, so getStringFrame() still prints the last frame taken before the reset.
void TSAcAnal::reset() {
    m_bEnded = false;
    m_converter.reset();
    m_queue.reset();
}

NString TSAcAnal::getStringFrame() const {
    if (m_current.size() == 0)
        return NString("empty");
    NString text;
    for (unsigned int i = 0; i < m_current.size(); ++i) {
        NString value;
        value.printf("%10.4f ", static_cast<double>(m_current[i]));
        text += value;
    }
    return text;
}
