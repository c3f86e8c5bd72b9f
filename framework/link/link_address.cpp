/*
 * Splits connector address text at its slashes and colons into a role, IPv4 addresses and a port,
 * or a device path and a line rate. Each parser fills a local result and copies it to the caller
 * only once the whole text has passed, so a refused text leaves the caller's struct as it was. A
 * separate function turns an IPv4 address back into text.
 */
#include "link/link_address.h"

#include <arpa/inet.h>
#include <cstring>
#include <string>

namespace {

// Only the exact role "server" listens.
bool IsServerRole(const char* text, const char* firstSlash) {
    static const char s_acServer[] = "server";
    // The terminator is left out of the length. Comparing lengths first turns "servers" away,
    // although its first six bytes match.
    const size_t length = sizeof(s_acServer) - 1;
    return static_cast<size_t>(firstSlash - text) == length && memcmp(text, s_acServer, length) == 0;
}

bool ParseIpv4(const std::string& text, struct in_addr* address) {
    return !text.empty() && inet_pton(AF_INET, text.c_str(), address) == 1;
}

// The decimal number that begins at `text`, read up to its first non-digit; -1 without digits.
long LeadingNumber(const char* text) {
    if (*text < '0' || *text > '9')
        return -1;
    long value = 0;
    // Digits stop counting once the value exceeds 0xFFFFFF, so it reaches at most 167772159 and
    // cannot overflow a 32-bit long.
    for (; *text >= '0' && *text <= '9' && value <= 0xFFFFFF; ++text)
        value = value * 10 + (*text - '0');
    return value;
}

}  // namespace

int LINK_ParseNetAddress(const char* text, LinkNetAddress_t* address) {
    if (text == nullptr || address == nullptr)
        return -1;
    const char* pcFirstSlash = strchr(text, '/');
    const char* pcLastSlash = strrchr(text, '/');
    const char* pcColon = strrchr(text, ':');
    if (pcFirstSlash == nullptr || pcColon == nullptr || pcColon < pcLastSlash)
        return -1;
    LinkNetAddress_t result;
    memset(&result, 0, sizeof(result));
    result.m_nServer = IsServerRole(text, pcFirstSlash) ? 1 : 0;
    const long nPort = LeadingNumber(pcColon + 1);
    // Checked before the narrowing to 16 bits, where 70000 would turn into port 4464.
    if (nPort < 1 || nPort > 65535)
        return -1;
    result.m_sServer.sin_family = AF_INET;
    result.m_sServer.sin_port = htons(static_cast<uint16_t>(nPort));
    if (!ParseIpv4(std::string(pcLastSlash + 1, pcColon), &result.m_sServer.sin_addr))
        return -1;
    if (pcLastSlash != pcFirstSlash) {
        if (!ParseIpv4(std::string(pcFirstSlash + 1, pcLastSlash), &result.m_sClient))
            return -1;
        result.m_nHasClient = 1;
    }
    *address = result;
    return 0;
}

int LINK_ParseSerialAddress(const char* text, LinkSerialAddress_t* address) {
    if (text == nullptr || address == nullptr)
        return -1;
    const char* pcSlash = strchr(text, '/');
    const char* pcColon = strrchr(text, ':');
    if (pcSlash == nullptr || pcColon == nullptr)
        return -1;
    // The device path begins two characters after the role's "/" (one separator character).
    const char* pcDevice = pcSlash + 2;
    // Without a rate, as in "client/:/dev/ttyS1", the last colon is the separator itself and lies
    // before the device, so the text is refused.
    if (pcSlash[1] == '\0' || pcDevice >= pcColon)
        return -1;
    const size_t length = static_cast<size_t>(pcColon - pcDevice);
    if (length >= sizeof(address->m_acDevice))
        return -1;
    LinkSerialAddress_t result;
    memset(&result, 0, sizeof(result));
    result.m_nServer = IsServerRole(text, pcSlash) ? 1 : 0;
    memcpy(result.m_acDevice, pcDevice, length);
    const long nRate = LeadingNumber(pcColon + 1);
    // A missing rate becomes 0, whereas a missing port is refused.
    result.m_nRate = nRate < 0 ? 0 : static_cast<int>(nRate);
    const char* pcShort = strrchr(result.m_acDevice, '/');
    // The short name is a tail of the device path and both arrays have the same size, so it fits.
    strcpy(result.m_acShortName, pcShort != nullptr ? pcShort : result.m_acDevice);
    *address = result;
    return 0;
}

const char* LINK_AddressText(const struct in_addr& address, char* text, int size) {
    if (inet_ntop(AF_INET, &address, text, static_cast<socklen_t>(size)) == nullptr && size > 0)
        text[0] = '\0';
    return text;
}
