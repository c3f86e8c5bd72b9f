#pragma once
// NFrameBuffer: a whole utterance of feature frames with their frame period, read from and
// written to HTK parameter files (big-endian header, optional compression and checksum).
#include "base/nautoarray.h"
#include "base/nframe.h"
#include "base/nstring.h"

class NFrameBuffer : public NAutoArray<NFrame> {
public:
    NFrameBuffer() : m_nSampPeriod(1) {}

    unsigned int getSampPeriod100nsUnits() const { return m_nSampPeriod; }
    void setSampPeriod100nsUnits(unsigned int const& period) { m_nSampPeriod = period; }

    // Refuses a file whose sizes do not fit it before reading past its end; the buffer is only
    // touched once the whole file has been read.
    void loadHTK(NString const& fileName);
    void saveHTK(NString const& fileName, bool const& compress, unsigned short const& parmKind,
                 unsigned int const& dimensionIfEmpty);

    void byteswapIfLittleE4(NString& bytes) const;
    void byteswapIfLittleE2(NString& bytes) const;

    static constexpr unsigned short kCompressed = 0x400;
    static constexpr unsigned short kChecksum = 0x1000;

private:
    void byteswapIfLittleE(NString& bytes, unsigned int const& group) const;

    unsigned int m_nSampPeriod;
};
