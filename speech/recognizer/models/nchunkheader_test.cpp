// The fixed-point model header: its cookies, field lines and binary fields, and its writers.
#include "models/nchunkheader.h"

#include <gtest/gtest.h>

#include <string>

#include "models/nmodel_test_util.h"

namespace {

// PARAMQ and DIMENSHIFT hold two values each, to agree with the DIM=2 in kText.
const std::string kScales =
    "GAUSSIANQ=16\nLOGPROBI=5\nLOGPROBQ=10\nPARAMQ=\n[ 3, 4 ]\nDIMENSHIFT=\n[ 0, 1 ]\n";
const std::string kWidths =
    "MEANBITS=8\nINVARBITS=8\nGCONSTBITS=32\nNCOMPBITS=16\nCOMPBITS=16\nWEIGHTBITS=16\n";
// Spelled exactly as write() lays a header out, with the same field order and no spare blanks, so
// that tests can compare the written bytes with it directly.
const std::string kText = "# GMIRa v2.00\nIDENT=test set\nDIM=2\n" + kWidths + kScales +
                          "VARTYPE=INVAR\nWTYPE=LOG\nNGAUSSIANS=3\nNMIXTURES=2\n";

// Returns the message of what read() threw, or "<nothing thrown>". With the default empty cookie
// the bytes must begin with one; otherwise they begin at IDENT.
std::string ReadHeader(std::string const& bytes, NChunkGaussianMixtureModelsHeader& header,
                       bool headerOnly = false, std::string const& cookie = "") {
    return ReadModelBytes("header", bytes, [&](NString const& path) {
        NFile file(path, "r");
        header.read(path, file, cookie.c_str(), headerOnly);
    });
}

// The inner scope destroys the NFile before the path is read back, so the comparison sees the
// finished file.
std::string WrittenText(NChunkGaussianMixtureModelsHeader const& header) {
    const std::string path = ModelPath("header_written");
    {
        NFile file(path.c_str(), "w");
        header.write(file);
    }
    const std::string bytes = ReadBytes(path);
    std::remove(path.c_str());
    return bytes;
}

// Leaves out m_bBinary and m_nMixBlockSize, because the headers compared may come from different
// forms and the text form has no block size. Tests check those two themselves.
void ExpectEqualHeaders(NChunkGaussianMixtureModelsHeader const& a,
                        NChunkGaussianMixtureModelsHeader const& b) {
    EXPECT_EQ(a.m_nDim, b.m_nDim);
    EXPECT_EQ(Text(a.m_sIdent), Text(b.m_sIdent));
    EXPECT_EQ(Text(a.encodingString()), Text(b.encodingString()));
    EXPECT_EQ(a.m_scales.gaussianQ(), b.m_scales.gaussianQ());
    EXPECT_EQ(a.m_scales.logprobQ(), b.m_scales.logprobQ());
    EXPECT_EQ(a.m_scales.logprobI(), b.m_scales.logprobI());
    // An ASSERT here returns from the helper, which keeps the loop from indexing past the shorter
    // array.
    ASSERT_EQ(a.m_scales.paramQ().size(), b.m_scales.paramQ().size());
    for (unsigned int i = 0; i < a.m_scales.paramQ().size(); ++i) {
        EXPECT_EQ(a.m_scales.paramQ()[i], b.m_scales.paramQ()[i]);
        EXPECT_EQ(a.m_scales.dimenShift()[i], b.m_scales.dimenShift()[i]);
    }
    EXPECT_EQ(a.m_nGaussians, b.m_nGaussians);
    EXPECT_EQ(a.m_nMixtures, b.m_nMixtures);
    EXPECT_EQ(a.m_bGmis, b.m_bGmis);
}

}  // namespace

// Reads the text, writes it back byte for byte, then reads the result again into two headers to
// show what a text read does with the block size.
TEST(ChunkHeaderTest, TextHeaderReadsAndWritesBack) {
    NChunkGaussianMixtureModelsHeader header;
    EXPECT_EQ(Text(header.encodingString()), "0-0-0-0-0-0");
    ASSERT_EQ(ReadHeader(kText, header), "<nothing thrown>");
    EXPECT_EQ(Text(header.encodingString()), "8-8-32-16-16-16");
    EXPECT_EQ(Text(header.m_sIdent), "test set");
    EXPECT_EQ(header.m_nDim, 2u);
    EXPECT_EQ(header.m_nGaussians, 3u);
    EXPECT_EQ(header.m_nMixtures, 2u);
    EXPECT_EQ(header.m_scales.dimenShift()[1], 1);
    EXPECT_FALSE(header.m_bBinary);
    EXPECT_FALSE(header.m_bGmis);
    const std::string written = WrittenText(header);
    EXPECT_EQ(written, kText);
    NChunkGaussianMixtureModelsHeader back;
    // An arbitrary non-zero mark: it is still 77 after the read, which shows that a text read
    // leaves the member alone instead of clearing it.
    back.m_nMixBlockSize = 77;
    ASSERT_EQ(ReadHeader(written, back), "<nothing thrown>");
    ExpectEqualHeaders(header, back);
    EXPECT_EQ(back.m_nMixBlockSize, 77u);
    NChunkGaussianMixtureModelsHeader fresh;
    ASSERT_EQ(ReadHeader(written, fresh), "<nothing thrown>");
    EXPECT_EQ(fresh.m_nMixBlockSize, 0u);
}

