/*
 * Renders text, numbers and raw bytes as complete JSON values that can be placed directly after a
 * key or in an array. The functions keep no state.
 */
#include "service/sim_json.h"

#include <cmath>
#include <cstdio>

std::string SIMJSON_String(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof(escaped), "\\u%04x", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out += c;
                }
                break;
        }
    }
    return out + "\"";
}

// JSON has no NaN or infinity. 1.36 with one decimal gives 1.4.
std::string SIMJSON_Number(double value, int decimals) {
    if (!std::isfinite(value)) {
        return "null";
    }
    char text[64];
    std::snprintf(text, sizeof(text), "%.*f", decimals, value);
    return text;
}

std::string SIMJSON_Hex32(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "\"0x%08X\"", static_cast<unsigned>(value));
    return text;
}

// High digit first: the bytes 0x4F 0x0A give "4f0a". A length of 0 gives an empty quoted string.
std::string SIMJSON_HexBytes(const void* data, int length) {
    static const char kDigits[] = "0123456789abcdef";
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    std::string out = "\"";
    for (int i = 0; i < length; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0x0F];
    }
    return out + "\"";
}
