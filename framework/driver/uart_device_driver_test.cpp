/*
 * Runs the serial driver over a pseudo-terminal: the test plays the remote end on the master side
 * while the driver opens the slave side by its robot path. A second slave descriptor held by the
 * fixture shows the line settings the driver makes and restores. The tests cover the closed state,
 * a transfer each way with a refused rate change, and closing by the destructor.
 */
#include "driver/uart_device_driver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "ipc/mutx.h"
#include "support/pseudo_line.h"
#include "support/read_stream.h"

namespace {

// The driver over a pseudo-terminal whose slave end is the robot's "/dev/ttyDRV".
class UartDeviceDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_oLine.Ready());
        m_nSlave = open(m_oLine.SlavePath(), O_RDWR | O_NOCTTY);  // kept to look at the line settings
        ASSERT_GE(m_nSlave, 0);
    }
    void TearDown() override {
        if (m_nSlave >= 0)
            close(m_nSlave);
        // UART_Open creates these two names from the last part of the device path.
        MUTX_Destroy("ttyDRV_m");
        MUTX_Destroy("ttyDRV_rm");
    }

    test_support::CPseudoLine m_oLine{"ttyDRV"};
    int m_nSlave = -1;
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
    // A failed Open leaves the handle at 0, so the driver still answers as closed.
    EXPECT_EQ(-1, oDriver.Read(acBuffer, 4, 10));
    // The mutexes are created before the device is opened, so even the failed Open has made them.
    MUTX_Destroy("ttyMISSING_m");
    MUTX_Destroy("ttyMISSING_rm");
}

TEST_F(UartDeviceDriverTest, CarriesBytesAndRefusesARateChange) {
    CUartDeviceDriver oDriver;
    ASSERT_EQ(0, oDriver.Open("/dev/ttyDRV", 230400));

    // The data holds a zero byte, so lengths are given explicitly, and a CR and NL that output
    // processing could alter.
    char acOut[] = "\xAA\x52\x00\x01\r\n";
    ASSERT_EQ(6, oDriver.Write(acOut, 6, 0));
    const std::vector<unsigned char> seen = test_support::ReadStream(m_oLine.Master(), 6);
    ASSERT_EQ(6u, seen.size());
    EXPECT_EQ(0, memcmp(acOut, seen.data(), 6));

    ASSERT_EQ(3, write(m_oLine.Master(), "\x00\xFFz", 3));
    // The driver ignores the 0, and the wait ends because input has been written.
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
        // The inner scope ends the driver's life without a call to Close.
        CUartDeviceDriver oDriver;
        ASSERT_EQ(0, oDriver.Open("/dev/ttyDRV", 115200));
    }
    // Closed means the settings found at open are back: canonical input as openpty made it.
    struct termios now;
    ASSERT_EQ(0, tcgetattr(m_nSlave, &now));
    EXPECT_NE(0u, now.c_lflag & ICANON);
}

}  // namespace
