/*
 * Exercises the serial functions over a pseudo-terminal, with the test writing and reading the
 * master side as the remote device. The fixture holds the line and one handle; a test opens it
 * through the Open helper and TearDown closes whatever is left. Covered are raw transfer both
 * ways, time-outs, line settings during and after use, the named mutexes, hang-up and refused
 * arguments.
 */
#include "driver/uart.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ipc/mutx.h"
#include "support/pseudo_line.h"
#include "support/read_stream.h"

namespace {

std::vector<char> AllByteValues() {
    std::vector<char> data(256);
    for (int i = 0; i < 256; ++i)
        data[i] = static_cast<char>(i);
    return data;
}

class UartTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_oLine.Ready()); }
    // A handle other than 0 means the test left the line open, so it is closed before the mutex
    // names are removed.
    void TearDown() override {
        if (m_hUart != 0) {
            EXPECT_EQ(0, UART_Close(m_hUart));
        }
        MUTX_Destroy("ttyTEST_m");
        MUTX_Destroy("ttyTEST_rm");
    }
    // The ASSERT returns only from this helper, so after a failed open the test goes on with
    // m_hUart still 0.
    void Open(int rate = 115200) { ASSERT_EQ(0, UART_Open(&m_hUart, m_oLine.RobotPath(), rate)); }

    test_support::CPseudoLine m_oLine{"ttyTEST"};
    UART_T m_hUart = 0;
};

TEST_F(UartTest, BytesPassUnchangedInBothDirections) {
    Open();
    // Every byte value, including CR, NL, XON/XOFF and the signal characters, must cross raw.
    const std::vector<char> sent = AllByteValues();
    ASSERT_EQ(256, UART_Write(m_hUart, sent.data(), 256));
    const std::vector<unsigned char> seen = test_support::ReadStream(m_oLine.Master(), 256);
    EXPECT_EQ(sent, std::vector<char>(seen.begin(), seen.end()));

    ASSERT_EQ(256, write(m_oLine.Master(), sent.data(), 256));
    std::vector<char> received(256);
    ASSERT_EQ(256, UART_Read(m_hUart, received.data(), 256, 5000));
    EXPECT_EQ(sent, received);
}

TEST_F(UartTest, WaitReportsWaitingInputAndReadTakesExactlyTheLength) {
    Open();
    ASSERT_EQ(5, write(m_oLine.Master(), "hello", 5));
    EXPECT_EQ(1, UART_Wait(m_hUart));
    char acBuffer[8] = {};
    // Only three of the five bytes are asked for; "lo" stays queued on the line for the next read.
    ASSERT_EQ(3, UART_Read(m_hUart, acBuffer, 3, 0));  // blocking read without a wait
    EXPECT_EQ(std::string("hel"), std::string(acBuffer, 3));
    ASSERT_EQ(2, UART_Read(m_hUart, acBuffer, 2, -1));
    EXPECT_EQ(std::string("lo"), std::string(acBuffer, 2));
}

TEST_F(UartTest, ReadGivesUpWhenInputStopsArriving) {
    Open();
    char acBuffer[4];
    // Nothing has been sent, so the first wait runs out.
    EXPECT_EQ(-1, UART_Read(m_hUart, acBuffer, 4, 20));
    ASSERT_EQ(2, write(m_oLine.Master(), "ab", 2));
    // The two bytes are taken in the first round, then the wait for the remaining two times out
    // and the whole read gives -1.
    EXPECT_EQ(-1, UART_Read(m_hUart, acBuffer, 4, 20));  // two of four bytes came
}

