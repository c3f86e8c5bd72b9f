// sign_update PRIVATE_KEY.pem FILE SIGNED_FILE: writes FILE with its signature block appended, the
// form in which the robot installs a program or firmware file. Exit codes: 0 done, 1 refused
// input (unreadable file, unusable key), 2 usage.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "library/update_signature.h"

namespace {

bool ReadWhole(const char* path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: %s PRIVATE_KEY.pem FILE SIGNED_FILE\n", argv[0]);
        return 2;
    }
    std::string key;
    std::string content;
    if (!ReadWhole(argv[1], &key) || !ReadWhole(argv[2], &content)) {
        fprintf(stderr, "sign_update: cannot read %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    const std::string signedBytes = OSAC::CUpdateSignature::Sign(content, key);
    if (signedBytes.empty()) {
        fprintf(stderr, "sign_update: %s is no Ed25519 private key\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(signedBytes.data(), static_cast<std::streamsize>(signedBytes.size()));
    out.close();
    if (!out) {
        fprintf(stderr, "sign_update: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
