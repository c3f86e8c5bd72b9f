// The fixed-point scales: the log-add table of each precision, addition in the log domain, the
// conversion of frames and the record's text and binary forms.
#include "models/nfpscale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"

namespace {

// An empty list gives an array of size zero, which the log-add tests use because the table does
// not depend on the dimensions.
NArray<int> Ints(std::initializer_list<int> values) {
    NArray<int> a(static_cast<unsigned int>(values.size()));
    unsigned int i = 0;
    for (int v : values)
        a[i++] = v;
    return a;
}

// The dimension shifts keep the array's default elements, as many as paramQ has, because
// initialize refuses vectors of different lengths. It also refuses a logprobQ above gaussianQ, so
// callers pass a higher gaussianQ.
NFixedPointScales Scales(int gaussianQ, int logprobI, int logprobQ, NArray<int> const& paramQ) {
    NFixedPointScales scales;
    scales.initialize(gaussianQ, logprobI, logprobQ, paramQ, NArray<int>(paramQ.size()));
    return scales;
}

// Writes the bytes to a scratch file and reads a record of `dimension` from it.
std::string ReadRecord(std::string const& bytes, unsigned int dimension, bool binary,
                       NFixedPointScales& scales) {
    const std::string path = ScratchPath("scales_record");
    WriteBytes(path, bytes);
    // The file object lives inside the lambda, so it is gone before the scratch file is removed,
    // whether read returns or throws.
    const std::string text = ThrownText([&] {
        NFile file(path.c_str(), "r");
        scales.read(file, dimension, binary);
    });
    std::remove(path.c_str());
    return text;
}

std::string WrittenRecord(NFixedPointScales const& scales, bool binary) {
    const std::string path = ScratchPath("scales_written");
    {
        // The inner block ends the file object's life before the bytes are read back, so nothing
        // it may still hold is missed.
        NFile file(path.c_str(), "w");
        scales.write(file, binary);
    }
    const std::string bytes = ReadBytes(path);
    std::remove(path.c_str());
    return bytes;
}

}  // namespace

TEST(FixedPointScalesTest, LogAddTableFollowsThePrecision) {
    struct Case {
        int logprobQ, logprobI;
        unsigned int entries;
        int shift, maxDiff;
        std::vector<int> first;
    };
    // The first entry is the correction for two equal values, ln 2 in units of 2^-logprobQ: 1024 x
    // 0.6931 = 709.8 gives 710. One entry serves 2^shift neighbouring differences, so the largest
    // difference covered is entries x 2^shift - 1, at precision 12 8192 x 8 - 1 = 65535.
    const Case cases[] = {
        {10, 5, 8192, 0, 8191, {710, 709, 709}},
        {12, 4, 8192, 3, 65535, {2839}},
        {8, 8, 2048, 0, 2047, {177}},
    };
    for (Case const& c : cases) {
        const NFixedPointScales scales = Scales(c.logprobQ + 4, c.logprobI, c.logprobQ, Ints({3, 4}));
        SCOPED_TRACE(c.logprobQ);
        EXPECT_EQ(scales.logAddTable().size(), c.entries);
        EXPECT_EQ(scales.logAddShift(), c.shift);
        EXPECT_EQ(scales.logAddMaxDiff(), c.maxDiff);
        for (size_t i = 0; i < c.first.size(); ++i)
            EXPECT_EQ(scales.logAddTable()[static_cast<unsigned int>(i)], c.first[i]) << i;
        // The correction must have faded to zero by the last entry, since larger differences get
        // none. At precision 10 that entry lies just under 8 natural units, and 1024 x ln(1 +
        // e^-8) = 0.34 rounds to 0.
        EXPECT_EQ(scales.logAddTable()[c.entries - 1], 0);
        for (unsigned int i = 1; i < c.entries; ++i)
            ASSERT_LE(scales.logAddTable()[i], scales.logAddTable()[i - 1]) << i;
    }
}

TEST(FixedPointScalesTest, TableSizesAtTheEdges) {
    NFixedPointScales scales = Scales(14, 5, 10, Ints({}));
    EXPECT_EQ(ThrownText([&] { scales.makeLogAddTable(0); }),
              "NFixedPointScales::makeLogAddTable() - table size must be >0");
    // A single entry has to span the same 8192 differences, so the shift grows to 13 (2^13 = 8192)
    // and the one value kept is that of equal operands.
    scales.makeLogAddTable(1);
    EXPECT_EQ(scales.logAddTable().size(), 1u);
    EXPECT_EQ(scales.logAddShift(), 13);
    EXPECT_EQ(scales.logAddTable()[0], 710);
}