TEST_F(UartTest, LineIsRaw8N1AtTheRuleRateAndRestoredAtClose) {
    struct Case {
        int nRate;
        speed_t nExpected;
    };
    // The two supported rates are kept, while 57600, 9600 and 0 fall through to 460800.
    const Case cases[] = {
        {115200, B115200}, {230400, B230400}, {57600, B460800}, {9600, B460800}, {0, B460800}};
    // A slave descriptor of our own shows the line settings and keeps them across opens.
    const int nSlave = open(m_oLine.SlavePath(), O_RDWR | O_NOCTTY);
    ASSERT_GE(nSlave, 0);
    struct termios before;
    ASSERT_EQ(0, tcgetattr(nSlave, &before));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nRate);
        Open(c.nRate);
        struct termios now;
        ASSERT_EQ(0, tcgetattr(nSlave, &now));
        EXPECT_EQ(c.nExpected, cfgetospeed(&now));
        EXPECT_EQ(c.nExpected, cfgetispeed(&now));
        EXPECT_EQ(static_cast<tcflag_t>(CS8), now.c_cflag & CSIZE);
        EXPECT_EQ(0u, now.c_cflag & (PARENB | CSTOPB));
        EXPECT_EQ(0u, now.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF));
        EXPECT_EQ(0u, now.c_oflag & OPOST);
        EXPECT_EQ(0u, now.c_lflag & (ICANON | ECHO | ISIG));
        EXPECT_EQ(1, now.c_cc[VMIN]);
        EXPECT_EQ(0, now.c_cc[VTIME]);
        ASSERT_EQ(0, UART_Close(m_hUart));
        // The handle was just closed; without this reset TearDown would close it again after its
        // record was deleted.
        m_hUart = 0;
        ASSERT_EQ(0, tcgetattr(nSlave, &now));
        // Input and local flags and the output speed must match what was there before the open, in
        // each round.
        EXPECT_EQ(cfgetospeed(&before), cfgetospeed(&now));
        EXPECT_EQ(before.c_lflag, now.c_lflag);
        EXPECT_EQ(before.c_iflag, now.c_iflag);
    }
    close(nSlave);
}

TEST_F(UartTest, OpenMakesTheNamedLocksOfTheDevice) {
    Open();
    for (const char* name : {"ttyTEST_m", "ttyTEST_rm"}) {
        // Opening by name succeeds only if UART_Open created the mutex, and the line is still open
        // at this point.
        const OSAL_HANDLE hMutex = MUTX_Open(name);
        EXPECT_NE(OSAL_INVALID_HANDLE, hMutex) << name;
        if (hMutex != OSAL_INVALID_HANDLE)
            MUTX_Close(hMutex);
    }
}

TEST_F(UartTest, HangUpEndsWritesAndReadsInsteadOfBlocking) {
    Open();
    // Closing the master hangs up the slave side. The write then fails, and the read has no time
    // limit, so it returns only because the hang-up counts as ready and yields no bytes.
    m_oLine.CloseMaster();
    char acBuffer[4] = {1, 2, 3, 4};
    EXPECT_EQ(-1, UART_Write(m_hUart, acBuffer, 4));
    EXPECT_EQ(-1, UART_Read(m_hUart, acBuffer, 4, -1));
}

TEST(Uart, RefusesBadArgumentsAndDevicesOutsideTheRobotRoot) {
    UART_T hUart = 0;
    EXPECT_EQ(-1, UART_Open(&hUart, nullptr, 115200));
    // "/dev/null" exists on this machine but not under the robot root: the machine's devices
    // are never opened.
    EXPECT_EQ(-1, UART_Open(&hUart, "/dev/null", 115200));
    // The handle is stored only on success, so both refused opens leave it at 0.
    EXPECT_EQ(0, hUart);
    char acBuffer[4] = {};
    EXPECT_EQ(-1, UART_Close(0));
    EXPECT_EQ(-1, UART_Write(0, acBuffer, 4));
    EXPECT_EQ(-1, UART_Read(0, acBuffer, 4, 10));
    EXPECT_EQ(-1, UART_Wait(0));
    EXPECT_EQ(-99, UART_Control(0, 2, nullptr));
    // The refused open of "/dev/null" had already created its mutexes, named after the last part
    // of the path.
    MUTX_Destroy("null_m");
    MUTX_Destroy("null_rm");
}

TEST_F(UartTest, RefusesEmptyTransfers) {
    // With a valid handle, the refusals below can come only from the null buffer or the zero
    // length.
    Open();
    char acBuffer[4] = {};
    EXPECT_EQ(-1, UART_Write(m_hUart, nullptr, 4));
    EXPECT_EQ(-1, UART_Write(m_hUart, acBuffer, 0));
    EXPECT_EQ(-1, UART_Read(m_hUart, nullptr, 4, 10));
    EXPECT_EQ(-1, UART_Read(m_hUart, acBuffer, 0, 10));
}

}  // namespace
