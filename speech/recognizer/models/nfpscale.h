#pragma once
// NFixedPointScales: how one fixed-point model set quantises. It says how many fractional bits a
// log probability and a Gaussian accumulator carry and how each feature dimension is scaled into
// 16 bits, and owns the table with which two fixed-point log probabilities are added.
#include "base/narray.h"
#include "base/nfile.h"
#include "base/nstring.h"

// Probability zero in the fixed-point log domain (bit pattern 0xC0000001).
constexpr int LOG_ZERO = -1073741823;

class NFixedPointScales {
public:
    NFixedPointScales();

    // The record at the file's position, text or binary; `dimension` is not in the file.
    void read(NFile& file, unsigned const& dimension, bool const& binary);
    void write(NFile& file, bool const& binary) const;
    // The seven lines of the text form.
    NString asText() const;
    void initialize(int const& gaussianQ, int const& logprobI, int const& logprobQ, NArray<int> const& paramQ,
                    NArray<int> const& dimenShift);
    void setDimenShift(NArray<int> const& shifts);
    void setUp();
    void makeLogAddTable(unsigned const& size);
    void makeParamScales();

    // Fixed-point log(e^a + e^b).
    int logadd(int a, int b) const;
    // Each entry with the scales of its dimension; a longer vector than the scales' dimension
    // is refused.
    NArray<short> toFixVec(NArray<float> v) const;
    NArray<float> toFloatVec(NArray<short> v) const;

    int readInt(NFile& file, bool const& binary, NString const& key) const;
    void readIntVec(NFile& file, bool const& binary, NString const& key, unsigned const& dimension,
                    NArray<int>& out) const;

    int logprobQ() const { return m_nLogprobQ; }
    int logprobI() const { return m_nLogprobI; }
    int gaussianQ() const { return m_nGaussianQ; }
    int gaussianShift() const { return m_nGaussianShift; }
    NArray<int> const& logAddTable() const { return m_anLogAddTable; }
    int logAddShift() const { return m_nLogAddShift; }
    int logAddMaxDiff() const { return m_nLogAddMaxDiff; }
    NArray<int> const& paramQ() const { return m_anParamQ; }
    NArray<int> const& dimenShift() const { return m_anDimenShift; }
    float logprobScale() const { return m_fLogprobScale; }
    float invLogprobScale() const { return m_fInvLogprobScale; }
    NArray<float> const& paramScale() const { return m_afParamScale; }
    NArray<float> const& invParamScale() const { return m_afInvParamScale; }
    NArray<float> const& paramLimit() const { return m_afParamLimit; }

private:
    // Throws the read failure naming the key and the file.
    [[noreturn]] void failRead(NFile const& file, NString const& key) const;

    int m_nLogprobQ;
    int m_nLogprobI;
    int m_nGaussianQ;
    int m_nGaussianShift;
    NArray<int> m_anLogAddTable;
    int m_nLogAddShift;
    int m_nLogAddMaxDiff;
    NArray<int> m_anParamQ;
    NArray<int> m_anDimenShift;
    float m_fLogprobScale;
    float m_fInvLogprobScale;
    NArray<float> m_afParamScale;
    NArray<float> m_afInvParamScale;
    NArray<float> m_afParamLimit;
};
