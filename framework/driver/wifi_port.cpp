/*
 * Carries out the interface ioctls for the Wi-Fi query, in one of two builds. The target build
 * hands them to the kernel. The other build sorts each request by number into AnswerWireless or
 * AnswerNetwork, which look up one key in the interface's text file through FindAnswer and write
 * the value into the request record where the kernel would. The file is opened again for every
 * request, so an edit shows at the next call.
 */
#include "driver/wifi_port.h"

#include <sys/ioctl.h>

#if CLEANER_TARGET_BUILD

// Any non-negative ioctl result becomes 0, so callers can test for success with == 0.
int WIFI_PortIoctl(int socket, unsigned long request, void* argument) {
    return ioctl(socket, request, argument) < 0 ? -1 : 0;
}

#else

#include <arpa/inet.h>
#include <net/if.h>
#include <net/if_arp.h>
// After <net/if.h>: the kernel's wireless header must not define the interface records first.
#include <linux/wireless.h>
#include <netinet/in.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "osal/host.h"

namespace {

// The value of `key` in the interface's answer file; false when the file or the key is missing.
bool FindAnswer(const char* interface, const char* key, std::string* value) {
    const std::string robotPath = std::string("/proc/net/if_answers/") + interface;
    char acPath[PATH_MAX];
    if (HOST_ResolvePath(robotPath.c_str(), acPath, sizeof(acPath)) == nullptr)
        return false;
    FILE* pFile = fopen(acPath, "r");
    if (pFile == nullptr)
        return false;
    char acLine[512];
    bool bFound = false;
    const size_t keyLength = strlen(key);
    // The first line with the key wins; later duplicates are not reached.
    while (!bFound && fgets(acLine, sizeof(acLine), pFile) != nullptr) {
        // The key must start the line and be followed by a blank: "addr" matches neither "dstaddr"
        // nor a longer key that begins with it. The character after the key is read only once the
        // key has matched, so the index stays inside the line.
        if (strncmp(acLine, key, keyLength) != 0 || (acLine[keyLength] != ' ' && acLine[keyLength] != '\t'))
            continue;
        // Only one separator is dropped and only the line ending is trimmed, so blanks inside or
        // at the end of an ESSID survive.
        std::string text = acLine + keyLength + 1;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        *value = text;
        bFound = true;
    }
    fclose(pFile);
    return bFound;
}

// The output is written only after the text has parsed as an IPv4 address, so a failure leaves the
// request as it was.
bool AnswerAddress(const char* interface, const char* key, struct sockaddr* out) {
    std::string value;
    struct sockaddr_in address;
    memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    if (!FindAnswer(interface, key, &value) || inet_pton(AF_INET, value.c_str(), &address.sin_addr) != 1)
        return false;
    memcpy(out, &address, sizeof(address));
    return true;
}

int AnswerNetwork(unsigned long request, struct ifreq* request_) {
    // The name lies outside the answer union, so writing an answer does not disturb it.
    const char* pcName = request_->ifr_name;
    std::string value;
    switch (request) {
        case SIOCGIFFLAGS:
            if (!FindAnswer(pcName, "flags", &value))
                return -1;
            // Base 0 accepts hexadecimal as well as decimal: "0x1043" gives 4163.
            request_->ifr_flags = static_cast<short>(strtol(value.c_str(), nullptr, 0));
            return 0;
        case SIOCGIFHWADDR: {
            unsigned int an[6];
            // All six bytes must parse; a shorter address fails the request instead of leaving
            // part of an[] unset.
            if (!FindAnswer(pcName, "hwaddr", &value) || sscanf(value.c_str(), "%x:%x:%x:%x:%x:%x", &an[0],
                                                                &an[1], &an[2], &an[3], &an[4], &an[5]) != 6)
                return -1;
            memset(&request_->ifr_hwaddr, 0, sizeof(request_->ifr_hwaddr));
            request_->ifr_hwaddr.sa_family = ARPHRD_ETHER;
            for (int i = 0; i < 6; ++i)
                request_->ifr_hwaddr.sa_data[i] = static_cast<char>(an[i]);
            return 0;
        }
        case SIOCGIFMETRIC:
            if (!FindAnswer(pcName, "metric", &value))
                return -1;
            // Text that is not a number reads as 0 and still counts as an answer.
            request_->ifr_metric = atoi(value.c_str());
            return 0;
        case SIOCGIFMTU:
            if (!FindAnswer(pcName, "mtu", &value))
                return -1;
            request_->ifr_mtu = atoi(value.c_str());
            return 0;
        case SIOCGIFADDR:
            return AnswerAddress(pcName, "addr", &request_->ifr_addr) ? 0 : -1;
        case SIOCGIFDSTADDR:
            return AnswerAddress(pcName, "dstaddr", &request_->ifr_dstaddr) ? 0 : -1;
        case SIOCGIFBRDADDR:
            return AnswerAddress(pcName, "broadaddr", &request_->ifr_broadaddr) ? 0 : -1;
        case SIOCGIFNETMASK:
            return AnswerAddress(pcName, "netmask", &request_->ifr_netmask) ? 0 : -1;
        default:
            return -1;
    }
}

// Copies a text answer into the caller's point buffer as the kernel does.
int AnswerPoint(const std::string& value, struct iw_point* point, int flags) {
    // The length comes in as the buffer's capacity and goes out as the size of the answer. Longer
    // text fails instead of being cut: ReadWireless offers 32 bytes for the ESSID, so a name of 33
    // leaves it absent.
    if (point->pointer == nullptr || value.size() > point->length)
        return -1;
    // No NUL is added; the caller has to end the text itself, as ReadWireless does for the ESSID.
    memcpy(point->pointer, value.data(), value.size());
    point->length = static_cast<uint16_t>(value.size());
    point->flags = static_cast<uint16_t>(flags);
    return 0;
}

int AnswerWireless(unsigned long request, struct iwreq* request_) {
    const char* pcName = request_->ifr_name;
    std::string value;
    switch (request) {
        case SIOCGIWNAME:
            if (!FindAnswer(pcName, "wname", &value))
                return -1;
            memset(request_->u.name, 0, sizeof(request_->u.name));
            // The field has 16 bytes, so 15 characters are kept; the clearing above supplies the
            // NUL. "IEEE 802.11bgn" has 14 and fits.
            strncpy(request_->u.name, value.c_str(), sizeof(request_->u.name) - 1);
            return 0;
        case SIOCGIWNWID:
            if (!FindAnswer(pcName, "nwid", &value))
                return -1;
            memset(&request_->u.nwid, 0, sizeof(request_->u.nwid));
            request_->u.nwid.value = atoi(value.c_str());
            request_->u.nwid.fixed = 1;
            return 0;
        case SIOCGIWFREQ: {
            int mantissa = 0;
            int exponent = 0;
            // Both numbers are required: "2412 6" is accepted, a single "2412" fails.
            if (!FindAnswer(pcName, "freq", &value) ||
                sscanf(value.c_str(), "%d %d", &mantissa, &exponent) != 2)
                return -1;
            request_->u.freq.m = mantissa;
            request_->u.freq.e = static_cast<int16_t>(exponent);
            request_->u.freq.flags = IW_FREQ_FIXED;
            return 0;
        }
        case SIOCGIWENCODE:
            return FindAnswer(pcName, "key", &value) ? AnswerPoint(value, &request_->u.encoding, 0) : -1;
        case SIOCGIWESSID:
            // The flag 1 reports the ESSID as switched on and ends up in nEssidOn.
            return FindAnswer(pcName, "essid", &value) ? AnswerPoint(value, &request_->u.essid, 1) : -1;
        case SIOCGIWMODE:
            if (!FindAnswer(pcName, "mode", &value))
                return -1;
            request_->u.mode = static_cast<uint32_t>(strtoul(value.c_str(), nullptr, 0));
            return 0;
        default:
            return -1;
    }
}

}  // namespace

// The socket is ignored here, so the answers depend only on the request and the name inside it.
int WIFI_PortIoctl(int, unsigned long request, void* argument) {
    if (argument == nullptr)
        return -1;
    // The request number decides which record the argument is taken for: iwreq inside the wireless
    // range, ifreq otherwise. A caller must pass the matching type.
    if (request >= SIOCIWFIRST && request <= SIOCIWLAST)
        return AnswerWireless(request, static_cast<struct iwreq*>(argument));
    return AnswerNetwork(request, static_cast<struct ifreq*>(argument));
}

#endif
