/*
 * Appends an Ed25519 signature block to a file's bytes and checks such a block at the end of a
 * file. Sign and Verify agree on the layout: content first, then one SUpdateSignatureBlock with
 * marker, length and signature. VerifyFile reads a robot file within a limit and passes it to
 * VerifyWithSetting, which fetches the public key from the setting and calls Verify. Failures come
 * back as result codes, or as an empty string from Sign.
 */
#include "library/update_signature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstring>
#include <memory>

#include "osal/file.h"

namespace OSAC {

namespace {

constexpr unsigned int kSignatureLength = 64;
// A PEM public key is a few hundred bytes.
constexpr size_t kMaxKeyText = 16384;

// Lets unique_ptr release OpenSSL objects, so the early returns below need no cleanup of their
// own.
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using ContextPtr = std::unique_ptr<EVP_MD_CTX, ContextFree>;

// Returns null for text that does not parse and for a key of another type than Ed25519. The BIO
// reads straight from pem's memory, so it is freed before the function returns.
KeyPtr ReadKey(const std::string& pem, bool bPrivate) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (bio == nullptr)
        return nullptr;
    EVP_PKEY* key = bPrivate ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr)
                             : PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (key != nullptr && EVP_PKEY_id(key) != EVP_PKEY_ED25519) {
        EVP_PKEY_free(key);
        key = nullptr;
    }
    return KeyPtr(key);
}

bool HasBlock(const std::string& bytes, SUpdateSignatureBlock* block) {
    if (bytes.size() < sizeof(SUpdateSignatureBlock))
        return false;
    // Copied out, because the block may start at an address not aligned for its fields.
    memcpy(block, bytes.data() + bytes.size() - sizeof(*block), sizeof(*block));
    return memcmp(block->acMagic, CUpdateSignature::MAGIC, sizeof(block->acMagic)) == 0;
}

// The block's length field as stored: little-endian whatever the host.
uint32_t LittleEndian(uint32_t value) {
    // Its own inverse: on a little-endian host it changes nothing, on a big-endian one it swaps
    // the bytes, so the same function serves writing and reading.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&value);
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The whole file of a robot path, when it has at most `limit` bytes.
bool ReadRobotFile(const char* path, size_t limit, std::string* text) {
    const FILE_HANDLE hFile = FILE_Open(path, eFILE_READ);
    if (hFile == FILE_INVALID_HANDLE)
        return false;
    char acBlock[8192];
    int nGot = 0;
    // A file of exactly limit bytes gets one more read, which must return 0; a longer one ends the
    // loop once the text exceeds the limit.
    while (text->size() <= limit && (nGot = FILE_Read(hFile, acBlock, sizeof(acBlock))) > 0)
        text->append(acBlock, static_cast<size_t>(nGot));
    FILE_Close(hFile);
    // A last count other than 0 means that the loop stopped before the end of the file, so a
    // partial text is not reported as whole.
    return nGot == 0 && text->size() <= limit;
}

}  // namespace

constexpr const char CUpdateSignature::MAGIC[9];

std::string CUpdateSignature::Content(const std::string& bytes) {
    SUpdateSignatureBlock stBlock;
    // Goes by the marker alone; checking the signature is left to Verify.
    return HasBlock(bytes, &stBlock) ? bytes.substr(0, bytes.size() - sizeof(stBlock)) : bytes;
}

CUpdateSignature::EResult CUpdateSignature::Verify(const std::string& bytes,
                                                   const std::string& publicKeyPem) {
    SUpdateSignatureBlock stBlock;
    // Comes before the key is read, so a file without a block gives eUNSIGNED even when no key is
    // set.
    if (!HasBlock(bytes, &stBlock))
        return eUNSIGNED;
    const KeyPtr key = ReadKey(publicKeyPem, false);
    if (key == nullptr)
        return eNO_KEY;
    if (LittleEndian(stBlock.nLength) != kSignatureLength)
        return eBAD_SIGNATURE;
    const ContextPtr context(EVP_MD_CTX_new());
    const size_t nSigned = bytes.size() - sizeof(stBlock);
    // Ed25519 hashes internally, so the digest argument is null and the data goes through in a
    // single call.
    const bool bValid = context != nullptr &&
                        EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
                        EVP_DigestVerify(context.get(), stBlock.acSignature, kSignatureLength,
                                         reinterpret_cast<const unsigned char*>(bytes.data()), nSigned) == 1;
    return bValid ? eSIGNED : eBAD_SIGNATURE;
}

CUpdateSignature::EResult CUpdateSignature::VerifyWithSetting(const std::string& bytes) {
    return Verify(bytes, ReadKeySetting());
}

std::string CUpdateSignature::Sign(const std::string& bytes, const std::string& privateKeyPem) {
    const KeyPtr key = ReadKey(privateKeyPem, true);
    const ContextPtr context(EVP_MD_CTX_new());
    SUpdateSignatureBlock stBlock;
    memset(&stBlock, 0, sizeof(stBlock));
    memcpy(stBlock.acMagic, MAGIC, sizeof(stBlock.acMagic));
    stBlock.nLength = LittleEndian(kSignatureLength);
    // Holds the buffer's capacity on entry and the number of bytes written afterwards.
    size_t nLength = sizeof(stBlock.acSignature);
    if (key == nullptr || context == nullptr ||
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), stBlock.acSignature, &nLength,
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 1 ||
        nLength != kSignatureLength)
        return std::string();
    return bytes + std::string(reinterpret_cast<const char*>(&stBlock), sizeof(stBlock));
}

const char* CUpdateSignature::Reason(EResult result) {
    switch (result) {
        case eSIGNED:
            return "signed with the update key";
        case eUNSIGNED:
            return "the file carries no signature";
        case eBAD_SIGNATURE:
            return "the signature does not match the file or the update key";
        case eNO_KEY:
            return "no update key is set (/usr/rcfg/update.pub)";
        case eUNREADABLE:
            return "the file cannot be read whole";
    }
    return "unknown";
}

std::string CUpdateSignature::ReadKeySetting() {
    std::string text;
    // Text that cannot be read whole counts as no key, which Verify reports as eNO_KEY for a file
    // with a block.
    return ReadRobotFile(KEY_SETTING, kMaxKeyText, &text) ? text : std::string();
}

CUpdateSignature::EResult CUpdateSignature::VerifyFile(const char* robotPath, size_t maxBytes) {
    std::string bytes;
    // The limit applies to the whole file, signature block included.
    if (!ReadRobotFile(robotPath, maxBytes, &bytes))
        return eUNREADABLE;
    return VerifyWithSetting(bytes);
}

}  // namespace OSAC