// Runs once for GMIR and once for GMIS. Each pass goes from text to a header, to binary, to a
// second header and to binary again, and then cuts the binary short at several places.
TEST(ChunkHeaderTest, BinaryHeaderRoundTripsWithTheBlockSize) {
    for (std::string const family : {"R", "S"}) {
        std::string text = kText;
        // Index 5 of "# GMIRa v2.00" is the family letter. For S the width key and VARTYPE must
        // change as well, or read() would refuse the text.
        text[5] = family[0];
        if (family == "S") {
            text.replace(text.find("INVARBITS"), 9, "INVSDBITS");
            text.replace(text.find("VARTYPE=INVAR"), 13, "VARTYPE=INVSD");
        }
        NChunkGaussianMixtureModelsHeader header;
        ASSERT_EQ(ReadHeader(text, header), "<nothing thrown>") << family;
        EXPECT_EQ(WrittenText(header), text);
        // Four different bytes make the byte order visible: least significant first, the file must
        // end in 04 03 02 01.
        header.m_nMixBlockSize = 0x01020304;
        const std::string bytes = BinaryHeader(header);
        // In order: the cookie, the length of the identifier and its 8 characters, DIM, six widths
        // of one byte, the scales (12 bytes plus 8 for each of 2 dimensions) and three sizes of 4
        // bytes. That is 13 + 4 + 8 + 4 + 6 + 28 + 12 = 75.
        ASSERT_EQ(bytes.size(), 13u + 4 + 8 + 4 + 6 + (12 + 8 * 2) + 12);
        EXPECT_EQ(bytes.substr(0, 13), "# GMI" + family + "b v1.00");
        EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\x04\x03\x02\x01", 4));
        NChunkGaussianMixtureModelsHeader back;
        ASSERT_EQ(ReadHeader(bytes, back), "<nothing thrown>");
        ExpectEqualHeaders(header, back);
        EXPECT_TRUE(back.m_bBinary);
        EXPECT_EQ(back.m_nMixBlockSize, 0x01020304u);
        EXPECT_EQ(BinaryHeader(back), bytes);
        // Every field cut short names itself.
        struct Cut {
            size_t length;
            std::string thrown;
        };
        // The messages quote the path, so this must be the same name that ReadHeader() uses.
        const std::string f = ModelPath("header");
        // Each length ends inside the field its message names. 13 + 4 + 8 + 2 = 27 leaves two of
        // DIM's four bytes, and five bytes after DIM leave only WEIGHTBITS missing. Taking 14 off
        // the end removes the 12 bytes of sizes and 2 of the last shift, while 15 stops halfway
        // through the identifier's length.
        const Cut cuts[] = {
            {13 + 4 + 8 + 2,
             "NChunkGaussianMixtureModelsHeader::readBinary() - failed to read DIM from file " + f},
            {13 + 4 + 8 + 4 + 5,
             "NChunkGaussianMixtureModelsHeader::readBinary() - failed to read WEIGHTBITS from file " + f},
            {bytes.size() - 14, "NFixedPointScales::read() - failed to read DIMENSHIFT from file " + f},
            {bytes.size() - 1,
             "NChunkGaussianMixtureModelsHeader::readBinary() - failed to read MIXBLOCKSIZE from file " + f},
            {15, "NFile::readString() - failed to read length for embedded binary string"},
        };
        for (Cut const& c : cuts) {
            NChunkGaussianMixtureModelsHeader cut;
            EXPECT_EQ(ReadHeader(bytes.substr(0, c.length), cut), c.thrown) << c.length;
        }
    }
}

