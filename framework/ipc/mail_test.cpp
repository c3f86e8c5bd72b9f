#include "ipc/mail.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "ipc/ipc_test_support.h"
#include "ipc/mutx.h"
#include "ipc/shrm.h"

namespace {

// A 20-byte mail that tells which one it is.
std::string Mail(int index) {
    return std::string(20, static_cast<char>('a' + index));
}

// A mail of the stress run: length and bytes follow from its sequence number.
std::string Numbered(int sequence) {
    const int length = 1 + (sequence * 37) % 200;
    std::string mail(length, '\0');
    for (int i = 0; i < length; ++i)
        mail[i] = static_cast<char>(sequence + i);
    return mail;
}

int Send(OSAL_HANDLE box, const std::string& mail, int ms) {
    return MAIL_Send(box, mail.data(), static_cast<int>(mail.size()), ms);
}

std::string Receive(OSAL_HANDLE box, int ms) {
    char buffer[1024];
    const int length = MAIL_Receive(box, buffer, ms);
    return length < 0 ? std::string("<none>") : std::string(buffer, length);
}

// The mailbox header as other processes (and other builds) see it in the segment.
class CHeaderView {
public:
    CHeaderView() : m_hSegment(SHRM_Open("/A_smm", &m_nSize)) {}
    ~CHeaderView() { SHRM_Close(m_hSegment); }
    unsigned int Size() const { return m_nSize; }
    uint32_t Word(int offset) const {
        const uint8_t* bytes = static_cast<const uint8_t*>(SHRM_GetAddress(m_hSegment)) + offset;
        return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    }

private:
    unsigned int m_nSize = 0;
    OSAL_HANDLE m_hSegment;
};

enum {
    kWrite = 0,
    kRead = 4,
    kStart = 8,
    kEnd = 12,
    kCount = 16,
    kMagic = 20,
    kRing = 24,
    kMail = 28,
    kWaiting = 32
};

class MailboxTest : public CIpcTest {};

// The box "/A" with a ring of 100 bytes holding four 20-byte mails: full for a fifth, and still
// after the oldest is taken (24 bytes free at the ring's start, 28 needed).
OSAL_HANDLE FullBox() {
    const OSAL_HANDLE box = MAIL_Create("/A", 10, 256, 100);
    for (int i = 0; i < 4 && box != OSAL_INVALID_HANDLE; ++i) {
        if (Send(box, Mail(i), 0) != 0)
            return OSAL_INVALID_HANDLE;
    }
    return box;
}

TEST_F(MailboxTest, HeaderAndRecordLayout) {
    const OSAL_HANDLE box = MAIL_Create("/A", 10, 256, 100);
    ASSERT_NE(box, OSAL_INVALID_HANDLE);
    {
        CHeaderView header;
        EXPECT_EQ(header.Size(), 136u);
        const uint32_t expected[] = {36, 36, 36, 136, 0, 65536, 100, 256, 0};
        for (int field = 0; field < 9; ++field)
            EXPECT_EQ(header.Word(field * 4), expected[field]) << field;
    }
    ASSERT_EQ(Send(box, "hello", 0), 0);
    {
        CHeaderView header;
        EXPECT_EQ(header.Word(kWrite), 45u);
        EXPECT_EQ(header.Word(kRead), 36u);
        EXPECT_EQ(header.Word(kCount), 1u);
        EXPECT_EQ(header.Word(36), 5u);  // length word, then the payload, then the end mark
        EXPECT_EQ(header.Word(45), 0u);
    }
    EXPECT_EQ(MAIL_GetCount(box), 1);
    EXPECT_EQ(MAIL_GetMailSize(box), 256);
    EXPECT_EQ(MAIL_GetMailboxSize(box), 100);
    EXPECT_EQ(MAIL_Flush(box), -1);
    EXPECT_EQ(MAIL_GetCount(box), 1);
    MAIL_Close(box);
    MAIL_Destroy("/A");
}

TEST_F(MailboxTest, MailSizeLimitsThePayload) {
    const OSAL_HANDLE box = MAIL_Create("/A", 256, 256, 1025);
    ASSERT_NE(box, OSAL_INVALID_HANDLE);
    EXPECT_EQ(Send(box, std::string(248, 'x'), 0), 0);
    EXPECT_EQ(Send(box, std::string(249, 'x'), 0), -1);
    EXPECT_EQ(Send(box, "", 0), -1);  // a length of 0 would read as the end mark
    EXPECT_EQ(MAIL_GetCount(box), 1);
    EXPECT_EQ(Receive(box, 0), std::string(248, 'x'));
    MAIL_Close(box);
    MAIL_Destroy("/A");
}

TEST_F(MailboxTest, MailLargerThanTheRingIsRefused) {
    const OSAL_HANDLE box = MAIL_Create("/A", 10, 256, 100);
    ASSERT_NE(box, OSAL_INVALID_HANDLE);
    EXPECT_EQ(Send(box, std::string(93, 'x'), -1), -1);
    EXPECT_EQ(Send(box, std::string(92, 'y'), 0), 0);
    EXPECT_EQ(Receive(box, 0), std::string(92, 'y'));
    MAIL_Close(box);
    MAIL_Destroy("/A");
}

TEST_F(MailboxTest, RecordsNeverWrapAndStayInOrder) {
    const OSAL_HANDLE box = MAIL_Create("/A", 10, 256, 100);
    ASSERT_NE(box, OSAL_INVALID_HANDLE);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(Send(box, Mail(i), 0), 0) << i;
    EXPECT_EQ(Send(box, Mail(4), 0), -1);
    EXPECT_EQ(Receive(box, 0), Mail(0));
    EXPECT_EQ(Send(box, Mail(4), 0), -1) << "24 bytes free at the start, 28 needed";
    EXPECT_EQ(Receive(box, 0), Mail(1));
    EXPECT_EQ(Send(box, Mail(4), 0), 0);
    EXPECT_EQ(CHeaderView().Word(kWrite), 36u + 24u) << "placed at the ring start";
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(Receive(box, 0), Mail(i));
    EXPECT_EQ(MAIL_GetCount(box), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Receive(box, 0), "<none>");
    EXPECT_LT(SecondsSince(start), 5.0);
    EXPECT_EQ(Receive(box, 50), "<none>");
    MAIL_Close(box);
    MAIL_Destroy("/A");
}

TEST_F(MailboxTest, EmptyBoxPlacesAMailThatDoesNotFitBeforeTheEndAtTheStart) {
    const OSAL_HANDLE box = MAIL_Create("/A", 10, 256, 100);
    ASSERT_NE(box, OSAL_INVALID_HANDLE);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(Send(box, Mail(i), 0), 0);
        ASSERT_EQ(Receive(box, 0), Mail(i));
    }
    CHeaderView header;
    EXPECT_EQ(header.Word(kWrite), 36u + 4 * 24u) << "the fourth mail just fitted before the end";
    EXPECT_EQ(Send(box, Mail(4), 0), 0);
    EXPECT_EQ(header.Word(kWrite), 36u + 24u);
    EXPECT_EQ(Receive(box, 0), Mail(4));
    MAIL_Close(box);
    MAIL_Destroy("/A");
}

