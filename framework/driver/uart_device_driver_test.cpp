#include "driver/uart_device_driver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <climits>
#include <string>

#include "ipc/mutx.h"
#include "osal/host.h"

namespace {

// The driver over a pseudo-terminal whose slave end is the robot's "/dev/ttyDRV".
class UartDeviceDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        char acSlave[PATH_MAX];
        int nSlave = -1;
        ASSERT_EQ(0, openpty(&m_nMaster, &nSlave, acSlave, nullptr, nullptr));
        m_nSlave = nSlave;  // kept to look at the line settings
        char acLink[PATH_MAX];
        mkdir(HOST_ResolvePath("/dev", acLink, sizeof(acLink)), 0755);
        m_oLink = HOST_ResolvePath("/dev/ttyDRV", acLink, sizeof(acLink));
        ASSERT_EQ(0, symlink(acSlave, m_oLink.c_str()));
    }
    void TearDown() override {
        close(m_nMaster);
        close(m_nSlave);
        unlink(m_oLink.c_str());
        MUTX_Destroy("ttyDRV_m");
        MUTX_Destroy("ttyDRV_rm");
    }

    int m_nMaster = -1;
    int m_nSlave = -1;
    std::string m_oLink;
};

TEST_F(UartDeviceDriverTest, EveryOperationAnswersMinusOneWhileClosed) {
    CUartDeviceDriver oDriver;
    char acBuffer[4] = {};
    EXPECT_EQ(-1, oDriver.Read(acBuffer, 4, 10));
    EXPECT_EQ(-1, oDriver.Write(acBuffer, 4, 0));
    EXPECT_EQ(-1, oDriver.Control(CUartDeviceDriver::CUARTDEVICEDRIVER_SET_BAUDRATE, nullptr));
    EXPECT_EQ(-1, oDriver.Wait(0));
    EXPECT_EQ(-1, oDriver.Close());
    EXPECT_EQ(-1, oDriver.Open("/dev/ttyMISSING", 115200));
    EXPECT_EQ(-1, oDriver.Read(acBuffer, 4, 10));
    MUTX_Destroy("ttyMISSING_m");
    MUTX_Destroy("ttyMISSING_rm");
}

TEST_F(UartDeviceDriverTest, CarriesBytesAndRefusesARateChange) {
    CUartDeviceDriver oDriver;
    ASSERT_EQ(0, oDriver.Open("/dev/ttyDRV", 230400));

    char acOut[] = "\xAA\x52\x00\x01\r\n";
    ASSERT_EQ(6, oDriver.Write(acOut, 6, 0));
    char acSeen[6] = {};
    size_t n = 0;
    while (n < sizeof(acSeen)) {
        const ssize_t r = read(m_nMaster, acSeen + n, sizeof(acSeen) - n);
        ASSERT_GT(r, 0);
        n += static_cast<size_t>(r);
    }
    EXPECT_EQ(0, memcmp(acOut, acSeen, 6));

    ASSERT_EQ(3, write(m_nMaster, "\x00\xFFz", 3));
    EXPECT_EQ(1, oDriver.Wait(0));
    char acIn[3] = {};
    ASSERT_EQ(3, oDriver.Read(acIn, 3, 5000));
    EXPECT_EQ(0, memcmp("\x00\xFFz", acIn, 3));

    int nRate = 9600;
    EXPECT_EQ(-99, oDriver.Control(CUartDeviceDriver::CUARTDEVICEDRIVER_SET_BAUDRATE, &nRate));
    struct termios now;
    ASSERT_EQ(0, tcgetattr(m_nSlave, &now));
    EXPECT_EQ(static_cast<speed_t>(B230400), cfgetospeed(&now));

    EXPECT_EQ(0, oDriver.Close());
    EXPECT_EQ(-1, oDriver.Read(acIn, 3, 10));
}

TEST_F(UartDeviceDriverTest, DestructorClosesAnOpenLine) {
    {
        CUartDeviceDriver oDriver;
        ASSERT_EQ(0, oDriver.Open("/dev/ttyDRV", 115200));
    }
    // Closed means the settings found at open are back: canonical input as openpty made it.
    struct termios now;
    ASSERT_EQ(0, tcgetattr(m_nSlave, &now));
    EXPECT_NE(0u, now.c_lflag & ICANON);
}

}  // namespace
