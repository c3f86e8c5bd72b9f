// The fixed-point scales record: its text and binary forms, the log-add table and the conversion
// of feature vectors between float and fixed point.
#include "models/nfpscale.h"

#include <cmath>

#include "base/nerror.h"
#include "models/nbytes.h"
#include "models/nvecline.h"

namespace {

const NString kBlanks("\r\n\t ");
// The magnitude toFixVec() clamps to. Two values within it differ by at most 46340, whose square,
// 2147395600, still fits a signed 32-bit integer.
constexpr int kLargestFixedValue = 23170;

// The blanks inside the brackets matter: readIntVec() insists on "[ " and " ]". An empty array
// gives "[ ]".
NString ListText(NArray<int> const& values) {
    NString text("[");
    for (unsigned int i = 0; i < values.size(); ++i) {
        text += NString(i == 0 ? " " : ", ");
        text += NString(values[i]);
    }
    return text + NString(" ]");
}

// A decimal number as a whole, an optional sign included; kept as a signed 32-bit value.
bool DecimalValue(NString const& text, int& value) {
    if (!text.checkUint(10))
        return false;
    // The cast turns the unsigned result back into a signed one, so 4294967291 becomes -5.
    value = static_cast<int>(text.touint(10));
    return true;
}

// The number of binary digits in n: 8191 gives 13 and 0 gives 0.
unsigned int BitsToWrite(unsigned int n) {
    unsigned int bits = 0;
    while (n != 0) {
        ++bits;
        n >>= 1;
    }
    return bits;
}

}  // namespace

// The tables and per-dimension arrays start empty, so read() or initialize() has to run before
// logadd() or the vector conversions.
NFixedPointScales::NFixedPointScales()
    : m_nLogprobQ(0),
      m_nLogprobI(0),
      m_nGaussianQ(0),
      m_nGaussianShift(0),
      m_nLogAddShift(0),
      m_nLogAddMaxDiff(0),
      m_fLogprobScale(0.0f),
      m_fInvLogprobScale(0.0f) {}

void NFixedPointScales::failRead(NFile const& file, NString const& key) const {
    Error::chuck("NFixedPointScales::read() - failed to read %s from file %s", key.pointer(),
                 file.fileName().pointer());
}

// The binary form carries no names, so there the key serves only the error message and the order
// of calls is the format. In text the line must begin with the key itself, as in "LOGPROBQ=12".
int NFixedPointScales::readInt(NFile& file, bool const& binary, NString const& key) const {
    if (binary) {
        const NString bytes = file.read(4);
        if (bytes.length() != 4)
            failRead(file, key);
        return static_cast<int>(LittleEndianAt(bytes, 0));
    }
    const NString line = file.readLine(0);
    const NString prefix = key + NString("=");
    int value = 0;
    if (!line.startswith(prefix) || !DecimalValue(line.tail(prefix.length()).strip(kBlanks), value))
        failRead(file, key);
    return value;
}

void NFixedPointScales::readIntVec(NFile& file, bool const& binary, NString const& key,
                                   unsigned const& dimension, NArray<int>& out) const {
    // The values are allocated only once the file has shown them, whatever dimension is asked.
    if (binary) {
        // This is the largest dimension whose byte count fits 32 bits. At 0x40000000 the product 4
        // * dimension would wrap to 0, an empty read would pass the length test, and the resize
        // would ask for a billion values.
        if (dimension > 0x3FFFFFFFu)
            failRead(file, key);
        const NString bytes = file.read(4 * dimension);
        if (bytes.length() != 4 * dimension)
            failRead(file, key);
        out.resize(dimension);
        for (unsigned int i = 0; i < dimension; ++i)
            out[i] = static_cast<int>(LittleEndianAt(bytes, 4 * i));
        return;
    }
    // The text form uses two lines, the key with nothing after "=" and then the bracketed list.
    if (file.readLine(0).strip(kBlanks) != key + NString("="))
        failRead(file, key);
    const NString list = file.readLine(0).strip(kBlanks);
    NArray<NString> pieces;
    if (!list.startswith("[ ") || !list.endswith(" ]") || !SplitVectorLine(list, dimension, pieces))
        failRead(file, key);
    // The values are parsed into a local array, so a bad entry leaves the caller's array as it
    // was.
    NArray<int> values(dimension);
    for (unsigned int i = 0; i < dimension; ++i)
        if (!DecimalValue(pieces[i], values[i]))
            failRead(file, key);
    out = values;
}

// The order of these calls is the file layout and must match write() and asText(). setUp() comes
// last because the shift, tables and scales are derived from the fields just read.
void NFixedPointScales::read(NFile& file, unsigned const& dimension, bool const& binary) {
    m_nGaussianQ = readInt(file, binary, "GAUSSIANQ");
    m_nLogprobI = readInt(file, binary, "LOGPROBI");
    m_nLogprobQ = readInt(file, binary, "LOGPROBQ");
    readIntVec(file, binary, "PARAMQ", dimension, m_anParamQ);
    readIntVec(file, binary, "DIMENSHIFT", dimension, m_anDimenShift);
    setUp();
}