TEST(FixedPointScalesTest, LogAddStaysWithinOneTableStep) {
    for (int logprobQ : {8, 10, 12}) {
        const NFixedPointScales scales = Scales(logprobQ + 6, 4, logprobQ, Ints({}));
        const double unit = std::ldexp(1.0, logprobQ);
        // ln(1 + e^-x) has a slope of at most one half, so dropping the low bits of a difference
        // costs at most half a step. With shift 3 the step is 8 and the bound below becomes 0.5 +
        // 4.
        const double step = std::ldexp(1.0, scales.logAddShift());
        for (int a : {-300000, -5000, 0, 1234})
            for (int d = 0; d < 80000; d += 37) {
                // The differences run to nearly 80000, past the 65535 covered at precision 12, so
                // the range without a correction is held to the same bound.
                const int b = a - d;
                const double exact = a + unit * std::log1p(std::exp(-d / unit));
                const int sum = scales.logadd(a, b);
                ASSERT_EQ(sum, scales.logadd(b, a));
                // The table's rounding, plus the slope of the correction over one index step.
                ASSERT_LE(std::fabs(sum - exact), 0.5 + step / 2 + 1e-9) << a << " " << b;
            }
    }
}

TEST(FixedPointScalesTest, LogAddEdges) {
    const NFixedPointScales scales = Scales(14, 5, 10, Ints({}));
    const int maxDiff = scales.logAddMaxDiff();
    struct Case {
        int a, b, sum;
    };
    // LOG_ZERO is neutral and bypasses the table: LOG_ZERO + 1 with LOG_ZERO stays as it is,
    // whereas an ordinary pair one apart would gain 709. Two values of 100 gain entry 0, 100 + 710
    // = 810. At precision 10 the shift is 0, so maxDiff is itself the last index.
    const Case cases[] = {
        {LOG_ZERO, LOG_ZERO, LOG_ZERO},
        {-5, LOG_ZERO, -5},
        {LOG_ZERO, 2000000000, 2000000000},
        {LOG_ZERO + 1, LOG_ZERO, LOG_ZERO + 1},
        {100, 100, 810},
        {0, -maxDiff, scales.logAddTable()[static_cast<unsigned int>(maxDiff)]},
        {0, -maxDiff - 1, 0},
        // Far apart: no correction, and no overflow in the difference.
        {2000000000, -2000000000, 2000000000},
    };
    for (Case const& c : cases)
        EXPECT_EQ(scales.logadd(c.a, c.b), c.sum) << c.a << " " << c.b;
}

TEST(FixedPointScalesTest, FramesConvertWithRoundingAndClamping) {
    const NFixedPointScales scales = Scales(20, 5, 10, Ints({3, 4, 0}));
    struct Case {
        float in[3];
        short out[3];
    };
    // Precisions 3, 4 and 0 scale by 8, 16 and 1 before rounding: 0.0625 x 8 = 0.5 goes to 0,
    // 0.1875 x 8 = 1.5 goes to 2. The limit of 23170 applies to the scaled value, so the first
    // dimension meets it at 2896.25 and the second at 1448.125.
    const Case cases[] = {
        {{1.0f, 1.0f, 1.0f}, {8, 16, 1}},
        // Ties go to even.
        {{0.0625f, 0.03125f, 2.5f}, {0, 0, 2}},
        {{0.1875f, 0.09375f, -3.5f}, {2, 2, -4}},
        {{1e9f, -1e9f, 23170.4f}, {23170, -23170, 23170}},
        {{2896.25f, -1448.125f, -23171.0f}, {23170, -23170, -23170}},
    };
    for (Case const& c : cases) {
        const NArray<short> fixed = scales.toFixVec(NArray<float>(c.in, 3));
        ASSERT_EQ(fixed.size(), 3u);
        for (unsigned int i = 0; i < 3; ++i)
            EXPECT_EQ(fixed[i], c.out[i]) << c.in[i];
    }
    // The temporary Case lives to the end of the full expression, so its array stays valid during
    // the conversion. The way back divides by the same scales: 8 / 8, -16 / 16, 3 / 1.
    const NArray<float> back = scales.toFloatVec(NArray<short>(Case{{}, {8, -16, 3}}.out, 3));
    EXPECT_EQ(back[0], 1.0f);
    EXPECT_EQ(back[1], -1.0f);
    EXPECT_EQ(back[2], 3.0f);
    // A shorter vector uses the leading dimensions; a longer one is refused.
    EXPECT_EQ(scales.toFixVec(NArray<float>(2)).size(), 2u);
    EXPECT_NE(ThrownText([&] { scales.toFixVec(NArray<float>(4)); }), "<nothing thrown>");
    EXPECT_NE(ThrownText([&] { scales.toFloatVec(NArray<short>(4)); }), "<nothing thrown>");
}

