/*
 * Builds a JSON record from the Wi-Fi interface's identity and the nickname, and writes it to the
 * NFC tag. The constructor opens both drivers and notes whether the robot is its own access point;
 * that flag decides whether MakeRecord needs a pass phrase. The flag is not refreshed by a write,
 * so CheckNetworkSetting must run after the Wi-Fi mode changes.
 */
#include "SmartControl/state/nfc_writer.h"

#include "SmartControl/json/json_text.h"
#include "SmartControl/state/network_identity.h"
#include "driver/nfc.h"
#include "driver/nfc_driver.h"
#include "driver/wifi_driver.h"
#include "osal/debug.h"

namespace {
constexpr const char* kInterface = "wlan0";
constexpr const char* kTagDevice = "/dev/i2c-1";
constexpr int kTagAddress = 0x53;
constexpr char kTerminator = static_cast<char>(0xFE);
}  // namespace

CNFCWriter::CNFCWriter()
    : m_poNFCDriver(new CNFCDriver()), m_poWifiDriver(new CWIFIDriver()), m_nAccessPoint(0) {
    m_poWifiDriver->Open(kInterface, 0);
    m_poNFCDriver->Open(kTagDevice, kTagAddress);
    m_nAccessPoint = m_poWifiDriver->GetWifiMode() == WIFI_MODE_MASTER ? 1 : 0;
}

CNFCWriter::~CNFCWriter() {
    delete m_poNFCDriver;
    delete m_poWifiDriver;
}

void CNFCWriter::DoFinalize() {
    m_poNFCDriver->Close();
    m_poWifiDriver->Close();
}

// Closes and reopens the interface before asking for the mode, then replaces the flag that
// MakeRecord goes by.
unsigned char CNFCWriter::CheckNetworkSetting() {
    m_poWifiDriver->Close();
    m_poWifiDriver->Open(kInterface, 0);
    m_nAccessPoint = m_poWifiDriver->GetWifiMode() == WIFI_MODE_MASTER ? 1 : 0;
    DEBG_Print(eDEBG_INFO, "NFCWriter::CheckNetworkSetting %d\n", m_nAccessPoint);
    return m_nAccessPoint;
}

bool CNFCWriter::MakeRecord(const char* nickname, std::string* record) {
    // Outside access-point mode the record carries the text "null" as its password. A failed read
    // returns before the record is touched.
    std::string password = "null";
    if (m_nAccessPoint != 0 && !NET_ReadApSetting("wpa_passphrase", &password))
        return false;
    WIFI_GET_ESSID stEssid = {};
    const std::string essid =
        m_poWifiDriver->GetWifiESSID(&stEssid) < 0 ? std::string("null") : stEssid.acEssid;
    DEBG_Print(eDEBG_INFO, "CNFCWriter::InitNFCTagWriter - essid : %s\n", essid.c_str());
    const std::string mac = NET_MacAddressText(m_poWifiDriver);
    DEBG_Print(eDEBG_INFO, "CNFCWriter::InitNFCTagWriter - CNFC MAC Address %s\n", mac.c_str());
    *record = JSON_Format(
        "{\"NFC\":{\"SSID\":\"%s\",\"MACADDRESS\":\"%s\",\"NICKNAME\":\"%s\",\"PASSWORD\":\"%s\"}}",
        JSON_Escaped(essid.c_str()).c_str(), mac.c_str(), JSON_Escaped(nickname).c_str(),
        JSON_Escaped(password.c_str()).c_str());
    return true;
}

int CNFCWriter::InitNFCTagWrite(const char* nickname) {
    if (nickname == nullptr)
        return -1;
    std::string record;
    if (!MakeRecord(nickname, &record))
        return -1;
    // Added here and not in MakeRecord, which returns plain JSON. The size passed to the driver
    // includes this byte.
    record += kTerminator;
    const int nResult =
        m_poNFCDriver->Write(&record[0], static_cast<unsigned int>(record.size()), NFC_WRITE_ALL);
    if (nResult < 0) {
        DEBG_Print(eDEBG_INFO, "CNFCWriter::InitNFCTagWriter - NFC Writer fail!!!!\n");
        return -1;
    }
    DEBG_Print(eDEBG_INFO, "CNFCWriter::InitNFCTagWriter - NFC Writer Success : %d bytes!!!!\n", nResult);
    return 0;
}

// The flag is both the byte written and the driver's third argument. The result is 0 even when the
// write fails; only the log shows it.
int CNFCWriter::ChangeNFCConnFlag(signed char flag) {
    char cFlag = static_cast<char>(flag);
    if (m_poNFCDriver->Write(&cFlag, 1, flag) < 0)
        DEBG_Print(eDEBG_INFO, "CNFCWriter::ChangeNFCConnFlag - NFC Writer fail!!!!\n");
    DEBG_Print(eDEBG_INFO, "CNFCWriter::ChangeNFCConnFlag - %s\n",
               flag == 0 ? "NFC DisConnected." : "NFC Connected.");
    return 0;
}
