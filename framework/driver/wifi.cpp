/*
 * Takes a snapshot of one wireless interface and serves it item by item. WIFI_Open finds the
 * interface in the kernel's list, opens a socket for the ioctls and lets ReadNetwork and then
 * ReadWireless fill a zeroed WIFI_T. That order matters, because ReadWireless replaces the
 * interface name both of them need. WIFI_Control issues no ioctl: it copies fields out of the
 * record, using the bHas flags to tell a missing item from a zero one. The caller owns the handle
 * until WIFI_Close, which releases the socket and the record.
 */
#include "driver/wifi.h"

#include <net/if.h>
#include <net/if_arp.h>
// After <net/if.h>: the kernel's wireless header must not define the interface records first.
#include <linux/wireless.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "driver/wifi_port.h"
#include "osal/debug.h"
#include "osal/host.h"
#include "osal/memory.h"

namespace {

// Read, Write and Wait return this whatever their arguments, a null handle included.
constexpr int kNotSupported = -99;
constexpr int kLineSize = 1024;
// Modes 0 to 6 are stored as they come; a larger one, such as 8, is stored as WIFI_MODE_UNKNOWN.
constexpr int kHighestMode = 6;
constexpr int kEthernet = 1;

// The interface named in "/proc/net/wireless" (after its two header lines): with a requested
// name the line of that name, without one the first line whose name fits. When the requested
// name is missing, the last line's interface is taken if its name is shorter (the list reader's
// old behaviour, kept so that a robot with one differently named interface still opens it).
bool FindDeviceName(const char* requested, char* out) {
    char acPath[PATH_MAX];
    if (HOST_ResolvePath("/proc/net/wireless", acPath, sizeof(acPath)) == nullptr)
        return false;
    FILE* pFile = fopen(acPath, "r");
    if (pFile == nullptr)
        return false;
    char acLine[kLineSize];
    bool bFound = false;
    // Holds the latest name that fitted, for the fallback after the loop; still empty if no line
    // gave one.
    char acLast[WIFI_NAME_SIZE] = "";
    for (int nLine = 0; !bFound && fgets(acLine, sizeof(acLine), pFile) != nullptr; ++nLine) {
        if (nLine < 2)
            continue;
        const char* pcStart = acLine + strspn(acLine, " \t");
        // The name ends at the last colon of the line, so an interface name that itself contains a
        // colon stays whole.
        const char* pcColon = strrchr(pcStart, ':');
        if (pcColon == nullptr)
            continue;
        const size_t length = static_cast<size_t>(pcColon - pcStart);
        // 16 characters is the longest name that leaves room for the NUL in the 17-byte buffers.
        if (length >= WIFI_NAME_SIZE)
            continue;
        memcpy(acLast, pcStart, length);
        acLast[length] = '\0';
        // Lengths are compared first, so "wlan" does not match "wlan0" and memcmp stays inside
        // both strings.
        if (requested == nullptr ||
            (strlen(requested) == length && memcmp(requested, pcStart, length) == 0)) {
            strcpy(out, acLast);
            bFound = true;
        }
    }
    fclose(pFile);
    // With only "wlan0" listed, a request for "wlan01" falls back to it (5 < 6), while "wlan1"
    // fails because the lengths are equal.
    if (!bFound && requested != nullptr && acLast[0] != '\0' && strlen(acLast) < strlen(requested)) {
        strcpy(out, acLast);
        bFound = true;
    }
    return bFound;
}

// Interface names of 16 characters do not fit a request's name field with its NUL: cut.
void SetRequestName(char* field, const char* name) {
    // IFNAMSIZ is 16 on Linux, so at most 15 characters are kept and the NUL lands at index 15 at
    // the latest.
    const size_t length = strnlen(name, IFNAMSIZ - 1);
    memcpy(field, name, length);
    field[length] = '\0';
}

// Copying the bytes avoids reading a generic sockaddr through a pointer of another type; both
// structures are 16 bytes on Linux.
void CopyAddress(const struct sockaddr& from, struct sockaddr_in* to) {
    memcpy(to, &from, sizeof(*to));
}

// -5 when the flags cannot be read; every other missing item is left absent.
int ReadNetwork(WIFI_T* wifi) {
    // One request serves all the queries: the answers share a union, but the name lies outside it
    // and stays valid from call to call.
    struct ifreq stRequest;
    memset(&stRequest, 0, sizeof(stRequest));
    SetRequestName(stRequest.ifr_name, wifi->acName);
    if (WIFI_PortIoctl(wifi->nSocket, SIOCGIFFLAGS, &stRequest) < 0)
        return -5;
    wifi->nFlags = static_cast<uint16_t>(stRequest.ifr_flags);
    if (WIFI_PortIoctl(wifi->nSocket, SIOCGIFHWADDR, &stRequest) == 0) {
        // sa_data has 14 bytes on Linux, so the rest of the 32-byte field stays zero from
        // WIFI_Open.
        memcpy(wifi->anHardwareAddress, stRequest.ifr_hwaddr.sa_data, sizeof(stRequest.ifr_hwaddr.sa_data));
        wifi->nHardwareType = stRequest.ifr_hwaddr.sa_family;
    } else {
        memset(wifi->anHardwareAddress, 0, sizeof(wifi->anHardwareAddress));
    }
    wifi->nMetric = WIFI_PortIoctl(wifi->nSocket, SIOCGIFMETRIC, &stRequest) == 0 ? stRequest.ifr_metric : 0;
    wifi->nMtu = WIFI_PortIoctl(wifi->nSocket, SIOCGIFMTU, &stRequest) == 0 ? stRequest.ifr_mtu : 0;
    // The MTU and metric answers overwrote the union that also holds ifr_addr, so the family has
    // to be set just before the address query.
    stRequest.ifr_addr.sa_family = AF_INET;
    // An interface without an IPv4 address is a normal case: the open goes on, and the three
    // related addresses are not asked for.
    if (WIFI_PortIoctl(wifi->nSocket, SIOCGIFADDR, &stRequest) < 0)
        return 0;
    // This one flag covers all four addresses; a destination, broadcast or netmask whose query
    // fails stays zeroed.
    wifi->bHasAddress = 1;
    CopyAddress(stRequest.ifr_addr, &wifi->stAddress);
    if (WIFI_PortIoctl(wifi->nSocket, SIOCGIFDSTADDR, &stRequest) == 0)
        CopyAddress(stRequest.ifr_dstaddr, &wifi->stDestination);
    if (WIFI_PortIoctl(wifi->nSocket, SIOCGIFBRDADDR, &stRequest) == 0)
        CopyAddress(stRequest.ifr_broadaddr, &wifi->stBroadcast);
    if (WIFI_PortIoctl(wifi->nSocket, SIOCGIFNETMASK, &stRequest) == 0)
        CopyAddress(stRequest.ifr_netmask, &wifi->stNetmask);
    return 0;
}

// Serves the requests whose answer fits inside iwreq. The record is cleared and named anew each
// time, since the answers share a union and the previous one would otherwise be passed in.
bool WirelessIoctl(WIFI_T* wifi, const char* name, unsigned long request, struct iwreq* out) {
    memset(out, 0, sizeof(*out));
    SetRequestName(out->ifr_name, name);
    return WIFI_PortIoctl(wifi->nSocket, request, out) == 0;
}

// -6 without wireless extensions; every other missing item is left absent.
int ReadWireless(WIFI_T* wifi) {
    // Every request below must still name the interface, but wifi->acName is about to be
    // overwritten, so the requests use this copy.
    char acName[WIFI_NAME_SIZE];
    strcpy(acName, wifi->acName);
    struct iwreq stRequest;
    if (!WirelessIoctl(wifi, acName, SIOCGIWNAME, &stRequest))
        return -6;
    // From here acName holds the wireless protocol name, for example "IEEE 802.11bgn" instead of
    // "wlan0", and eWIFI_GET_DEVICE_NAME returns that. The answer field has 16 bytes and may lack
    // a NUL, hence the bounded length.
    const size_t nameLength = strnlen(stRequest.u.name, WIFI_NAME_SIZE - 1);
    memcpy(wifi->acName, stRequest.u.name, nameLength);
    wifi->acName[nameLength] = '\0';
    if (WirelessIoctl(wifi, acName, SIOCGIWNWID, &stRequest)) {
        wifi->bHasNetworkId = 1;
        wifi->stNetworkId.nValue = stRequest.u.nwid.value;
        wifi->stNetworkId.nFixed = stRequest.u.nwid.fixed;
        wifi->stNetworkId.nDisabled = stRequest.u.nwid.disabled;
        wifi->stNetworkId.nFlags = stRequest.u.nwid.flags;
    }
    if (WirelessIoctl(wifi, acName, SIOCGIWFREQ, &stRequest)) {
        wifi->bHasFrequency = 1;
        // The kernel gives a mantissa and a decimal exponent: 2412 and 6 become 2.412e9 Hz.
        wifi->dFrequency = static_cast<double>(stRequest.u.freq.m) * pow(10.0, stRequest.u.freq.e);
        wifi->nFrequencyFlags = stRequest.u.freq.flags;
    }
    memset(&stRequest, 0, sizeof(stRequest));
    SetRequestName(stRequest.ifr_name, acName);
    // Key and ESSID do not fit in the request, so it carries a buffer and its capacity. These are
    // set after the clearing, which is why WirelessIoctl cannot be used here.
    stRequest.u.encoding.pointer = wifi->anKey;
    stRequest.u.encoding.length = WIFI_KEY_SIZE;
    if (WIFI_PortIoctl(wifi->nSocket, SIOCGIWENCODE, &stRequest) == 0) {
        wifi->bHasKey = 1;
        // The capacity passed in has been replaced by the real key length.
        wifi->nKeySize = stRequest.u.encoding.length;
        wifi->nKeyFlags = stRequest.u.encoding.flags;
    }
    memset(&stRequest, 0, sizeof(stRequest));
    SetRequestName(stRequest.ifr_name, acName);
    stRequest.u.essid.pointer = wifi->acEssid;
    // One byte is held back for the NUL written below, which leaves 32 characters, the longest
    // ESSID.
    stRequest.u.essid.length = WIFI_ESSID_SIZE - 1;
    if (WIFI_PortIoctl(wifi->nSocket, SIOCGIWESSID, &stRequest) == 0) {
        wifi->bHasEssid = 1;
        wifi->nEssidOn = stRequest.u.essid.flags;
    }
    wifi->acEssid[WIFI_ESSID_SIZE - 1] = '\0';
    if (WirelessIoctl(wifi, acName, SIOCGIWMODE, &stRequest)) {
        wifi->bHasMode = 1;
        wifi->nMode =
            stRequest.u.mode > kHighestMode ? WIFI_MODE_UNKNOWN : static_cast<int32_t>(stRequest.u.mode);
    }
    return 0;
}

// Copies as many bytes as the item's own type has, so the argument must point to the type that
// belongs to the code. An absent item leaves it untouched.
template <typename T>
int CopyItem(int present, const T& item, void* argument) {
    if (!present)
        return -2;
    memcpy(argument, &item, sizeof(item));
    return 0;
}

// The result does not show whether an address was copied; a caller that needs to know must preset
// the argument and compare.
int CopyAddressItem(const WIFI_T* wifi, const struct sockaddr_in& address, void* argument) {
    if (wifi->bHasAddress)
        memcpy(argument, &address, sizeof(address));
    return 0;
}

}  // namespace

