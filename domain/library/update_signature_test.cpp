// The signature check of program files: a key pair made here, files signed, altered, re-signed
// with another key, cut, and the key setting read through the robot root.
#include "library/update_signature.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/update_key.h"

namespace {

using OSAC::CUpdateSignature;
using test_support::CUpdateKey;

TEST(UpdateSignature, OnlyTheUntouchedFileSignedWithTheUpdateKeyPasses) {
    const CUpdateKey oKey;
    const CUpdateKey oOther;
    // The literal is split because a hex escape takes in all hex digits that follow it, and the E
    // of ELF is one.
    std::string program =
        "\x7f"
        "ELF program bytes";
    // Together with the 18 bytes above this makes 3018 bytes. The first byte added is 0, so a
    // check that stopped at a zero byte would miss the change made below at offset 100.
    for (int i = 0; i < 3000; ++i)
        program += static_cast<char>(i * 13);
    const std::string signedProgram = CUpdateSignature::Sign(program, oKey.PrivatePem());
    ASSERT_EQ(program.size() + sizeof(OSAC::SUpdateSignatureBlock), signedProgram.size());
    EXPECT_EQ(program, CUpdateSignature::Content(signedProgram));

    std::string flipped = signedProgram;
    flipped[100] = static_cast<char>(flipped[100] ^ 1);
    std::string badSignature = signedProgram;
    badSignature[signedProgram.size() - 1] = static_cast<char>(badSignature.back() ^ 0x80);
    std::string badLength = signedProgram;
    // The length field follows the 8 magic bytes, at 3018 + 8 = 3026, low byte first, so 64
    // becomes 63. The magic still matches, which is why the verdict is a bad signature and not
    // unsigned.
    badLength[program.size() + 8] = 63;
    struct Case {
        const char* pcWhat;
        std::string bytes;
        std::string key;
        CUpdateSignature::EResult eExpected;
    };
    // The block counts only at the very end: one byte after it makes the file unsigned, while a
    // replaced first byte leaves the block in place and breaks the signature.
    const Case cases[] = {
        {"signed", signedProgram, oKey.PublicPem(), CUpdateSignature::eSIGNED},
        {"unsigned", program, oKey.PublicPem(), CUpdateSignature::eUNSIGNED},
        {"empty", "", oKey.PublicPem(), CUpdateSignature::eUNSIGNED},
        {"a byte changed", flipped, oKey.PublicPem(), CUpdateSignature::eBAD_SIGNATURE},
        {"signature changed", badSignature, oKey.PublicPem(), CUpdateSignature::eBAD_SIGNATURE},
        {"length field changed", badLength, oKey.PublicPem(), CUpdateSignature::eBAD_SIGNATURE},
        {"another key", CUpdateSignature::Sign(program, oOther.PrivatePem()), oKey.PublicPem(),
         CUpdateSignature::eBAD_SIGNATURE},
        {"bytes added after the block", signedProgram + "x", oKey.PublicPem(), CUpdateSignature::eUNSIGNED},
        {"block moved onto other bytes", "y" + signedProgram.substr(1), oKey.PublicPem(),
         CUpdateSignature::eBAD_SIGNATURE},
        {"no key", signedProgram, "", CUpdateSignature::eNO_KEY},
        {"a private key as setting", signedProgram, oKey.PrivatePem(), CUpdateSignature::eNO_KEY},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.eExpected, CUpdateSignature::Verify(c.bytes, c.key)) << c.pcWhat;
    // A public key is well-formed PEM but cannot sign, so it gives the same empty result as plain
    // text.
    EXPECT_EQ("", CUpdateSignature::Sign(program, oKey.PublicPem()));
    EXPECT_EQ("", CUpdateSignature::Sign(program, "not a key"));
}

TEST(UpdateSignature, TheKeyIsTheSettingUnderTheRobotRoot) {
    const CUpdateKey oKey;
    const std::string signedProgram = oKey.Sign("program");
    // Holds only while the robot root has no key file yet, so this check must come before
    // InstallUnder.
    EXPECT_EQ(CUpdateSignature::eNO_KEY, CUpdateSignature::VerifyWithSetting(signedProgram));
    const std::string root = std::getenv("CLEANER_ROOT");
    oKey.InstallUnder(root);
    EXPECT_EQ(CUpdateSignature::eSIGNED, CUpdateSignature::VerifyWithSetting(signedProgram));
    EXPECT_EQ(CUpdateSignature::eUNSIGNED, CUpdateSignature::VerifyWithSetting("program"));
    // Takes the key away again, so that a later test under the same root starts without one.
    std::filesystem::remove_all(root + "/usr");
}

}  // namespace