TEST(FixedPointScalesTest, InitializeRefusesInconsistentValues) {
    NFixedPointScales scales;
    // Each call carries one fault: here the lengths differ while 12 against 10 is in order, then
    // 10 exceeds 9, then the shift at index 2 is negative.
    EXPECT_EQ(ThrownText([&] {
                  scales.initialize(12, 5, 10, Ints({1, 2}), Ints({0}));
              }),
              "NFixedPointScales::initialize() - inconsistent dimensionality (paramQ=2, dimenShift=1)");
    EXPECT_EQ(ThrownText([&] { scales.initialize(9, 5, 10, Ints({1}), Ints({0})); }),
              "NFixedPointScales::initialize() - logprobQ > gaussianQ");
    EXPECT_EQ(ThrownText([&] {
                  scales.initialize(12, 5, 10, Ints({1, 1, 1}), Ints({0, 2, -3}));
              }),
              "NFixedPointScales::initialize() - dimenShift[2] -ve (-3)");
}

TEST(FixedPointScalesTest, TextRecordRoundTrips) {
    NFixedPointScales scales;
    // Negative precisions are accepted as long as logprobQ does not exceed gaussianQ. The text
    // does not hold their difference, -2 - -9 = 7, so the reader has to derive gaussianShift
    // again.
    scales.initialize(-2, -7, -9, Ints({3, -4, 4}), Ints({0, 5, 31}));
    const std::string text = WrittenRecord(scales, false);
    EXPECT_EQ(text,
              "GAUSSIANQ=-2\nLOGPROBI=-7\nLOGPROBQ=-9\nPARAMQ=\n[ 3, -4, 4 ]\nDIMENSHIFT=\n[ 0, 5, 31 ]\n");
    NFixedPointScales back;
    ASSERT_EQ(ReadRecord(text, 3, false, back), "<nothing thrown>");
    EXPECT_EQ(back.gaussianQ(), -2);
    EXPECT_EQ(back.logprobI(), -7);
    EXPECT_EQ(back.logprobQ(), -9);
    EXPECT_EQ(back.gaussianShift(), 7);
    EXPECT_EQ(WrittenRecord(back, false), text);
    EXPECT_EQ(WrittenRecord(NFixedPointScales(), false),
              "GAUSSIANQ=0\nLOGPROBI=0\nLOGPROBQ=0\nPARAMQ=\n[ ]\nDIMENSHIFT=\n[ ]\n");
}

TEST(FixedPointScalesTest, TextRecordFaultsNameTheItem) {
    const std::string good =
        "GAUSSIANQ=16\nLOGPROBI=5\nLOGPROBQ=10\nPARAMQ=\n[ 3, 4 ]\nDIMENSHIFT=\n[ 0, 1 ]\n";
    struct Case {
        std::string text;
        unsigned int dimension;
        std::string key;  // empty: reads
    };
    // The first line of the good record is 13 characters long, so good.substr(13) starts at
    // LOGPROBI. Blanks after a value, a plus sign and doubled commas are read, and PARAMQ may be
    // indented, but GAUSSIANQ may not. An opening bracket needs a blank after it, and a dimension
    // above or below the vector's length is reported against PARAMQ, the first vector read.
    const Case cases[] = {
        {good, 2, ""},
        {"GAUSSIANQ=16 \t\r\nLOGPROBI= 5\nLOGPROBQ=+10\n PARAMQ= \n [ 3 ,4 ] \nDIMENSHIFT=\n[ 0,,1 ]\n", 2,
         ""},
        {good, 3, "PARAMQ"},
        {good, 1, "PARAMQ"},
        {" GAUSSIANQ=16\n" + good.substr(13), 2, "GAUSSIANQ"},
        {"GAUSSIANQ =16\n" + good.substr(13), 2, "GAUSSIANQ"},
        {"GAUSSIANQ=16x\n" + good.substr(13), 2, "GAUSSIANQ"},
        {"GAUSSIANQ=\n" + good.substr(13), 2, "GAUSSIANQ"},
        {"GAUSSIANQ=16\nLOGPROBQ=10\n", 2, "LOGPROBI"},
        {"GAUSSIANQ=16\nLOGPROBI=5\n", 2, "LOGPROBQ"},
        {"GAUSSIANQ=16\nLOGPROBI=5\nLOGPROBQ=10\nPARAMQ=\n[3, 4]\nDIMENSHIFT=\n[ 0, 1 ]\n", 2, "PARAMQ"},
        {"GAUSSIANQ=16\nLOGPROBI=5\nLOGPROBQ=10\nPARAMQ=\n[ 3, 4.5 ]\nDIMENSHIFT=\n[ 0, 1 ]\n", 2, "PARAMQ"},
        {"GAUSSIANQ=16\nLOGPROBI=5\nLOGPROBQ=10\nPARAMQ=\n[ 3, 4 ]\nDIMENSHIFT\n[ 0, 1 ]\n", 2, "DIMENSHIFT"},
        {"GAUSSIANQ=16\nLOGPROBI=5\nLOGPROBQ=10\nPARAMQ=\n[ 3, 4 ]\nDIMENSHIFT=\n", 2, "DIMENSHIFT"},
    };
    for (Case const& c : cases) {
        NFixedPointScales scales;
        const std::string expected = c.key.empty() ? "<nothing thrown>"
                                                   : "NFixedPointScales::read() - failed to read " + c.key +
                                                         " from file " + ScratchPath("scales_record");
        EXPECT_EQ(ReadRecord(c.text, c.dimension, false, scales), expected) << c.text;
        if (c.key.empty()) {
            EXPECT_EQ(scales.paramQ()[1], 4);
            EXPECT_EQ(scales.dimenShift()[1], 1);
            EXPECT_EQ(scales.logprobQ(), 10);
        }
    }
}