int WIFI_Open(WIFI_T** handle, const char* name) {
    if (handle == nullptr) {
        DEBG_AssertFailed("poDevice", "WIFI_Open", __LINE__);
        return -1;
    }
    if (name != nullptr && strlen(name) >= WIFI_NAME_SIZE)
        return 0;
    char acName[WIFI_NAME_SIZE];
    if (!FindDeviceName(name, acName))
        return -2;
    // The socket carries no traffic; it only gives the interface ioctls a descriptor to work on.
    const int nSocket = socket(AF_INET, SOCK_DGRAM, 0);
    if (nSocket < 0)
        return -3;
    WIFI_T* pstNew = static_cast<WIFI_T*>(MMRY_Alloc(sizeof(WIFI_T)));
    if (pstNew == nullptr) {
        DEBG_AssertFailed("poNew", "WIFI_Open", __LINE__);
        close(nSocket);
        return -4;
    }
    // Zeroing marks every item as absent, so the read steps need to set only what they obtain.
    memset(pstNew, 0, sizeof(*pstNew));
    pstNew->nSocket = nSocket;
    strcpy(pstNew->acName, acName);
    int nResult = ReadNetwork(pstNew);
    if (nResult == 0)
        nResult = ReadWireless(pstNew);
    // The caller's pointer is assigned only after both reads succeed; on failure the socket and
    // record are released here and the pointer keeps its old value.
    if (nResult != 0) {
        close(nSocket);
        MMRY_Free(pstNew);
        return nResult;
    }
    *handle = pstNew;
    return 0;
}