TEST_F(MailboxTest, TimedSendOnFullBoxTimesOut) {
    const OSAL_HANDLE box = FullBox();
    ASSERT_NE(box, OSAL_INVALID_HANDLE);
    EXPECT_EQ(Send(box, Mail(4), 50), -1);
    EXPECT_EQ(CHeaderView().Word(kWaiting), 0u);
    MAIL_Close(box);
    MAIL_Destroy("/A");
}

TEST_F(MailboxTest, OpenerInAnotherProcessSends) {
    const OSAL_HANDLE box = MAIL_Create("/A", 256, 256, 1025);
    ASSERT_NE(box, OSAL_INVALID_HANDLE);
    const pid_t child = ForkChild([] {
        int mailSize = 0;
        const OSAL_HANDLE own = MAIL_Open("/A", &mailSize);
        if (own == OSAL_INVALID_HANDLE || mailSize != 256)
            return 1;
        if (MAIL_Send(own, "hello", 5, -1) != 0)
            return 2;
        return MAIL_Close(own) == 0 ? 0 : 3;
    });
    ASSERT_EQ(WaitChild(child), 0);
    EXPECT_EQ(MAIL_GetCount(box), 1);
    char buffer[248];
    ASSERT_EQ(MAIL_Receive(box, buffer, -1), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(MAIL_GetCount(box), 0);
    MAIL_Close(box);
    MAIL_Destroy("/A");
}

// The receiver has waited for mails once, so it serves the box: the sender waits without limit,
// also for a receiver busy for longer than a sender gives a box that nobody serves.
TEST_F(MailboxTest, SenderWaitingForRoomIsWokenByTheReceiver) {
    for (const unsigned busySeconds : {0u, 3u}) {
        SCOPED_TRACE(busySeconds);
        const OSAL_HANDLE box = MAIL_Create("/A", 10, 256, 100);
        ASSERT_NE(box, OSAL_INVALID_HANDLE);
        ASSERT_EQ(Receive(box, 1), "<none>");
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(Send(box, Mail(i), 0), 0);
        const pid_t child = ForkChild([] {
            const OSAL_HANDLE own = MAIL_Open("/A", nullptr);
            return own != OSAL_INVALID_HANDLE && Send(own, Mail(4), -1) == 0 ? 0 : 1;
        });
        {
            CHeaderView header;
            ASSERT_TRUE(WaitUntil([&] { return header.Word(kWaiting) == 1; })) << "sender never waited";
        }
        EXPECT_TRUE(MAIL_HasReceiver(box));
        sleep(busySeconds);
        EXPECT_EQ(Receive(box, 0), Mail(0));
        EXPECT_EQ(Receive(box, 0), Mail(1));
        EXPECT_EQ(WaitChild(child), 0);
        for (int i = 2; i < 5; ++i)
            EXPECT_EQ(Receive(box, 0), Mail(i));
        EXPECT_EQ(CHeaderView().Word(kWaiting), 0u);
        MAIL_Close(box);
        MAIL_Destroy("/A");
    }
}

// Producer and consumer in two processes, both waiting without limit. With a ring that holds
// one mail at a time every send waits for room, so a lost wake-up of the sender stalls the run.
TEST_F(MailboxTest, ManyMailsBetweenProcessesArriveWholeAndInOrder) {
    struct Case {
        int nMailboxSize;
        int nFixedLength;  // 0: lengths 1 to 200 varying with the sequence number
    };
    for (const Case& c : {Case{1025, 0}, Case{100, 60}}) {
        const OSAL_HANDLE box = MAIL_Create("/A", 4, 256, c.nMailboxSize);
        ASSERT_NE(box, OSAL_INVALID_HANDLE);
        auto mail = [&c](int sequence) {
            const std::string numbered = Numbered(sequence);
            return c.nFixedLength == 0 ? numbered : numbered.substr(0, 1).append(c.nFixedLength - 1, 'f');
        };
        constexpr int kMails = 3000;
        const pid_t child = ForkChild([&mail] {
            const OSAL_HANDLE own = MAIL_Open("/A", nullptr);
            for (int i = 0; i < kMails; ++i) {
                if (Send(own, mail(i), -1) != 0)
                    return 1;
            }
            return 0;
        });
        bool stalled = false;
        for (int i = 0; i < kMails && !stalled; ++i) {
            const std::string received = Receive(box, 30000);
            EXPECT_EQ(received, mail(i)) << "mail " << i << " of ring " << c.nMailboxSize;
            stalled = received == "<none>";
        }
        EXPECT_EQ(WaitChild(child, stalled ? 1 : 60), 0);
        MAIL_Close(box);
        MAIL_Destroy("/A");
    }
}

// A crashed run leaves all four objects behind, perhaps with the mutex still held.
TEST_F(MailboxTest, CreationOverLeftOversGivesEmptyWorkingMailbox) {
    for (const bool holdMutex : {false, true}) {
        const pid_t crashed = ForkChild([holdMutex] {
            const OSAL_HANDLE box = MAIL_Create("/A", 10, 128, 500);
            if (box == OSAL_INVALID_HANDLE || Send(box, "left", 0) != 0 || Send(box, "over", 0) != 0)
                return 1;
            if (holdMutex && MUTX_Lock(MUTX_Open("/A_mmu")) != 0)
                return 2;
            return 0;
        });
        ASSERT_EQ(WaitChild(crashed), 0);
        const OSAL_HANDLE box = MAIL_Create("/A", 10, 256, 1025);
        ASSERT_NE(box, OSAL_INVALID_HANDLE);
        EXPECT_EQ(MAIL_GetCount(box), 0);
        EXPECT_EQ(MAIL_GetMailboxSize(box), 1025);
        EXPECT_EQ(Receive(box, 0), "<none>");
        EXPECT_EQ(Send(box, "fresh", 0), 0);
        EXPECT_EQ(Receive(box, 0), "fresh");
        MAIL_Close(box);
        MAIL_Destroy("/A");
    }
}

TEST_F(MailboxTest, ProcessKilledHoldingTheMutexDoesNotBlockLaterSenders) {
    const OSAL_HANDLE box = MAIL_Create("/A", 10, 256, 1025);
    ASSERT_NE(box, OSAL_INVALID_HANDLE);
    const pid_t killed = ForkChild([] { return MUTX_Lock(MUTX_Open("/A_mmu")) == 0 ? 0 : 1; });
    ASSERT_EQ(WaitChild(killed), 0);
    const pid_t sender = ForkChild([] {
        const OSAL_HANDLE own = MAIL_Open("/A", nullptr);
        return own != OSAL_INVALID_HANDLE && Send(own, "after", 0) == 0 ? 0 : 1;
    });
    EXPECT_EQ(WaitChild(sender, 30), 0);
    EXPECT_EQ(Receive(box, 0), "after");
    MAIL_Close(box);
    MAIL_Destroy("/A");
}

// A sender that waits without limit for room in a box nobody takes mails from would wait for
// ever: it gives up once the box has had no receiver for a while, and later sends to the box,
// still full and still unserved, fail at once. Ten thousand of them end in a moment.
TEST_F(MailboxTest, SenderGivesUpOnABoxThatNobodyServes) {
    enum eReceiver { eNEVER, eONLY_LOOKED, eCLOSED, eKILLED };
    for (const eReceiver receiver : {eNEVER, eONLY_LOOKED, eCLOSED, eKILLED}) {
        SCOPED_TRACE(receiver);
        const OSAL_HANDLE box = FullBox();
        ASSERT_NE(box, OSAL_INVALID_HANDLE);
        if (receiver == eONLY_LOOKED) {
            // A receive that does not wait (a look) makes nobody the box's receiver.
            ASSERT_EQ(Receive(box, 0), Mail(0));
        }
        CProcessSignal served;
        pid_t reader = -1;
        if (receiver == eCLOSED || receiver == eKILLED) {
            reader = ForkChild([&served, receiver] {
                const OSAL_HANDLE own = MAIL_Open("/A", nullptr);
                if (own == OSAL_INVALID_HANDLE || Receive(own, -1) != Mail(0))
                    return 1;
                if (receiver == eCLOSED)
                    MAIL_Close(own);
                served.Signal();
                for (;;)
                    pause();
            });
            ASSERT_TRUE(served.Wait());
            EXPECT_EQ(receiver == eKILLED, MAIL_HasReceiver(box));
        } else {
            EXPECT_FALSE(MAIL_HasReceiver(box));
        }
        const pid_t sender = ForkChild([] {
            const OSAL_HANDLE own = MAIL_Open("/A", nullptr);
            if (own == OSAL_INVALID_HANDLE || Send(own, Mail(5), -1) != -1)
                return 1;
            for (int i = 0; i < 10000; ++i) {
                if (Send(own, Mail(5), -1) != -1)
                    return 2;
            }
            return 0;
        });
        if (receiver == eKILLED) {
            CHeaderView header;
            ASSERT_TRUE(WaitUntil([&] { return header.Word(kWaiting) == 1; })) << "sender never waited";
            kill(reader, SIGKILL);
            EXPECT_EQ(-1, WaitChild(reader));
        }
        EXPECT_EQ(WaitChild(sender), 0);
        if (receiver == eCLOSED) {
            kill(reader, SIGKILL);
            WaitChild(reader);
        }
        // Nothing of the dropped mails went in: the box holds what it held.
        EXPECT_EQ(MAIL_GetCount(box), receiver == eNEVER ? 4 : 3);
        MAIL_Close(box);
        MAIL_Destroy("/A");
    }
}

// A sender that gave up sends again as soon as a receiver serves the box.
TEST_F(MailboxTest, SenderThatGaveUpSendsAgainOnceTheBoxIsServed) {
    const OSAL_HANDLE box = FullBox();
    ASSERT_NE(box, OSAL_INVALID_HANDLE);
    CProcessSignal gaveUp;
    CProcessSignal served;
    const pid_t sender = ForkChild([&] {
        const OSAL_HANDLE own = MAIL_Open("/A", nullptr);
        if (own == OSAL_INVALID_HANDLE || Send(own, Mail(5), -1) != -1)
            return 1;
        gaveUp.Signal();
        if (!served.Wait())
            return 2;
        return Send(own, Mail(6), -1) == 0 ? 0 : 3;
    });
    ASSERT_TRUE(gaveUp.Wait());
    // Two mails taken make room for one more.
    EXPECT_EQ(Receive(box, -1), Mail(0));
    EXPECT_EQ(Receive(box, -1), Mail(1));
    served.Signal();
    EXPECT_EQ(WaitChild(sender), 0);
    for (const int i : {2, 3, 6})
        EXPECT_EQ(Receive(box, 0), Mail(i));
    MAIL_Close(box);
    MAIL_Destroy("/A");
}

TEST_F(MailboxTest, RefusesBadArguments) {
    EXPECT_EQ(MAIL_Create("/A", 10, 0, 100), OSAL_INVALID_HANDLE);
    EXPECT_EQ(MAIL_Create("/A", 10, 256, 0), OSAL_INVALID_HANDLE);
    EXPECT_EQ(MAIL_Create(nullptr, 10, 256, 100), OSAL_INVALID_HANDLE);
    EXPECT_EQ(MAIL_Send(OSAL_INVALID_HANDLE, "x", 1, 0), -1);
    EXPECT_EQ(MAIL_Receive(OSAL_INVALID_HANDLE, nullptr, 0), -1);
    EXPECT_EQ(MAIL_GetCount(OSAL_INVALID_HANDLE), 0);
    EXPECT_EQ(MAIL_Close(OSAL_INVALID_HANDLE), -1);
}

}  // namespace
