/*
 * Wraps a single WIFI_T handle as a driver object. A null m_pstTarget means closed, and the calls
 * pass it on unchecked because the WIFI_ functions handle null themselves. The typed getters go
 * through Query to WIFI_Control, except GetWifiMode, which returns its value directly. The
 * destructor closes whatever is still open.
 */
#include "driver/wifi_driver.h"

#include "osal/debug.h"

CWIFIDriver::CWIFIDriver() : m_pstTarget(nullptr) {
    if (WIFI_Open(&m_pstTarget, nullptr) != 0)
        m_pstTarget = nullptr;
}

CWIFIDriver::~CWIFIDriver() {
    Close();
}

int CWIFIDriver::Open(char const* name, int) {
    // The constructor may already hold the first interface, so choosing another by name requires
    // Close first.
    if (m_pstTarget != nullptr)
        return -1;
    return WIFI_Open(&m_pstTarget, name);
}

int CWIFIDriver::Close() {
    if (m_pstTarget == nullptr)
        return 0;
    const int nResult = WIFI_Close(m_pstTarget);
    // WIFI_Close has freed the record whatever it returned; clearing the pointer lets the
    // destructor run after an explicit Close without freeing twice.
    m_pstTarget = nullptr;
    return nResult;
}

int CWIFIDriver::Read(char* buffer, unsigned int length, int parameter) {
    return WIFI_Read(m_pstTarget, buffer, static_cast<int>(length), parameter);
}

int CWIFIDriver::Write(char* buffer, unsigned int length, int parameter) {
    return WIFI_Write(m_pstTarget, buffer, static_cast<int>(length), parameter);
}

int CWIFIDriver::Control(unsigned int code, void* argument) {
    return WIFI_Control(m_pstTarget, code, argument);
}

int CWIFIDriver::Wait(int timeout) {
    return WIFI_Wait(m_pstTarget, timeout);
}

// A null argument is reported under the getter's own name and still passed on, so if the report
// returns, the caller gets -3, or -1 when the driver is closed.
int CWIFIDriver::Query(unsigned int code, void* out, const char* argumentName, const char* method) {
    if (out == nullptr)
        DEBG_AssertFailed(argumentName, method, __LINE__);
    return WIFI_Control(m_pstTarget, code, out);
}

int CWIFIDriver::GetNetMACAddr(char* out) {
    return Query(eWIFI_GET_MACADDR, out, "pszInput", __func__);
}
int CWIFIDriver::GetNetIP4SrcAddr(struct sockaddr* out) {
    return Query(eWIFI_GET_IP4_SRCADDR, out, "paddrInput", __func__);
}
int CWIFIDriver::GetNetIP4DstAddr(struct sockaddr* out) {
    return Query(eWIFI_GET_IP4_DSTADDR, out, "paddrInput", __func__);
}
int CWIFIDriver::GetNetIP4BCastAddr(struct sockaddr* out) {
    return Query(eWIFI_GET_IP4_BCASTADDR, out, "paddrInput", __func__);
}
int CWIFIDriver::GetNetIP4NetMask(struct sockaddr* out) {
    return Query(eWIFI_GET_IP4_NETMASK, out, "paddrInput", __func__);
}
int CWIFIDriver::GetWifiDeviceName(char* out) {
    return Query(eWIFI_GET_DEVICE_NAME, out, "pszInput", __func__);
}
int CWIFIDriver::GetWifiNetworkID(__WIFI_GET_NETWORKID* out) {
    return Query(eWIFI_GET_NETWORK_ID, out, "pInput", __func__);
}
int CWIFIDriver::GetWifiFrequency(__WIFI_GET_FREQUECNY* out) {
    return Query(eWIFI_GET_FREQUENCY, out, "pInput", __func__);
}
int CWIFIDriver::GetWifiEncryptionKey(__WIFI_GET_ENCRYPTIONKEY* out) {
    return Query(eWIFI_GET_ENCRYPTION_KEY, out, "pInput", __func__);
}
int CWIFIDriver::GetWifiESSID(__WIFI_GET_ESSID* out) {
    return Query(eWIFI_GET_ESSID, out, "pInput", __func__);
}

int CWIFIDriver::GetWifiMode() {
    int nMode = WIFI_MODE_UNKNOWN;
    // A closed driver, a failed mode query and an unrecognised mode all come out as
    // WIFI_MODE_UNKNOWN.
    return WIFI_Control(m_pstTarget, eWIFI_GET_MODE, &nMode) == 0 ? nMode : WIFI_MODE_UNKNOWN;
}