// The cookie is passed in, so the bytes start at IDENT, as they do for a caller that has already
// read the cookie to tell the file's kind.
TEST(ChunkHeaderTest, HeaderOnlyStopsAfterTheWidths) {
    NChunkGaussianMixtureModelsHeader header;
    // Nothing after the widths is read, so it may be anything.
    ASSERT_EQ(ReadHeader("IDENT=x\nDIM=39\n" + kWidths + "garbage\n", header, true, "# GMIRa v2.00"),
              "<nothing thrown>");
    EXPECT_EQ(Text(header.encodingString()), "8-8-32-16-16-16");
    EXPECT_EQ(header.m_nDim, 39u);
    // The members beyond the widths still hold their constructor values.
    EXPECT_EQ(header.m_scales.paramQ().size(), 0u);
    EXPECT_EQ(header.m_nGaussians, 0u);
    EXPECT_EQ(header.m_nMixtures, 0u);
    EXPECT_EQ(header.m_nMixBlockSize, 0u);
}

TEST(ChunkHeaderTest, TextFaultsAreRefusedWithTheirMessages) {
    const std::string f = ModelPath("header");
    // Changes the first occurrence only. If the text is not found, std::string::replace() throws
    // out_of_range, so a case that no longer matches kText cannot pass unnoticed.
    auto replaced = [](std::string text, std::string const& from, std::string const& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    struct Case {
        std::string text, thrown;
    };
    // An empty message means the text must be accepted: the first two cases put comments, blank
    // lines and stray blanks around DIM. The GMISa case renames the width key too, so that reading
    // gets as far as VARTYPE, which it leaves at INVAR.
    const Case cases[] = {
        {replaced(kText, "DIM=2", "\n# a comment\n\t \nDIM= \t 2 # two"), ""},
        {replaced(kText, "DIM=2", "   DIM=2  "), ""},
        {replaced(kText, "# GMIRa v2.00", "# GMIRa v2.01"),
         "NChunkGaussianMixtureModelsHeader::read() - invalid cookie"},
        {replaced(kText, "# GMIRa v2.00", "# GMIXa v1.00"),
         "NChunkGaussianMixtureModelsHeader::read() - invalid cookie"},
        {"# GMIR", "NChunkGaussianMixtureModelsHeader::read() - invalid cookie"},
        {replaced(kText, "DIM=2", "DIM=2x"),
         "NChunkGaussianMixtureModelsHeader::readField() - Cannot extract DIM from \"2x\" in file " + f},
        {replaced(kText, "DIM=2", "DIMENSION=2"),
         "NChunkGaussianMixtureModelsHeader::readField() - Expecting \"DIM\" in file " + f +
             ", but not found in expected place."},
        {replaced(kText, "NMIXTURES=2\n", ""),
         "NChunkGaussianMixtureModelsHeader::readField() - Expecting \"NMIXTURES\" in file " + f +
             ", but not found in expected place."},
        {replaced(kText, "VARTYPE=INVAR", "VARTYPE=INVSD"),
         "NChunkGaussianMixtureModelsHeader::readAscii()  - only INVAR type supported for variances in GMIR "
         "(file " +
             f + ")"},
        {replaced(replaced(replaced(kText, "GMIRa", "GMISa"), "INVARBITS", "INVSDBITS"), "VARTYPE=INVAR",
                  "VARTYPE=INVAR"),
         "NChunkGaussianMixtureModelsHeader::readAscii()  - only INVSD type supported for variances in GMIS "
         "(file " +
             f + ")"},
        {replaced(kText, "WTYPE=LOG", "WTYPE=PROB"),
         "NChunkGaussianMixtureModelsHeader::readAscii()  - only LOG type supported for weights (file " + f +
             ")"},
        {replaced(kText, "LOGPROBQ=10", "LOGPROBQ=ten"),
         "NFixedPointScales::read() - failed to read LOGPROBQ from file " + f},
    };
    for (Case const& c : cases) {
        NChunkGaussianMixtureModelsHeader header;
        // The whole text is streamed on failure, since the cases have no names.
        EXPECT_EQ(ReadHeader(c.text, header), c.thrown.empty() ? "<nothing thrown>" : c.thrown) << c.text;
        if (c.thrown.empty()) {
            EXPECT_EQ(header.m_nDim, 2u);
        }
    }
}

// 264 is 256 + 8, so the cast to unsigned char leaves 8 and nothing is thrown.
TEST(ChunkHeaderTest, WidthFieldsKeepTheirLowByte) {
    NChunkGaussianMixtureModelsHeader header;
    std::string text = kText;
    text.replace(text.find("MEANBITS=8"), 10, "MEANBITS=264");
    ASSERT_EQ(ReadHeader(text, header), "<nothing thrown>");
    EXPECT_EQ(header.m_nMeanBits, 8u);
}
