// Reading the fixed-point Gaussian table: straight into memory from a binary file, record by
// record from the text form.
#include "models/nfastgauss.h"

#include <climits>
#include <string>

#include "base/nerror.h"
#include "models/nbytes.h"
#include "models/nvecline.h"

namespace {

const NString kBlanks("\r\n\t ");

}  // namespace

// The scales, count and record size are set first because readText() works from them. The pointer
// and the planes are then taken from the finished block. Both file forms leave the same record
// layout in m_block.
template <class M, class K, class V>
void NFastFixedGaussians<M, K, V>::read(NString const& fileName, NFile& file, NFixedPointScales const& scales,
                                        unsigned int const& count, bool const& binary) {
    m_scales = scales;
    const unsigned int largestShift = std::is_same<V, unsigned short>::value ? 32 : 31;
    m_anShift.resize(scales.dimenShift().size());
    for (unsigned int d = 0; d < m_anShift.size(); ++d) {
        // Only the low byte counts, so 0x105 shifts by 5, while -1 becomes 255 and is cut to the
        // largest shift for V.
        const unsigned int amount = static_cast<unsigned int>(scales.dimenShift()[d]) & 0xFFu;
        m_anShift[d] = static_cast<int>(amount < largestShift ? amount : largestShift);
    }
    const unsigned int finalShift = static_cast<unsigned int>(scales.gaussianShift()) & 0xFFu;
    m_nFinalShift = static_cast<int>(finalShift < 31 ? finalShift : 31);
    // For 39 dimensions of 8-bit values this is 78 + 8 + 2 = 88 bytes. The product with count is
    // formed in 64 bits so that a size just past 32 bits does not pass for a small one.
    const unsigned long long recordSize = RecordSize(scales.dimenShift().size());
    const unsigned long long blockSize = recordSize * count;
    m_nRecordSize = static_cast<unsigned int>(recordSize);
    m_nCount = count;
    m_block = NString();
    if (binary) {
        // A size beyond 32 bits cannot be in the file; reading the rest shows how much is.
        const unsigned int asked =
            blockSize > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned int>(blockSize);
        const unsigned int got = file.read(asked, m_block);
        // The comparison uses the 64-bit size. When the request was cut to 0xFFFFFFFF bytes, got
        // cannot equal blockSize, so an oversized count ends here whatever the file holds.
        if (got != blockSize)
            Error::chuck(
                "NFastFixedGaussians::read() - not enough gaussian data in file %s (%d out of %d bytes)",
                fileName.pointer(), got, asked);
    } else {
        readText(fileName, file);
    }
    // This points into m_block and owns nothing, so it has to be taken again whenever the block is
    // replaced.
    m_pData = reinterpret_cast<unsigned char const*>(m_block.pointer());
    if (std::is_same<V, unsigned char>::value)
        m_planes.build(m_block, m_nCount, m_nRecordSize, sizeof(M), m_anShift, m_nFinalShift);
}

// Each Gaussian takes four lines: its G= number, the constant, the means and the inverse variances
// or deviations. They are packed into the bytes that score() decodes, so both must change
// together.
template <class M, class K, class V>
void NFastFixedGaussians<M, K, V>::readText(NString const& fileName, NFile& file) {
    const unsigned int dimensions = m_scales.dimenShift().size();
    const long long lowest = sizeof(M) == 1 ? -128 : -32768;
    const long long highest = sizeof(M) == 1 ? 127 : 32767;
    const long long largestValue = sizeof(M) == 1 ? 255 : 65535;
    char const* name = fileName.pointer();
    // Grown record by record, so that a count the file cannot hold allocates nothing.
    std::string block;
    for (unsigned int g = 0; g < m_nCount; ++g) {
        NString expected("G=");
        expected += NString(g);
        // Numbers must run from 0 without gaps or repeats, since score() finds a Gaussian by its
        // position alone.
        if (file.readLine('#').strip(kBlanks) != expected)
            Error::chuck("NFastFixedGaussians::read() - Cannot find G=%d in expected place in file %s", g,
                         name);
        long long constant = 0;
        if (!DecimalInRange(file.readLine('#'), INT_MIN, INT_MAX, constant))
            Error::chuck("NFastFixedGaussians::read() - Cannot parse GCONST from gaussian G=%d in file %s", g,
                         name);
        NString record;
        AppendLittleEndian(record, static_cast<unsigned int>(constant));
        NArray<NString> means;
        if (!SplitVectorLine(file.readLine('#'), dimensions, means))
            Error::chuck("NFastFixedGaussians::read() - mean vector parse failed in file %s in gaussian %d",
                         name, g);
        NArray<NString> values;
        if (!SplitVectorLine(file.readLine('#'), dimensions, values))
            Error::chuck("NFastFixedGaussians::read() - invar vector parse failed in file %s in gaussian %d",
                         name, g);
        for (unsigned int d = 0; d < dimensions; ++d) {
            long long mean = 0;
            long long value = 0;
            if (!DecimalInRange(means[d], lowest, highest, mean))
                Error::chuck(
                    "NFastFixedGaussians::read() - mean value parse failed or out-of-range in file %s in "
                    "gaussian %d par %d",
                    name, g, d);
            if (!DecimalInRange(values[d], 0, largestValue, value))
                Error::chuck(
                    "NFastFixedGaussians::read() - invar value parse failed or out-of-range in file %s in "
                    "gaussian %d par %d",
                    name, g, d);
            // The cast keeps the low bytes of a negative mean: -3 goes in as 0xFD in 8 bits, and
            // score() reads it back as signed.
            AppendLittleEndian(record, static_cast<unsigned int>(mean), sizeof(M));
            AppendLittleEndian(record, static_cast<unsigned int>(value), sizeof(M));
        }
        block.append(record.pointer(), record.length());
        // Zeros fill the record to its full stride. With 39 dimensions of 8-bit values, 4 + 78 =
        // 82 bytes are used and 6 are added.
        block.append(m_nRecordSize - record.length(), '\0');
    }
    m_block = NString(block.data(), static_cast<unsigned int>(block.size()));
}

// read() and readText() are defined only here, so another combination of types needs its own
// instantiation to link.
template class NFastFixedGaussians<signed char, int, unsigned char>;
template class NFastFixedGaussians<short, int, unsigned char>;
template class NFastFixedGaussians<signed char, int, unsigned short>;