// Only the five stored fields are written. The derived values are left out because read() rebuilds
// them through setUp().
void NFixedPointScales::write(NFile& file, bool const& binary) const {
    if (binary) {
        NString bytes;
        AppendLittleEndian(bytes, static_cast<unsigned int>(m_nGaussianQ));
        AppendLittleEndian(bytes, static_cast<unsigned int>(m_nLogprobI));
        AppendLittleEndian(bytes, static_cast<unsigned int>(m_nLogprobQ));
        for (unsigned int i = 0; i < m_anParamQ.size(); ++i)
            AppendLittleEndian(bytes, static_cast<unsigned int>(m_anParamQ[i]));
        for (unsigned int i = 0; i < m_anDimenShift.size(); ++i)
            AppendLittleEndian(bytes, static_cast<unsigned int>(m_anDimenShift[i]));
        file.write(bytes);
        return;
    }
    file.write(asText());
}

NString NFixedPointScales::asText() const {
    NString text;
    text.printf("GAUSSIANQ=%d\nLOGPROBI=%d\nLOGPROBQ=%d\nPARAMQ=\n", m_nGaussianQ, m_nLogprobI, m_nLogprobQ);
    return text + ListText(m_anParamQ) + NString("\nDIMENSHIFT=\n") + ListText(m_anDimenShift) +
           NString("\n");
}

// All the checks come before the first assignment, so refused arguments leave the object
// unchanged.
void NFixedPointScales::initialize(int const& gaussianQ, int const& logprobI, int const& logprobQ,
                                   NArray<int> const& paramQ, NArray<int> const& dimenShift) {
    if (paramQ.size() != dimenShift.size())
        Error::chuck(
            "NFixedPointScales::initialize() - inconsistent dimensionality (paramQ=%d, dimenShift=%d)",
            paramQ.size(), dimenShift.size());
    // This keeps the Gaussian shift from going negative: gaussianQ 15 with logprobQ 12 gives a
    // right shift by 3.
    if (logprobQ > gaussianQ)
        Error::chuck("NFixedPointScales::initialize() - logprobQ > gaussianQ");
    // The Gaussian kernel takes just the low byte of a shift, so -1 would act as 255, a shift that
    // leaves only the sign or nothing.
    for (unsigned int i = 0; i < dimenShift.size(); ++i)
        if (dimenShift[i] < 0)
            Error::chuck("NFixedPointScales::initialize() - dimenShift[%d] -ve (%d)", i, dimenShift[i]);
    m_nGaussianQ = gaussianQ;
    m_nLogprobI = logprobI;
    m_nLogprobQ = logprobQ;
    m_anParamQ = paramQ;
    m_anDimenShift = dimenShift;
    setUp();
}

// Nothing setUp() derives depends on these shifts, so it is not run again. A Gaussian table that
// has already been read keeps its own copy and does not see the change.
void NFixedPointScales::setDimenShift(NArray<int> const& shifts) {
    m_anDimenShift = shifts;
}

void NFixedPointScales::setUp() {
    // Unsigned, so that a damaged record cannot overflow the subtraction.
    m_nGaussianShift =
        static_cast<int>(static_cast<unsigned int>(m_nGaussianQ) - static_cast<unsigned int>(m_nLogprobQ));
    m_fLogprobScale = static_cast<float>(std::ldexp(1.0, m_nLogprobQ));
    m_fInvLogprobScale = 1.0f / m_fLogprobScale;
    makeLogAddTable(8192);
    makeParamScales();
}

