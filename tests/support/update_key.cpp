/*
 * Makes a fresh Ed25519 key pair as PEM text for each CUpdateKey, installs the public half under a
 * robot root and signs bytes with the private half. A test installs the key first, so that the
 * code it runs can check what Sign produced. Md5SumLine stands apart: it has the real md5sum
 * compute a digest and builds the companion line from it.
 */
#include "support/update_key.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "library/update_signature.h"

namespace test_support {

namespace {

std::string TakeText(BIO* bio) {
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // The data still belongs to the BIO, so it is copied before the BIO is freed.
    std::string text(data, static_cast<size_t>(length));
    BIO_free(bio);
    return text;
}

}  // namespace

CUpdateKey::CUpdateKey() {
    EVP_PKEY* key = nullptr;
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    // If a step fails, both PEM strings stay empty; the two frees below accept null.
    if (context != nullptr && EVP_PKEY_keygen_init(context) == 1 && EVP_PKEY_keygen(context, &key) == 1) {
        BIO* privateBio = BIO_new(BIO_s_mem());
        BIO* publicBio = BIO_new(BIO_s_mem());
        // Without a cipher or passphrase the key is written unencrypted, so it can be loaded
        // without a prompt.
        PEM_write_bio_PrivateKey(privateBio, key, nullptr, nullptr, 0, nullptr, nullptr);
        PEM_write_bio_PUBKEY(publicBio, key);
        m_strPrivate = TakeText(privateBio);
        m_strPublic = TakeText(publicBio);
    }
    EVP_PKEY_free(key);
    EVP_PKEY_CTX_free(context);
}

void CUpdateKey::InstallUnder(const std::string& root) const {
    // Joined as text, because the path operator / would drop the root if the setting is an
    // absolute path.
    const std::filesystem::path setting = root + OSAC::CUpdateSignature::KEY_SETTING;
    std::filesystem::create_directories(setting.parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete on return;
    // an earlier key is replaced.
    std::ofstream(setting, std::ios::binary | std::ios::trunc) << m_strPublic;
}

std::string CUpdateKey::Sign(const std::string& bytes) const {
    return OSAC::CUpdateSignature::Sign(bytes, m_strPrivate);
}

std::string Md5SumLine(const std::string& data, const std::string& name, const std::string& scratchPath) {
    std::ofstream(scratchPath, std::ios::binary | std::ios::trunc) << data;
    FILE* pSum = popen(("md5sum '" + scratchPath + "'").c_str(), "r");
    // 32 hex digits and a closing zero, which the initialiser supplies since fread adds none.
    char acDigest[33] = {0};
    const bool bRead = pSum != nullptr && fread(acDigest, 1, 32, pSum) == 32;
    if (pSum != nullptr)
        pclose(pSum);
    std::filesystem::remove(scratchPath);
    // Only the digest is taken from md5sum, as its own output names the scratch file instead of
    // `name`.
    return bRead ? std::string(acDigest) + "  " + name + "\n" : std::string();
}

}  // namespace test_support
