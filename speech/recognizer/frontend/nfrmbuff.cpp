/*
 * Reads and writes whole HTK parameter files through byte strings in memory. loadHTK() takes the
 * 12-byte header, checks the sizes it gives against the rest of the file, and only then decodes
 * the frames; saveHTK() builds the complete file in a string before opening the target. Both go
 * through the big-endian helpers, which work by shifts and so give the same bytes on any machine,
 * while the byteswap methods reorder a string in place.
 */
#include "frontend/nfrmbuff.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/nautostr.h"
#include "base/nerror.h"
#include "base/nfile.h"

namespace {

bool LittleEndianMachine() {
    const uint16_t one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// The cast to unsigned char keeps bytes from 0x80 up from sign-extending over the higher ones;
// bytes 0x01 0x02 give 258.
uint32_t BigEndian(NString const& bytes, unsigned int const& offset, unsigned int const& n) {
    uint32_t value = 0;
    for (unsigned int i = 0; i < n; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

// Writes the low n bytes of the value, highest first, and drops any bits above them; n may be at
// most 4, the size of the local array.
void AppendBigEndian(NString& out, uint32_t const& value, unsigned int const& n) {
    char bytes[4];
    for (unsigned int i = 0; i < n; ++i)
        bytes[i] = static_cast<char>((value >> (8 * (n - 1 - i))) & 0xFF);
    out.appendTo(bytes, n);
}

// The bits are copied with memcpy because reading an integer through a float pointer would break
// the aliasing rules.
float FloatAt(NString const& bytes, unsigned int const& offset) {
    const uint32_t bits = BigEndian(bytes, offset, 4);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

uint32_t FloatBits(float const& value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

}  // namespace

// Mirrors each group around its middle: for 4 bytes, 0 swaps with 3 and 1 with 2. The length is
// checked before the machine's byte order, so a partial group is refused everywhere.
void NFrameBuffer::byteswapIfLittleE(NString& bytes, unsigned int const& group) const {
    if (bytes.length() % group != 0)
        Error::chuck("NFrameBuffer::byteswapIfLittleE%u() - %u bytes are no whole number of %u-byte groups",
                     group, bytes.length(), group);
    if (!LittleEndianMachine())
        return;
    for (unsigned int start = 0; start < bytes.length(); start += group)
        for (unsigned int i = 0; i < group / 2; ++i) {
            const char c = bytes[start + i];
            bytes[start + i] = bytes[start + group - 1 - i];
            bytes[start + group - 1 - i] = c;
        }
}

void NFrameBuffer::byteswapIfLittleE4(NString& bytes) const {
    byteswapIfLittleE(bytes, 4);
}

void NFrameBuffer::byteswapIfLittleE2(NString& bytes) const {
    byteswapIfLittleE(bytes, 2);
}

void NFrameBuffer::loadHTK(NString const& fileName) {
    NFile file(fileName, "r");
    const NString header = file.read(12);
    if (header.length() < 12)
        Error::chuck("NFrameBuffer::loadHTK() - could not read header");
    const uint32_t nSamples = BigEndian(header, 0, 4);
    const uint32_t sampPeriod = BigEndian(header, 4, 4);
    const uint32_t sampSize = BigEndian(header, 8, 2);
    const uint32_t parmKind = BigEndian(header, 10, 2);
    const bool compressed = (parmKind & kCompressed) != 0;
    const bool checksum = (parmKind & kChecksum) != 0;
    const uint32_t valueSize = compressed ? 2 : 4;
    if (sampSize % valueSize != 0)
        Error::chuck("NFrameBuffer::loadHTK() - sample size %u is not a whole number of %u-byte values",
                     sampSize, valueSize);
    // A sample size of 0 is accepted only together with 0 frames, which loads as an empty buffer.
    if (sampSize == 0 && nSamples != 0)
        Error::chuck("NFrameBuffer::loadHTK() - frames of sample size 0");
    // The count of a compressed file includes 4 for the scale and offset vectors: two vectors of
    // 4-byte floats take 8 bytes per dimension, as much as 4 frames of 2-byte values. Without this
    // test the subtraction below would wrap for smaller counts.
    if (compressed && nSamples < 4)
        Error::chuck("NFrameBuffer::loadHTK() - compressed file with a sample count of %u", nSamples);
    const uint32_t nFrames = compressed ? nSamples - 4 : nSamples;
    const uint32_t dimension = sampSize / valueSize;
    // The rest of the file in one read, so that no size in the header leads past its end.
    const NString rest = file.read();
    file.close();
    const uint64_t vectorBytes = compressed ? 4ull * dimension : 0;
    if (compressed && rest.length() < vectorBytes)
        Error::chuck("NFrameBuffer::loadHTK() - could not read scale factor");
    if (compressed && rest.length() < 2 * vectorBytes)
        Error::chuck("NFrameBuffer::loadHTK() - could not read scale offset");
    // The product needs 64 bits: 4000000000 frames of 8 bytes would wrap in 32 and could then pass
    // the length check.
    const uint64_t dataBytes = static_cast<uint64_t>(nFrames) * sampSize;
    if (rest.length() < 2 * vectorBytes + dataBytes)
        Error::chuck("NFrameBuffer::loadHTK() - could not read data");
    // The checksum counts towards the expected length; its value is not looked at.
    const uint64_t checksumBytes = checksum ? 2 : 0;
    if (rest.length() < 2 * vectorBytes + dataBytes + checksumBytes)
        Error::chuck("NFrameBuffer::loadHTK() - could not read checksum");
    if (rest.length() > 2 * vectorBytes + dataBytes + checksumBytes)
        Error::chuck("NFrameBuffer::loadHTK() - extra junk at end of file");
    std::vector<float> scale(dimension), offset(dimension);
    // All the scales come first, then all the offsets, each in dimension order.
    for (uint32_t d = 0; compressed && d < dimension; ++d) {
        scale[d] = FloatAt(rest, 4 * d);
        offset[d] = FloatAt(rest, static_cast<unsigned int>(vectorBytes) + 4 * d);
    }
    const unsigned int dataStart = static_cast<unsigned int>(2 * vectorBytes);
    resize(nFrames);
    for (uint32_t f = 0; f < nFrames; ++f) {
        NFrame& frame = (*this)[f];
        frame.resize(dimension);
        const unsigned int base = dataStart + f * sampSize;
        for (uint32_t d = 0; d < dimension; ++d) {
            if (!compressed) {
                frame[d] = FloatAt(rest, base + 4 * d);
                continue;
            }
            // The cast restores the sign, so 0xFFFC is -4; with offset 10 and scale 2 it decodes
            // to (-4 + 10) / 2 = 3.
            const int16_t s = static_cast<int16_t>(BigEndian(rest, base + 2 * d, 2));
            frame[d] = (static_cast<float>(s) + offset[d]) / scale[d];
        }
    }
    m_nSampPeriod = sampPeriod;
}

void NFrameBuffer::saveHTK(NString const& fileName, bool const& compress, unsigned short const& parmKind,
                           unsigned int const& dimensionIfEmpty) {
    const unsigned int nFrames = size();
    // The first frame sets the dimension, and dimensionIfEmpty counts only when there are no
    // frames.
    const unsigned int dimension = nFrames > 0 ? (*this)[0].size() : dimensionIfEmpty;
    for (unsigned int f = 0; f < nFrames; ++f)
        if ((*this)[f].size() != dimension)
            Error::chuck("NFrameBuffer::saveHTK() - inconsistent number of parameters in frames");
    NAutoString out(8192, 8192);
    AppendBigEndian(out, compress ? nFrames + 4 : nFrames, 4);
    AppendBigEndian(out, m_nSampPeriod, 4);
    AppendBigEndian(out, compress ? 2 * dimension : 4 * dimension, 2);
    // The checksum flag is cleared because no checksum is appended; left set, it would make
    // loadHTK() expect two more bytes.
    const unsigned short kind =
        static_cast<unsigned short>((compress ? (parmKind | kCompressed) : parmKind) & ~kChecksum);
    AppendBigEndian(out, kind, 2);
    std::vector<float> scale(dimension, 1.0f), offset(dimension, 0.0f);
    if (compress) {
        for (unsigned int d = 0; d < dimension; ++d) {
            float lo = nFrames > 0 ? (*this)[0][d] : 0.0f;
            float hi = lo;
            for (unsigned int f = 1; f < nFrames; ++f) {
                const float x = (*this)[f][d];
                lo = x < lo ? x : lo;
                hi = x > hi ? x : hi;
            }
            // Maps the range of each dimension onto -32768 to 32767. For values from 1 to 3 the
            // scale is 65535 / 2 = 32767.5 and the offset 65535.5, so 1 becomes -32768 and 3
            // becomes 32767. A constant dimension takes scale 1, which avoids dividing by zero and
            // still decodes: a constant 7 has offset 32775 and is stored as -32768.
            scale[d] = hi > lo ? 65535.0f / (hi - lo) : 1.0f;
            offset[d] = scale[d] * lo + 32768.0f;
        }
        for (unsigned int d = 0; d < dimension; ++d)
            AppendBigEndian(out, FloatBits(scale[d]), 4);
        for (unsigned int d = 0; d < dimension; ++d)
            AppendBigEndian(out, FloatBits(offset[d]), 4);
    }
    for (unsigned int f = 0; f < nFrames; ++f)
        for (unsigned int d = 0; d < dimension; ++d) {
            const float x = (*this)[f][d];
            if (!compress) {
                AppendBigEndian(out, FloatBits(x), 4);
                continue;
            }
            const float t = x * scale[d] - offset[d];
            // Shifting by 32768 makes the values in range non-negative, so that adding 0.5 and
            // truncating rounds to the nearest; 32767 gives 65535.5, then 65535, and 32767 again
            // once the shift is taken off. The limits keep the conversion to uint32_t within its
            // range.
            const double shifted = static_cast<double>(t) + 0.5 + 32768.0;
            const uint32_t u = shifted <= 0.0
                                   ? 0u
                                   : (shifted >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(shifted));
            const int16_t s = static_cast<int16_t>(static_cast<uint16_t>(u - 32768u));
            AppendBigEndian(out, static_cast<uint16_t>(s), 2);
        }
    // The target is opened last, so frames of unequal size are refused before an existing file is
    // touched.
    NFile file(fileName, "w");
    file.write(out);
    file.close();
}
