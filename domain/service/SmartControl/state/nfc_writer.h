#pragma once
// Puts the robot's network identity on its NFC tag: access-point name, MAC address, nickname
// and, while the robot runs its own access point, that access point's pass phrase; and the
// connection flag that tells a phone whether an application is connected. Blocks its caller for
// the I2C writes (10 ms a byte).
#include <string>

class CNFCDriver;
class CWIFIDriver;

class CNFCWriter {
public:
    CNFCWriter();
    virtual ~CNFCWriter();
    CNFCWriter(const CNFCWriter&) = delete;
    CNFCWriter& operator=(const CNFCWriter&) = delete;

    // 0, or -1 (null nickname, unreadable pass phrase while an access point, a failed write).
    int InitNFCTagWrite(const char* nickname);
    // Writes the flag (0 disconnected, 1 connected) to its tag address; 0.
    int ChangeNFCConnFlag(signed char flag);
    // Reads the Wi-Fi mode again: 1 when the robot runs its own access point.
    unsigned char CheckNetworkSetting();
    unsigned char GetAccessPointFlag() const { return m_nAccessPoint; }
    void DoFinalize();

    // The tag record's JSON text (what InitNFCTagWrite writes behind the flag byte); false when
    // the pass phrase is needed and cannot be read.
    bool MakeRecord(const char* nickname, std::string* record);

private:
    CNFCDriver* m_poNFCDriver;
    CWIFIDriver* m_poWifiDriver;
    unsigned char m_nAccessPoint;
};