int WIFI_Close(WIFI_T* handle) {
    if (handle == nullptr)
        return -1;
    // The record is freed even if the close fails, so the handle is dead after either result.
    const int nResult = close(handle->nSocket);
    MMRY_Free(handle);
    return nResult == 0 ? 0 : -1;
}

int WIFI_Control(WIFI_T* handle, unsigned int code, void* argument) {
    if (handle == nullptr) {
        DEBG_AssertFailed("poDev", "WIFI_Control", __LINE__);
        return -1;
    }
    if (handle->nSocket < 0)
        return -1;
    // Tested before the code, so an unknown code with a null argument gives -3, not -2.
    if (argument == nullptr)
        return -3;
    switch (code) {
        case eWIFI_GET_MACADDR:
            // Six bytes are copied for Ethernet hardware only; for another type, or when the
            // address query failed and the type stayed 0, the result is 0 and the argument is
            // unchanged.
            if (handle->nHardwareType == kEthernet || handle->nHardwareType == ARPHRD_ETHER)
                memcpy(argument, handle->anHardwareAddress, 6);
            return 0;
        case eWIFI_GET_IP4_SRCADDR:
            return CopyAddressItem(handle, handle->stAddress, argument);
        case eWIFI_GET_IP4_DSTADDR:
            return CopyAddressItem(handle, handle->stDestination, argument);
        case eWIFI_GET_IP4_BCASTADDR:
            return CopyAddressItem(handle, handle->stBroadcast, argument);
        case eWIFI_GET_IP4_NETMASK:
            return CopyAddressItem(handle, handle->stNetmask, argument);
        case eWIFI_GET_DEVICE_NAME:
            if (handle->acName[0] == '\0')
                return -2;
            // Copies the string and its NUL, so a buffer of WIFI_NAME_SIZE bytes is enough.
            memcpy(argument, handle->acName, strlen(handle->acName) + 1);
            return 0;
        case eWIFI_GET_NETWORK_ID:
            return CopyItem(handle->bHasNetworkId, handle->stNetworkId, argument);
        case eWIFI_GET_FREQUENCY: {
            // The value narrows from double to float, whose steps near 2.4 GHz are 256 Hz.
            __WIFI_GET_FREQUECNY stFrequency = {static_cast<float>(handle->dFrequency),
                                                handle->nFrequencyFlags};
            return CopyItem(handle->bHasFrequency, stFrequency, argument);
        }
        case eWIFI_GET_ENCRYPTION_KEY: {
            __WIFI_GET_ENCRYPTIONKEY stKey;
            memcpy(stKey.anKey, handle->anKey, sizeof(stKey.anKey));
            // Tells how many of the 64 key bytes are in use; the whole array is copied regardless.
            stKey.nSize = handle->nKeySize;
            stKey.nFlags = handle->nKeyFlags;
            return CopyItem(handle->bHasKey, stKey, argument);
        }
        case eWIFI_GET_ESSID: {
            __WIFI_GET_ESSID stEssid;
            stEssid.nOn = handle->nEssidOn;
            memcpy(stEssid.acEssid, handle->acEssid, sizeof(stEssid.acEssid));
            return CopyItem(handle->bHasEssid, stEssid, argument);
        }
        case eWIFI_GET_MODE:
            return CopyItem(handle->bHasMode, handle->nMode, argument);
        default:
            return -2;
    }
}

int WIFI_Read(WIFI_T*, char*, int, int) {
    return kNotSupported;
}
int WIFI_Write(WIFI_T*, char*, int, int) {
    return kNotSupported;
}
int WIFI_Wait(WIFI_T*, int) {
    return kNotSupported;
}
