// The Wi-Fi query against its stand-ins under the robot root: the interface list
// "/proc/net/wireless" and the canned interface answers.
#include "driver/wifi_driver.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Two header lines and one indented interface line, so the lookup has to skip the former and trim
// the latter to reach "wlan0".
const char kWireless[] =
    "Inter-| sta-|   Quality        |   Discarded packets               | Missed | WE\n"
    " face | tus | link level noise |  nwid  crypt   frag  retry   misc | beacon | 22\n"
    "  wlan0: 0000   70.  -40.  -256        0      0      0      0      0        0\n";

// Gives each test a fresh interface list and answer file under the root. A driver must be
// constructed after the files are written, because it reads them in its constructor.
class WifiQuery : public ::testing::Test {
protected:
    void SetUp() override {
        // CLEANER_ROOT has to be set in the environment, since a std::string cannot be assigned a
        // null pointer.
        m_strRoot = std::getenv("CLEANER_ROOT");
        Write("/proc/net/wireless", kWireless);
        // There is no addr, nwid or key line, so those queries fail; the first test relies on
        // this.
        Write("/proc/net/if_answers/wlan0",
              "flags 0x1043\nhwaddr 00:1a:2b:3c:4d:5e\nmtu 1500\nwname IEEE 802.11bgn\n"
              "essid QV_DUSTRELL_0001\nfreq 2412 6\n" +
                  m_strMode);
    }
    // Removes only the proc tree, so the root itself remains and no answer leaks into the next
    // test.
    void TearDown() override { fs::remove_all(m_strRoot + "/proc"); }

    void Write(const std::string& robotPath, const std::string& text) {
        const fs::path path = m_strRoot + robotPath;
        fs::create_directories(path.parent_path());
        // Replaces any earlier content; the temporary stream closes at the end of the statement,
        // so the text is on disk before a driver reads it.
        std::ofstream(path) << text;
    }

    std::string m_strRoot;
    std::string m_strMode = "mode 3\n";
};

TEST_F(WifiQuery, TheFirstWirelessInterfaceAnswersFromItsSnapshot) {
    CWIFIDriver oDriver;
    EXPECT_EQ(-1, oDriver.Open("wlan0", 0));  // the constructor opened it already
    EXPECT_EQ(WIFI_MODE_MASTER, oDriver.GetWifiMode());
    unsigned char anMac[6] = {};
    ASSERT_EQ(0, oDriver.GetNetMACAddr(reinterpret_cast<char*>(anMac)));
    const unsigned char anExpected[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    EXPECT_EQ(0, memcmp(anExpected, anMac, 6));
    WIFI_GET_ESSID stEssid = {};
    ASSERT_EQ(0, oDriver.GetWifiESSID(&stEssid));
    EXPECT_STREQ("QV_DUSTRELL_0001", stEssid.acEssid);
    char acName[WIFI_NAME_SIZE] = {};
    ASSERT_EQ(0, oDriver.GetWifiDeviceName(acName));
    EXPECT_STREQ("IEEE 802.11bgn", acName);
    __WIFI_GET_FREQUECNY stFrequency = {};
    ASSERT_EQ(0, oDriver.GetWifiFrequency(&stFrequency));
    EXPECT_FLOAT_EQ(2.412e9f, stFrequency.fFrequency);

    // No IPv4 address: the addresses answer 0 and leave the argument as it was.
    struct sockaddr_in stAddress;
    // A recognisable pattern shows whether anything was written: two untouched bytes of 0x5A read
    // as 0x5A5A.
    memset(&stAddress, 0x5A, sizeof(stAddress));
    EXPECT_EQ(0, oDriver.GetNetIP4SrcAddr(reinterpret_cast<struct sockaddr*>(&stAddress)));
    EXPECT_EQ(0x5A5A, stAddress.sin_family);
    // Items never read and unknown codes: -2; a null argument: -3.
    __WIFI_GET_ENCRYPTIONKEY stKey;
    EXPECT_EQ(-2, oDriver.GetWifiEncryptionKey(&stKey));
    // 11 is one past eWIFI_GET_MODE, the highest code.
    EXPECT_EQ(-2, oDriver.Control(11, acName));
    EXPECT_EQ(-3, oDriver.Control(0, nullptr));
}

TEST_F(WifiQuery, UnknownModesAndMissingInterfaces) {
    m_strMode = "mode 8\n";
    // Runs again to rewrite the answer file with the changed mode.
    SetUp();
    {
        CWIFIDriver oDriver;
        EXPECT_EQ(WIFI_MODE_UNKNOWN, oDriver.GetWifiMode());
    }
    Write("/proc/net/if_answers/wlan0", "flags 0x1043\nwname IEEE 802.11\n");
    {
        // A new driver is needed, since an open one keeps its earlier snapshot.
        CWIFIDriver oDriver;
        EXPECT_EQ(WIFI_MODE_UNKNOWN, oDriver.GetWifiMode());  // the mode query failed
    }
    // The flags still answer, so the network step passes and the error is -6 rather than -5.
    Write("/proc/net/if_answers/wlan0", "flags 0x1043\n");  // no wireless extensions
    WIFI_T* pstHandle = nullptr;
    EXPECT_EQ(-6, WIFI_Open(&pstHandle, "wlan0"));
    fs::remove(m_strRoot + "/proc/net/wireless");
    EXPECT_EQ(-2, WIFI_Open(&pstHandle, "wlan0"));
    EXPECT_EQ(-1, WIFI_Open(nullptr, "wlan0"));
    // With the list gone the constructor opens nothing, and the mode query on the null handle
    // falls back to unknown.
    CWIFIDriver oClosed;
    EXPECT_EQ(WIFI_MODE_UNKNOWN, oClosed.GetWifiMode());
}

}  // namespace
