/*
 * Reads one setting from the access-point configuration, scanning the file afresh on every call,
 * and formats the Wi-Fi interface's MAC address.
 */
#include "SmartControl/state/network_identity.h"

#include <cstdio>
#include <cstring>

#include "driver/wifi_driver.h"
#include "osal/file.h"

namespace {
constexpr int kConfigSize = 4096;
}

bool NET_ReadApSetting(const char* key, std::string* value) {
    const FILE_HANDLE hFile = FILE_Open(AP_CONFIG_PATH, eFILE_READ);
    if (hFile == FILE_INVALID_HANDLE)
        return false;
    char acText[kConfigSize] = {};
    // Reads at most 4095 bytes, so the zeroed buffer stays terminated and the scan below finds its
    // end.
    const int nRead = FILE_Read(hFile, acText, kConfigSize - 1);
    FILE_Close(hFile);
    if (nRead <= 0)
        return false;
    const size_t keyLength = strlen(key);
    for (const char* pcLine = acText; *pcLine != '\0';) {
        const size_t lineLength = strcspn(pcLine, "\r\n");
        // For "wpa_passphrase=abc" the line has 18 characters and the key 14, which leaves 18 - 14
        // - 1 = 3 for the value. "key=" gives an empty value and true.
        if (lineLength > keyLength && strncmp(pcLine, key, keyLength) == 0 && pcLine[keyLength] == '=') {
            value->assign(pcLine + keyLength + 1, lineLength - keyLength - 1);
            return true;
        }
        pcLine += lineLength;
        pcLine += strspn(pcLine, "\r\n");
    }
    return false;
}

std::string NET_MacAddressText(CWIFIDriver* wifi) {
    unsigned char anMac[6] = {};
    if (wifi == nullptr || wifi->GetNetMACAddr(reinterpret_cast<char*>(anMac)) < 0)
        return "null";
    // Six pairs of digits, five colons and the terminator make 18.
    char acText[18];
    snprintf(acText, sizeof(acText), "%02x:%02x:%02x:%02x:%02x:%02x", anMac[0], anMac[1], anMac[2], anMac[3],
             anMac[4], anMac[5]);
    return acText;
}