// Tabulates the correction log(1 + e^-d) that logadd() adds to the larger value, in units of
// 2^-logprobQ. With logprobQ 12 and logprobI 8 the cutoff x is about 36908, which needs 16 bits. A
// table of 8192 entries has 13, so the shift is 3 and the largest difference 65535, whose index
// 65535 >> 3 = 8191 is the last entry.
void NFixedPointScales::makeLogAddTable(unsigned const& size) {
    if (size == 0)
        Error::chuck("NFixedPointScales::makeLogAddTable() - table size must be >0");
    // Taking the bits of size - 1 rounds the size up to a power of two: 8192 and 5000 both give 13
    // bits.
    const unsigned int b = BitsToWrite(size - 1);
    const double s = std::ldexp(1.0, m_nLogprobQ);
    // The difference beyond which the correction is below half a unit.
    const float x = static_cast<float>(-s * std::log(std::exp(0.5 / s) - 1.0));
    int e = 0;
    // The exponent satisfies x < 2^e, so e bits hold every difference up to the cutoff.
    std::frexp(static_cast<double>(x), &e);
    const unsigned int nBits =
        static_cast<unsigned int>(m_nLogprobQ) + static_cast<unsigned int>(m_nLogprobI);
    const unsigned int r = nBits < static_cast<unsigned int>(e) ? nBits : static_cast<unsigned int>(e);
    unsigned int nEntries;
    if (r >= b) {
        m_nLogAddShift = static_cast<int>(r - b);
        nEntries = 1u << b;
    } else {
        m_nLogAddShift = 0;
        nEntries = 1u << r;
    }
    // Beyond 31 bits every difference of two 32-bit values gets a correction.
    m_nLogAddMaxDiff = r >= 31 ? 0x7FFFFFFF : static_cast<int>((1u << r) - 1u);
    // In 64 bits: a damaged record's logprobQ may be any 32-bit value.
    const long long stepExponent = static_cast<long long>(m_nLogAddShift) - m_nLogprobQ;
    // The distance between neighbouring entries in natural-log units. Shift 3 with logprobQ 12
    // gives 2^-9.
    const float step = static_cast<float>(std::ldexp(1.0, static_cast<int>(stepExponent)));
    const float scale = static_cast<float>(s);
    m_anLogAddTable.resize(0);
    m_anLogAddTable.resize(nEntries);
    for (unsigned int i = 0; i < nEntries; ++i) {
        const float u = static_cast<float>(i) * -step;
        const double t = std::log(1.0 + std::exp(static_cast<double>(u)));
        // Adding 0.5 before truncation rounds to nearest because the correction is not negative.
        // For logprobQ 12, entry 0 is 4096 * ln 2 = 2839.13, stored as 2839.
        m_anLogAddTable[i] = static_cast<int>(static_cast<double>(static_cast<float>(scale * t)) + 0.5);
    }
}

// With paramQ 4 the scale is 16, its inverse 0.0625 and the limit 23170 / 16 = 1448.125. The limit
// is in unscaled units because toFixVec() clamps before it multiplies.
void NFixedPointScales::makeParamScales() {
    const unsigned int n = m_anParamQ.size();
    m_afParamScale.resize(n);
    m_afInvParamScale.resize(n);
    m_afParamLimit.resize(n);
    for (unsigned int i = 0; i < n; ++i) {
        m_afParamScale[i] = static_cast<float>(std::ldexp(1.0, m_anParamQ[i]));
        m_afInvParamScale[i] = 1.0f / m_afParamScale[i];
        m_afParamLimit[i] = m_afInvParamScale[i] * static_cast<float>(kLargestFixedValue);
    }
}

// The larger value plus a looked-up correction. With logprobQ 12 and shift 3, adding -1000 and
// -1100 gives a difference of 100, index 12 and correction 2791, hence 1791.
int NFixedPointScales::logadd(int a, int b) const {
    const int hi = a > b ? a : b;
    const int lo = a > b ? b : a;
    // Unsigned: the difference of any two values, exact because hi is not below lo.
    const unsigned int d = static_cast<unsigned int>(hi) - static_cast<unsigned int>(lo);
    // Adding probability zero must change nothing. Without this test two LOG_ZERO inputs would
    // have difference 0 and come out above LOG_ZERO. The other half of the test keeps the index
    // inside the table.
    if (lo == LOG_ZERO || d > static_cast<unsigned int>(m_nLogAddMaxDiff))
        return hi;
    const unsigned int shift = static_cast<unsigned int>(m_nLogAddShift);
    // Shifting a 32-bit value by 32 or more is undefined in C++, so such a shift selects entry 0
    // directly.
    const int correction = m_anLogAddTable[shift >= 32 ? 0 : d >> shift];
    return static_cast<int>(static_cast<unsigned int>(hi) + static_cast<unsigned int>(correction));
}

NArray<short> NFixedPointScales::toFixVec(NArray<float> v) const {
    // Longer vectors would index past the per-dimension arrays. Shorter ones are accepted and use
    // the leading dimensions.
    if (v.size() > m_anParamQ.size())
        Error::chuck("NFixedPointScales::toFixVec() - vector of %d values for %d dimensions", v.size(),
                     m_anParamQ.size());
    NArray<short> result(v.size());
    for (unsigned int i = 0; i < v.size(); ++i) {
        const float limit = m_afParamLimit[i];
        const float scale = m_afParamScale[i];
        const float value = v[i] > limit ? limit : (v[i] < -limit ? -limit : v[i]);
        // The clamp above must come first, or a large value would not fit the short. lrintf
        // follows the current rounding mode, by default to nearest with halves to even. With scale
        // 16, 3.2 becomes 51, and 2000 is clamped and becomes 23170.
        result[i] = static_cast<short>(std::lrintf(value * scale));
    }
    return result;
}

// Undoes the scaling but not the rounding or clamping: with scale 16, 51 comes back as 3.1875, not
// 3.2.
NArray<float> NFixedPointScales::toFloatVec(NArray<short> v) const {
    if (v.size() > m_anParamQ.size())
        Error::chuck("NFixedPointScales::toFloatVec() - vector of %d values for %d dimensions", v.size(),
                     m_anParamQ.size());
    NArray<float> result(v.size());
    for (unsigned int i = 0; i < v.size(); ++i)
        result[i] = static_cast<float>(v[i]) * m_afInvParamScale[i];
    return result;
}
