// HTK parameter files: what loads from hand-made files (plain, checksummed, compressed), what
// comes back from a save, and damaged files refused without reading past their end.
#include "frontend/nfrmbuff.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"

namespace {

// The expected bytes are built here by hand, independently of the helpers under test. The braced
// list keeps zero bytes, which a C string would end at.
std::string Be32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

std::string Be16(uint32_t v) {
    return {static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string BeFloat(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return Be32(bits);
}

// Fields of 4, 4, 2 and 2 bytes, 12 in all.
std::string Header(uint32_t nSamples, uint32_t period, uint32_t sampSize, uint32_t kind) {
    return Be32(nSamples) + Be32(period) + Be16(sampSize) + Be16(kind);
}

// Each call overwrites the same scratch file and loads it into a fresh buffer, so no state passes
// from one damaged file to the next.
std::string LoadError(std::string const& sBytes) {
    const std::string sPath = ScratchPath("bad.htk");
    WriteBytes(sPath, sBytes);
    NFrameBuffer buffer;
    return ThrownText([&] { buffer.loadHTK(sPath.c_str()); });
}

TEST(HtkFiles, PlainAndChecksummedFilesLoad) {
    const std::string sData = BeFloat(1.5f) + BeFloat(-2.0f) + BeFloat(0.25f) + BeFloat(8.0f);
    const std::string sPath = ScratchPath("plain.htk");
    // Two frames of 8 bytes, each holding two 4-byte floats, match the 16 bytes of data.
    WriteBytes(sPath, Header(2, 100000, 8, 6) + sData);
    NFrameBuffer buffer;
    buffer.loadHTK(sPath.c_str());
    ASSERT_EQ(buffer.size(), 2u);
    EXPECT_EQ(buffer.getSampPeriod100nsUnits(), 100000u);
    EXPECT_EQ(buffer[0].size(), 2u);
    EXPECT_FLOAT_EQ(buffer[0][1], -2.0f);
    EXPECT_FLOAT_EQ(buffer[1][1], 8.0f);
    // The flag 0x1000 announces the two trailing bytes; without it they would be refused as extra
    // junk. Loading into the same buffer also shows that frames are replaced, not appended.
    WriteBytes(sPath, Header(2, 100000, 8, 6 | 0x1000) + sData + "\x12\x34");
    buffer.loadHTK(sPath.c_str());
    EXPECT_EQ(buffer.size(), 2u);
}

TEST(HtkFiles, CompressedFileLoads) {
    const std::string sPath = ScratchPath("compressed.htk");
    // A count of 5 means one frame after the 4 taken by scale and offset. The value 0xFFFC is -4,
    // so the result is (-4 + 10) / 2 = 3, which would come out wrong if the sign were lost.
    WriteBytes(sPath, Header(5, 100000, 2, 6 | 0x400) + BeFloat(2.0f) + BeFloat(10.0f) + Be16(0xFFFC));
    NFrameBuffer buffer;
    buffer.loadHTK(sPath.c_str());
    ASSERT_EQ(buffer.size(), 1u);
    EXPECT_FLOAT_EQ(buffer[0][0], 3.0f);
}

TEST(HtkFiles, SavedFilesComeBack) {
    NFrameBuffer buffer;
    buffer.setSampPeriod100nsUnits(100000);
    buffer.resize(2);
    // The first value varies between frames and the second is constant, so both ways of choosing a
    // scale are reached.
    for (unsigned int f = 0; f < 2; ++f) {
        buffer[f].resize(2);
        buffer[f][0] = f == 0 ? 1.0f : 3.0f;
        buffer[f][1] = 7.0f;
    }
    const std::string sPath = ScratchPath("saved.htk");
    for (bool compress : {false, true}) {
        // The checksum bit passed in has to vanish from the header, while compression adds 0x400
        // and turns 0x2306 into 0x2706.
        buffer.saveHTK(sPath.c_str(), compress, 0x2306 | 0x1000, 2);
        const std::string sBytes = ReadBytes(sPath);
        EXPECT_EQ(sBytes.substr(0, 12),
                  Header(compress ? 6 : 2, 100000, compress ? 4 : 8, compress ? 0x2706 : 0x2306));
        if (compress) {
            // The scales are 65535 / (3 - 1) and 1 for the constant; the offsets are 32767.5 * 1 +
            // 32768 and 7 + 32768.
            EXPECT_EQ(sBytes.substr(12, 8), BeFloat(32767.5f) + BeFloat(1.0f));
            EXPECT_EQ(sBytes.substr(20, 8), BeFloat(65535.5f) + BeFloat(32775.0f));
            // Data starts at 12 + 8 + 8 = 28 with 4 bytes per frame, so 28 and 32 hold the first
            // value of each frame, its minimum and its maximum.
            EXPECT_EQ(sBytes.substr(28, 2), Be16(0x8000));
            EXPECT_EQ(sBytes.substr(32, 2), Be16(0x7FFF));
        }
        NFrameBuffer loaded;
        loaded.loadHTK(sPath.c_str());
        ASSERT_EQ(loaded.size(), 2u);
        EXPECT_EQ(loaded.getSampPeriod100nsUnits(), 100000u);
        EXPECT_FLOAT_EQ(loaded[0][0], 1.0f);
        EXPECT_FLOAT_EQ(loaded[1][0], 3.0f);
        EXPECT_FLOAT_EQ(loaded[1][1], 7.0f);
    }
    // Frame 1 now has one value against two in frame 0.
    buffer[1].resize(1);
    EXPECT_EQ(ThrownText([&] { buffer.saveHTK(sPath.c_str(), false, 6, 2); }),
              "NFrameBuffer::saveHTK() - inconsistent number of parameters in frames");
}

TEST(HtkFiles, DamagedFilesRefused) {
    const std::string sData = BeFloat(1.5f) + BeFloat(-2.0f) + BeFloat(0.25f) + BeFloat(8.0f);
    // The messages tell which check fired, so these rows also fix the order of the checks. The
    // count of 4000000000 has to fail on the data length, before any frames are allocated. With
    // two dimensions each vector takes 8 bytes, so 4 bytes fall short of the scales and 12 of the
    // offsets.
    const struct {
        std::string bytes;
        char const* message;
    } cases[] = {
        {Header(2, 1, 8, 6).substr(0, 11), "NFrameBuffer::loadHTK() - could not read header"},
        {Header(2, 1, 8, 6) + sData + "x", "NFrameBuffer::loadHTK() - extra junk at end of file"},
        {Header(2, 1, 8, 6) + sData.substr(0, 15), "NFrameBuffer::loadHTK() - could not read data"},
        {Header(4000000000u, 1, 8, 6) + sData, "NFrameBuffer::loadHTK() - could not read data"},
        {Header(2, 1, 8, 6 | 0x1000) + sData, "NFrameBuffer::loadHTK() - could not read checksum"},
        {Header(2, 1, 6, 6) + sData,
         "NFrameBuffer::loadHTK() - sample size 6 is not a whole number of 4-byte values"},
        {Header(2, 1, 3, 6 | 0x400),
         "NFrameBuffer::loadHTK() - sample size 3 is not a whole number of 2-byte values"},
        {Header(3, 1, 2, 6 | 0x400), "NFrameBuffer::loadHTK() - compressed file with a sample count of 3"},
        {Header(5, 1, 4, 6 | 0x400) + BeFloat(1.0f), "NFrameBuffer::loadHTK() - could not read scale factor"},
        {Header(5, 1, 4, 6 | 0x400) + BeFloat(1.0f) + BeFloat(1.0f) + BeFloat(1.0f),
         "NFrameBuffer::loadHTK() - could not read scale offset"},
        {Header(7, 1, 0, 6), "NFrameBuffer::loadHTK() - frames of sample size 0"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(LoadError(c.bytes), c.message) << c.message;
}

}  // namespace
