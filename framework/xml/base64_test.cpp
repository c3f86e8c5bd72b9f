/*
 * Compares the Base64 tool with the coreutils program in both directions, then checks its handling
 * of bad input against fixed cases. The inputs are the same in each run and lie around the points
 * where the code branches: the end of a group and the end of a line. One tool serves a whole test,
 * so its buffer is also reused for inputs of different sizes. The comparison tests need
 * /usr/bin/base64 and a place for a scratch file.
 */
#include "xml/base64.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "xml/xml_test_util.h"

using xml_test::ScratchPath;

namespace {

// Runs coreutils' base64 on a file and returns what it prints.
std::string CoreutilsBase64(const std::string& oArguments, const std::string& oInput) {
    const std::string oPath = ScratchPath("base64.in");
    xml_test::WriteFile(oPath, oInput);
    const std::string oCommand = "/usr/bin/base64 " + oArguments + " '" + oPath + "'";
    FILE* poPipe = popen(oCommand.c_str(), "r");
    if (poPipe == nullptr) {
        ADD_FAILURE() << "cannot run " << oCommand;
        return "";
    }
    std::string oOutput;
    char acBuffer[4096];
    size_t nRead;
    while ((nRead = fread(acBuffer, 1, sizeof(acBuffer), poPipe)) > 0) {
        oOutput.append(acBuffer, nRead);
    }
    // pclose gives the command's exit status, so a text that coreutils rejects fails the test even
    // if some output came.
    EXPECT_EQ(pclose(poPipe), 0) << oCommand;
    return oOutput;
}

// Repeatable bytes: the same seed gives the same string, so a failure can be reproduced. The
// unsigned arithmetic wraps by definition.
std::string Bytes(size_t nLength, unsigned int nSeed) {
    std::string oBytes(nLength, '\0');
    for (size_t i = 0; i < nLength; ++i) {
        nSeed = nSeed * 1103515245u + 12345u;
        oBytes[i] = static_cast<char>(nSeed >> 16);
    }
    return oBytes;
}

std::vector<std::string> Inputs() {
    std::string oAllBytes;
    for (int i = 0; i < 256; ++i) {
        oAllBytes += static_cast<char>(i);
    }
    // A formatted line holds 54 bytes, so 53, 54 and 55 lie just before, on and after its end, and
    // 108 fills two lines. 10007 leaves a tail of two bytes, and its text takes more than one read
    // of the 4096-byte pipe buffer.
    return {std::string(),
            std::string(1, '\0'),
            std::string("\xFF\x01", 2),
            "abc",
            oAllBytes,
            Bytes(53, 1),
            Bytes(54, 2),
            Bytes(55, 3),
            Bytes(108, 4),
            Bytes(10007, 5)};
}

const unsigned char* Data(const std::string& oBytes) {
    return reinterpret_cast<const unsigned char*>(oBytes.data());
}

TEST(Base64, EncodesAsCoreutils) {
    XMLParserBase64Tool oTool;
    for (const std::string& oInput : Inputs()) {
        SCOPED_TRACE(oInput.size());
        const int nLength = static_cast<int>(oInput.size());

        // Copied into a string at once, since the next encode writes into the same buffer.
        const std::string oPlain = oTool.encode(Data(oInput), nLength);
        EXPECT_EQ(oPlain, CoreutilsBase64("-w 0", oInput));

        // Formatted text breaks lines after 72 characters; coreutils also ends the last line.
        std::string oFormatted = oTool.encode(Data(oInput), nLength, 1);
        // Taken before a line feed is added below, so that it measures the tool's own output plus
        // the NUL.
        const int nFormattedSize = static_cast<int>(oFormatted.size()) + 1;
        // 54 bytes already end in a line feed and 53 do not. Empty input stays empty, as coreutils
        // prints nothing for it.
        if (!oFormatted.empty() && oFormatted.back() != '\n') {
            oFormatted += '\n';
        }
        EXPECT_EQ(oFormatted, CoreutilsBase64("-w 72", oInput));

        if (nLength > 0) {
            EXPECT_EQ(XMLParserBase64Tool::encodeLength(nLength), static_cast<int>(oPlain.size()) + 1);
            EXPECT_EQ(XMLParserBase64Tool::encodeLength(nLength, 1), nFormattedSize);
        } else {
            // For no bytes encodeLength returns 5 although only the NUL is written, so just the
            // lower limit is checked.
            EXPECT_GE(XMLParserBase64Tool::encodeLength(nLength), 1);
        }
    }
}

TEST(Base64, DecodesWhatCoreutilsEncodesAndTheReverse) {
    XMLParserBase64Tool oTool;
    for (const std::string& oInput : Inputs()) {
        SCOPED_TRACE(oInput.size());
        // With no option coreutils wraps at 76 characters, which shows that the decoder does not
        // depend on its own line length.
        for (const char* pcWrap : {"-w 0", "-w 72", ""}) {
            const std::string oText = CoreutilsBase64(pcWrap, oInput);
            // Starts as a value that success does not produce, so the checks below prove that the
            // call set it to none.
            XMLError eError = eXMLErrorEmpty;
            EXPECT_EQ(XMLParserBase64Tool::decodeSize(oText.c_str(), &eError), oInput.size());
            EXPECT_EQ(eError, eXMLErrorNone);
            int nLength = -1;
            unsigned char* pucDecoded = oTool.decode(oText.c_str(), &nLength, &eError);
            ASSERT_NE(pucDecoded, nullptr);
            EXPECT_EQ(eError, eXMLErrorNone);
            // Built from the length, because the decoded bytes may contain NULs.
            EXPECT_EQ(std::string(reinterpret_cast<char*>(pucDecoded), static_cast<size_t>(nLength)), oInput);
        }
        for (char cFormatted : {0, 1}) {
            const std::string oOurs = oTool.encode(Data(oInput), static_cast<int>(oInput.size()), cFormatted);
            EXPECT_EQ(CoreutilsBase64("-d", oOurs), oInput);
        }
    }
}

// One call of the static decode: the text, the room given, and the expected result, error and
// bytes. Bytes written before a failure count too.
struct DecodeCase {
    const char* pcText;
    int nBufferLength;
    unsigned char ucResult;
    XMLError eError;
    const char* pcBytes;
};

TEST(Base64, ReportsBadInput) {
    // With room for 2, "QUJD" yields "AB" and fails at the third byte. With room for 5 it yields
    // all three, and the end of the text is then a truncation. In the row with 0xC3, Q and U have
    // already given 'A' when the illegal byte stops the call.
    const DecodeCase aCases[] = {
        {"QUJD", 2, 0, eXMLErrorBase64DecodeBufferTooSmall, "AB"},
        {"QQ", 1, 1, eXMLErrorBase64DecodeTruncatedData, "A"},
        {"!", 4, 0, eXMLErrorBase64DecodeIllegalCharacter, ""},
        {"QU\xC3\xA9", 4, 0, eXMLErrorBase64DecodeIllegalCharacter, "A"},
        {"QQ==", 1, 2, eXMLErrorNone, "A"},
        {"Q U\tJ\r\nD", 3, 2, eXMLErrorNone, "ABC"},
        {"QUJD", 5, 1, eXMLErrorBase64DecodeTruncatedData, "ABC"},
        {"", 0, 2, eXMLErrorNone, ""},
    };
    for (const DecodeCase& oCase : aCases) {
        SCOPED_TRACE(oCase.pcText);
        // Zeroed and longer than the largest length passed, 5, so the bytes written always end in
        // a NUL for the string comparison.
        unsigned char aucBuffer[8] = {};
        XMLError eError = eXMLErrorEmpty;
        EXPECT_EQ(XMLParserBase64Tool::decode(oCase.pcText, aucBuffer, oCase.nBufferLength, &eError),
                  oCase.ucResult);
        EXPECT_EQ(eError, oCase.eError);
        EXPECT_STREQ(reinterpret_cast<char*>(aucBuffer), oCase.pcBytes);
        XMLParserBase64Tool::decode(oCase.pcText, aucBuffer, oCase.nBufferLength);  // error pointer optional
    }

    XMLError eError = eXMLErrorNone;
    EXPECT_EQ(XMLParserBase64Tool::decodeSize("QQ", &eError), 1u);
    EXPECT_EQ(eError, eXMLErrorBase64DataSizeIsNotMultipleOf4);
    // The line feed is skipped and does not count towards the multiple of 4.
    EXPECT_EQ(XMLParserBase64Tool::decodeSize("QQ==\n", &eError), 1u);
    EXPECT_EQ(eError, eXMLErrorNone);
    EXPECT_EQ(XMLParserBase64Tool::decodeSize("Q!==", &eError), 0u);
    EXPECT_EQ(eError, eXMLErrorBase64DecodeIllegalCharacter);

    XMLParserBase64Tool oTool;
    int nLength = -1;
    EXPECT_EQ(oTool.decode("QU!D", &nLength, &eError), nullptr);
    EXPECT_EQ(eError, eXMLErrorBase64DecodeIllegalCharacter);
    // A null text is no failure: the result is an empty, NUL-terminated buffer of length 0.
    unsigned char* pucText = oTool.decode(nullptr, &nLength, &eError);
    ASSERT_NE(pucText, nullptr);
    EXPECT_EQ(nLength, 0);
    EXPECT_EQ(pucText[0], 0);
    // With length 0 the data pointer is not read, so null is accepted.
    EXPECT_STREQ(oTool.encode(nullptr, 0), "");
    EXPECT_NE(oTool.alloc(100), nullptr);
    // Sets the recorded size back to 0, so the decode that follows must allocate afresh.
    oTool.freeBuffer();
    EXPECT_STREQ(reinterpret_cast<char*>(oTool.decode("QUJD")), "ABC");
}

TEST(Base64, AlphabetIsTheStandardOne) {
    EXPECT_STREQ(base64EncodeTable, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
}

}  // namespace
