#pragma once
// Signed program and firmware files. A file is installed only when it ends in a signature block
// that the update key (a setting, "/usr/rcfg/update.pub", PEM) verifies over every byte before
// the block. The block rides inside the file, so the web upload form and the data link carry it
// unchanged; the private key lives with the release engineer, never on the robot.
#include <cstddef>
#include <cstdint>
#include <string>

namespace OSAC {

// Appended after the signed bytes; little-endian; Ed25519 signatures are 64 bytes.
struct SUpdateSignatureBlock {
    char acMagic[8];   // "OSACSIG1"
    uint32_t nLength;  // bytes of the signature used (64)
    uint8_t acSignature[64];
};
static_assert(sizeof(SUpdateSignatureBlock) == 76, "signature block layout");

class CUpdateSignature {
public:
    static constexpr const char* KEY_SETTING = "/usr/rcfg/update.pub";
    static constexpr const char MAGIC[9] = "OSACSIG1";

    enum EResult { eSIGNED = 0, eUNSIGNED, eBAD_SIGNATURE, eNO_KEY, eUNREADABLE };

    // The verdict on a whole file's bytes (signed part and block) under a PEM public key.
    static EResult Verify(const std::string& bytes, const std::string& publicKeyPem);
    // The same with the key of the setting, read through the robot root.
    static EResult VerifyWithSetting(const std::string& bytes);
    // The same for a file (robot path) of at most `maxBytes` bytes.
    static EResult VerifyFile(const char* robotPath, size_t maxBytes);
    // The bytes with their signature block appended; empty when the PEM private key is unusable.
    static std::string Sign(const std::string& bytes, const std::string& privateKeyPem);
    // The signed part: the bytes without their block (all of them when there is none).
    static std::string Content(const std::string& bytes);
    // Why a file was refused, for answers and logs.
    static const char* Reason(EResult result);
    // The key setting's text; empty when it is missing or unreadable.
    static std::string ReadKeySetting();
};

}  // namespace OSAC