TEST(FixedPointScalesTest, BinaryRecordIsLittleEndianWords) {
    NFixedPointScales scales;
    scales.initialize(16, 5, 10, Ints({3, -1}), Ints({2, 0}));
    const std::string bytes = WrittenRecord(scales, true);
    // Three scalars and two vectors of two make 7 words, 28 bytes. The length is given explicitly
    // because a string built from the bare literal would end at its first zero byte. No vector
    // length is stored, so the reader must be told the dimension.
    const std::string expected("\x10\0\0\0\x05\0\0\0\x0a\0\0\0\x03\0\0\0\xff\xff\xff\xff\x02\0\0\0\0\0\0\0",
                               28);
    EXPECT_EQ(bytes, expected);
    NFixedPointScales back;
    EXPECT_EQ(ReadRecord(bytes, 2, true, back), "<nothing thrown>");
    EXPECT_EQ(WrittenRecord(back, true), bytes);
    // These are not in the record but derived from paramQ on reading: 2^-1 = 0.5 for the second
    // dimension, and the limit divided by 2^3 for the first.
    EXPECT_EQ(back.paramScale()[1], 0.5f);
    EXPECT_EQ(back.paramLimit()[0], 23170.0f / 8.0f);
    struct Case {
        size_t length;
        std::string key;
    };
    // Each length stops one byte before the named item is complete: PARAMQ fills bytes 12 to 19,
    // so 19 bytes leave its last word short.
    const Case cuts[] = {{27, "DIMENSHIFT"}, {19, "PARAMQ"}, {11, "LOGPROBQ"}, {3, "GAUSSIANQ"}};
    for (Case const& c : cuts)
        EXPECT_EQ(ReadRecord(bytes.substr(0, c.length), 2, true, back),
                  "NFixedPointScales::read() - failed to read " + c.key + " from file " +
                      ScratchPath("scales_record"));
}

TEST(FixedPointScalesTest, ExtremeRecordsReadWithoutFault) {
    // A damaged record may hold any 32-bit values; the derived fields stay defined and bounded.
    for (std::string const& values : {std::string("2147483647\nLOGPROBI=2147483647\nLOGPROBQ=-2147483648"),
                                      std::string("-2147483648\nLOGPROBI=-5\nLOGPROBQ=2147483647"),
                                      std::string("0\nLOGPROBI=0\nLOGPROBQ=0")}) {
        NFixedPointScales scales;
        // Reading accepts what initialize refuses, such as the shift of -1 or the second record's
        // logprobQ above its gaussianQ. In the first record the difference of the two precisions
        // does not even fit in 32 bits.
        ASSERT_EQ(ReadRecord("GAUSSIANQ=" + values + "\nPARAMQ=\n[ 2147483647 ]\nDIMENSHIFT=\n[ -1 ]\n", 1,
                             false, scales),
                  "<nothing thrown>");
        EXPECT_GE(scales.logAddTable().size(), 1u);
        EXPECT_LE(scales.logAddTable().size(), 8192u);
        EXPECT_EQ(scales.logadd(5, LOG_ZERO), 5);
        scales.logadd(-7, -7);
        EXPECT_EQ(scales.toFixVec(NArray<float>(1)).size(), 1u);
    }
}
