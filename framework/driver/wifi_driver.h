#pragma once
// The wireless-interface query as a device driver: a thin object over the WIFI_ functions. The
// constructor opens the first wireless interface; when that fails the driver stays closed.
#include "driver/idevice_driver.h"
#include "driver/wifi.h"

class CWIFIDriver : public IDeviceDriver {
public:
    CWIFIDriver();
    ~CWIFIDriver() override;
    CWIFIDriver(const CWIFIDriver&) = delete;
    CWIFIDriver& operator=(const CWIFIDriver&) = delete;

    // -1 when a query is already open, else WIFI_Open on the interface name.
    int Open(char const* name, int parameter) override;
    int Close() override;
    int Read(char* buffer, unsigned int length, int parameter) override;   // -99
    int Write(char* buffer, unsigned int length, int parameter) override;  // -99
    int Control(unsigned int code, void* argument) override;
    int Wait(int timeout) override;  // -99

    int GetNetMACAddr(char* out);
    int GetNetIP4SrcAddr(struct sockaddr* out);
    int GetNetIP4DstAddr(struct sockaddr* out);
    int GetNetIP4BCastAddr(struct sockaddr* out);
    int GetNetIP4NetMask(struct sockaddr* out);
    int GetWifiDeviceName(char* out);
    int GetWifiNetworkID(__WIFI_GET_NETWORKID* out);
    int GetWifiFrequency(__WIFI_GET_FREQUECNY* out);
    int GetWifiEncryptionKey(__WIFI_GET_ENCRYPTIONKEY* out);
    int GetWifiESSID(__WIFI_GET_ESSID* out);
    // The operating mode (3 master: the robot runs its own access point); 7 when unknown.
    int GetWifiMode();

private:
    // The query of `code` after the assertion text of a null argument.
    int Query(unsigned int code, void* out, const char* argumentName, const char* method);

    WIFI_T* m_pstTarget;
};
