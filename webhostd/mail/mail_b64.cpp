/*
 * Converts bytes to base64 text and back, gathering 24 bits at a time: three bytes on one side,
 * four characters on the other. Both directions check the capacity before they write.
 */
#include <cstring>

#include "mail/mail_client.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Value(char c) {
    // strchr also finds the terminator, which would pass '\0' off as value 64.
    const char* at = c != '\0' ? strchr(kAlphabet, c) : nullptr;
    return at != nullptr ? static_cast<int>(at - kAlphabet) : -1;
}

}  // namespace

int mail_b64_encode(const unsigned char* data, int length, char* output, int capacity) {
    if ((length + 2) / 3 * 4 + 1 > capacity)
        return 0;
    char* out = output;
    for (int i = 0; i < length; i += 3) {
        const int rest = length - i;
        const unsigned group =
            data[i] << 16 | (rest > 1 ? data[i + 1] << 8 : 0) | (rest > 2 ? data[i + 2] : 0);
        *out++ = kAlphabet[group >> 18 & 63];
        *out++ = kAlphabet[group >> 12 & 63];
        *out++ = rest > 1 ? kAlphabet[group >> 6 & 63] : '=';
        *out++ = rest > 2 ? kAlphabet[group & 63] : '=';
    }
    *out = '\0';
    return 1;
}

int mail_b64_decode(const char* text, unsigned char* output, int capacity) {
    int count = 0;
    unsigned group = 0;
    int filled = 0;
    int padding = 0;
    for (const char* pc = text; *pc != '\0'; ++pc) {
        const int value = Value(*pc);
        // An '=' is padding only from the third place of a group; earlier it is skipped like a
        // foreign character. Once padding has begun, only a further '=' counts, and it adds six
        // zero bits.
        if (*pc == '=' && filled >= 2)
            ++padding;
        else if (value < 0 || padding > 0)
            continue;
        group = group << 6 | (value < 0 ? 0 : value);
        if (++filled < 4)
            continue;
        // "Zg==" has two paddings and gives one byte, "Zm8=" has one and gives two.
        const int bytes = 3 - padding;
        if (count + bytes > capacity)
            return -1;
        for (int k = 0; k < bytes; ++k)
            output[count++] = static_cast<unsigned char>(group >> (16 - 8 * k));
        if (padding > 0)
            break;
        group = 0;
        filled = 0;
    }
    return count;
}
