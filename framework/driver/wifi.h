#pragma once
// Query of a wireless network interface (WIFI_): MAC and IPv4 addresses, wireless name, network
// id, frequency, encryption key, ESSID and operating mode, read once when the query opens from
// "/proc/net/wireless" and the interface ioctls; later queries answer from that snapshot. The
// host build reads the stand-ins under the root (see wifi_port.h).
#include <netinet/in.h>
#include <cstdint>

constexpr int WIFI_NAME_SIZE = 17;
constexpr int WIFI_ESSID_SIZE = 33;
constexpr int WIFI_KEY_SIZE = 64;
// Mode of an interface that runs its own access point; 7 stands for any unknown mode.
constexpr int WIFI_MODE_MASTER = 3;
constexpr int WIFI_MODE_UNKNOWN = 7;

enum eWifiControl_t {
    eWIFI_GET_MACADDR = 0,
    eWIFI_GET_IP4_SRCADDR = 1,
    eWIFI_GET_IP4_DSTADDR = 2,
    eWIFI_GET_IP4_BCASTADDR = 3,
    eWIFI_GET_IP4_NETMASK = 4,
    eWIFI_GET_DEVICE_NAME = 5,
    eWIFI_GET_NETWORK_ID = 6,
    eWIFI_GET_FREQUENCY = 7,
    eWIFI_GET_ENCRYPTION_KEY = 8,
    eWIFI_GET_ESSID = 9,
    eWIFI_GET_MODE = 10,
};

struct __WIFI_GET_NETWORKID {
    int32_t nValue;
    uint8_t nFixed;
    uint8_t nDisabled;
    uint16_t nFlags;
};
struct __WIFI_GET_FREQUECNY {
    float fFrequency;  // Hz
    int32_t nFlags;
};
struct __WIFI_GET_ENCRYPTIONKEY {
    uint8_t anKey[WIFI_KEY_SIZE];
    int32_t nSize;
    int32_t nFlags;
};
struct __WIFI_GET_ESSID {
    int32_t nOn;
    char acEssid[WIFI_ESSID_SIZE];
};
typedef __WIFI_GET_ESSID WIFI_GET_ESSID;

struct WIFI_T {
    int32_t nSocket;
    char acName[WIFI_NAME_SIZE];
    // Wireless configuration.
    int32_t bHasNetworkId;
    __WIFI_GET_NETWORKID stNetworkId;
    int32_t bHasFrequency;
    double dFrequency;
    int32_t nFrequencyFlags;
    int32_t bHasKey;
    uint8_t anKey[WIFI_KEY_SIZE];
    int32_t nKeySize;
    int32_t nKeyFlags;
    int32_t bHasEssid;
    int32_t nEssidOn;
    char acEssid[WIFI_ESSID_SIZE];
    int32_t bHasMode;
    int32_t nMode;
    // Network configuration.
    uint16_t nHardwareType;
    uint16_t nFlags;
    int32_t nMetric;
    int32_t nMtu;
    struct sockaddr_in stAddress;
    struct sockaddr_in stDestination;
    struct sockaddr_in stBroadcast;
    struct sockaddr_in stNetmask;
    int32_t bHasAddress;
    uint8_t anHardwareAddress[32];
};

// 0; -1 null handle pointer; -2 no such wireless interface; -3 no socket; -4 no memory; -5 the
// interface flags cannot be read; -6 the interface has no wireless extensions. A null name
// opens the first wireless interface; a name longer than 16 characters opens nothing (0, the
// handle left as it was).
int WIFI_Open(WIFI_T** handle, const char* name);
// 0, or -1 when the socket close fails.
int WIFI_Close(WIFI_T* handle);
// Copies one answer (eWifiControl_t): 0; -1 null handle or no socket; -3 null argument; -2 an
// unknown code or an item that was not read. The addresses (codes 0 to 4) answer 0 and leave
// the argument unchanged when absent.
int WIFI_Control(WIFI_T* handle, unsigned int code, void* argument);
int WIFI_Read(WIFI_T* handle, char* buffer, int length, int parameter);   // -99
int WIFI_Write(WIFI_T* handle, char* buffer, int length, int parameter);  // -99
int WIFI_Wait(WIFI_T* handle, int timeout);                               // -99
