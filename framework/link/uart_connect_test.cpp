/*
 * Plays the far board against the UART connector: it writes prepared packets to the master end of
 * a pseudo line, lets the connector read them, and compares what comes back with expected packets
 * or raw bytes. The fixture opens one connector on such a line and closes it after the test. A
 * send with mode -1 ends well once a receiving thread has taken in the acknowledgement, so the
 * tests that expect this start a CReceiver before they send. Near the end two connectors talk to
 * each other, through a relay and then through socat.
 */
#include "link/uart_connect.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "ipc/mutx.h"
#include "ipc/sema.h"
#include "link/link_test_support.h"
#include "osal/host.h"
#include "registry/object_for_name.h"

namespace {

// Two digits make one byte, so "aa50" gives 0xAA, 0x50. A last odd digit is ignored, and a pair
// that does not start with a hex digit makes std::stoi throw.
Bytes Hex(const std::string& text) {
    Bytes data;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        data.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return data;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Receives until a frame comes (reads that time out are retried), at most a few seconds.
Bytes ReceiveFrame(IConnect& link, int size = 4096) {
    Bytes buffer(size);
    for (int i = 0; i < 300; ++i) {
        const int n = link.Receive(buffer.data(), size, 10);
        // Both -1 (nothing complete yet) and 0 (link lost) lead to another try, so a lost link
        // shows up as an empty result at the end, not as an error of its own.
        if (n > 0)
            return Bytes(buffer.begin(), buffer.begin() + n);
    }
    return Bytes();
}

// Collects what the connector writes to the line on a thread, as a far end that never answers.
class CLineSink {
public:
    explicit CLineSink(int master) : m_nMaster(master), m_bStop(false) {
        m_oThread = std::thread([this] {
            uint8_t buffer[4096];
            while (!m_bStop) {
                struct pollfd entry = {m_nMaster, POLLIN, 0};
                // The 5 ms limit bounds how long Stop waits for the thread when the line is
                // silent.
                if (poll(&entry, 1, 5) <= 0)
                    continue;
                const ssize_t r = read(m_nMaster, buffer, sizeof(buffer));
                if (r > 0)
                    m_oBytes.insert(m_oBytes.end(), buffer, buffer + r);
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // closed for a moment
            }
        });
    }
    // What arrived; stops the collecting.
    Bytes Stop() {
        // The byte vector has no lock: the thread alone touches it until the join, and it is read
        // here after the join. A second call finds nothing to join and returns the same bytes.
        m_bStop = true;
        if (m_oThread.joinable())
            m_oThread.join();
        return m_oBytes;
    }
    // Destroying a std::thread that is still joinable ends the program, so a test that leaves
    // early needs this join too.
    ~CLineSink() { Stop(); }

private:
    int m_nMaster;
    std::atomic<bool> m_bStop;
    Bytes m_oBytes;
    std::thread m_oThread;
};

// The search resumes one byte after the start of a match, so overlapping matches count: AA AA is
// found twice in AA AA AA.
int CountOccurrences(const Bytes& haystack, const Bytes& needle) {
    int count = 0;
    for (auto it = haystack.begin();
         (it = std::search(it, haystack.end(), needle.begin(), needle.end())) != haystack.end(); ++it)
        ++count;
    return count;
}

// Both directions at once, acknowledged, frames of one and of several packets, with a receiving
// thread on each connector as the broker has.
void ExpectFramesCrossBothWays(CUartConnect& a, CUartConnect& b) {
    // The receivers start before any frame is sent, because each connector's receiving thread is
    // what hands acknowledgements to its waiting sender.
    CReceiver receiverA(&a, 4096);
    CReceiver receiverB(&b, 4096);
    ASSERT_EQ(0, a.Connect());
    ASSERT_EQ(0, b.Connect());
    // The lengths cover the packet borders: 2000 bytes travel as 512 + 512 + 512 + 464, 512 as a
    // full packet and an empty one, 1 and 511 as a single packet.
    const std::vector<int> lengthsA = {2000, 100, 512, 1, 1500};
    const std::vector<int> lengthsB = {700, 2000, 1024, 3, 511};
    std::future<bool> fromA = std::async(std::launch::async, [&] {
        bool ok = true;
        // Send stands to the left of &&, so the remaining frames still go out after one has
        // failed.
        for (int length : lengthsA)
            ok = a.Send(Pattern(length, length).data(), length, -1) == length && ok;
        return ok;
    });
    std::future<bool> fromB = std::async(std::launch::async, [&] {
        bool ok = true;
        for (int length : lengthsB)
            ok = b.Send(Pattern(length, 1).data(), length, -1) == length && ok;
        return ok;
    });
    EXPECT_TRUE(fromA.get());
    EXPECT_TRUE(fromB.get());
    const std::vector<Bytes> atB = receiverB.WaitFrames(lengthsA.size());
    const std::vector<Bytes> atA = receiverA.WaitFrames(lengthsB.size());
    // The sizes are asserted first because the loops below index both vectors by the number of
    // frames sent.
    ASSERT_EQ(lengthsA.size(), atB.size());
    ASSERT_EQ(lengthsB.size(), atA.size());
    for (size_t i = 0; i < lengthsA.size(); ++i)
        EXPECT_EQ(Pattern(lengthsA[i], lengthsA[i]), atB[i]) << i;
    for (size_t i = 0; i < lengthsB.size(); ++i)
        EXPECT_EQ(Pattern(lengthsB[i], 1), atA[i]) << i;
}

class UartConnectTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_oLine.Ready());
        ASSERT_EQ(0, m_oLink.Open(LineAddress(m_oLine).c_str()));
    }
    void TearDown() override {
        m_oLink.Close();
        // These named mutexes are outside the connector object, so they are destroyed by name,
        // after Close has let go of the line.
        MUTX_Destroy("ttyLA_m");
        MUTX_Destroy("ttyLA_rm");
    }
    // Writes `packets` to the line as the far end.
    void FarEndWrites(std::initializer_list<Bytes> packets) {
        for (const Bytes& packet : packets)
            ASSERT_TRUE(WriteAll(m_oLine.Master(), packet));
    }
    // The acknowledgements the far end received, in order.
    std::vector<SerialPacket_t> Acknowledgements(size_t count) {
        // Reading ends early when no further packet comes, so the result may hold fewer than
        // `count` entries; callers check its size before they index it.
        std::vector<SerialPacket_t> acks;
        SerialPacket_t packet;
        while (acks.size() < count && ReadSerialPacket(m_oLine.Master(), &packet))
            acks.push_back(packet);
        return acks;
    }
    bool LineIsQuiet() { return ReadQuiet(m_oLine.Master(), 50).empty(); }

    // Declared before the connector and therefore destroyed after it: the line outlives its user.
    CPseudoLine m_oLine{"ttyLA", test_support::eLINE_RAW};
    CUartConnect m_oLink;
};

}  // namespace

// Pins the wire format to literal bytes, so a change of field order, byte order or CRC shows up
// here even if both ends of the connector changed alike.
TEST_F(UartConnectTest, GreetingAndFramesAreExactPacketsOnTheLine) {
    ASSERT_EQ(0, m_oLink.Connect());
    // The client's greeting: an acknowledgement of sequence 0.
    EXPECT_EQ(Hex("aa500000000000009acd7a7d00000000"), ReadStream(m_oLine.Master(), 16));

    const Bytes payload = Pattern(100);
    Bytes numbers(100);
    for (int i = 0; i < 100; ++i)
        numbers[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(100, m_oLink.Send(numbers.data(), 100, 0));
    // Type 0x5A is 'Z', then sequence 1, nothing following and length 0x0064 = 100. With 8 header
    // bytes, 100 of payload, 4 of CRC and 4 zeros the packet takes 116 bytes. The greeting before
    // it used up no sequence number.
    EXPECT_EQ(Concat({Hex("aa5a010000006400"), numbers, Hex("30183e6300000000")}),
              ReadStream(m_oLine.Master(), 116));

    // Acknowledged packets, for the sequence that follows: the far end answers.
    CReceiver receiver(&m_oLink, 256);
    // The future is declared after the receiver. If an assertion leaves the test early, its
    // destructor waits for the send to end while the receiver is still running.
    std::future<int> sent =
        std::async(std::launch::async, [&] { return m_oLink.Send(numbers.data(), 100, -1); });
    SerialPacket_t packet;
    ASSERT_TRUE(ReadSerialPacket(m_oLine.Master(), &packet));
    // Type 0x52 is 'R', and the second frame carries sequence 2, which the answer below has to
    // repeat.
    EXPECT_EQ(Hex("aa52020000006400"), Bytes(packet.m_oRaw.begin(), packet.m_oRaw.begin() + 8));
    EXPECT_EQ(numbers, packet.m_oPayload);
    // An answer slowed by the machine's load may meet the line being reopened after ten repeats:
    // the far end answers again until the send is done, as a real peer answers each repeat.
    do {
        FarEndWrites({SerialPacket('P', 2, 0, {})});
    } while (sent.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready);
    EXPECT_EQ(100, sent.get());
}

TEST_F(UartConnectTest, AcknowledgedPacketIsAnsweredWithTheExpectedBytes) {
    Bytes numbers(100);
    for (int i = 0; i < 100; ++i)
        numbers[i] = static_cast<uint8_t>(i);
    FarEndWrites({Concat({Hex("aa52010000006400"), numbers, Hex("2343653e00000000")})});
    EXPECT_EQ(numbers, ReceiveFrame(m_oLink));
    // The answer is written in the course of the receive call, so it can be read here without a
    // receiving thread. It takes over sequence 1 and count 0, and its own payload length is 0.
    EXPECT_EQ(Hex("aa500100000000003f1e26b600000000"), ReadStream(m_oLine.Master(), 16));
    // An unacknowledged packet is taken without an answer.
    FarEndWrites({SerialPacket('Z', 2, 0, BytesOf("quiet"))});
    EXPECT_EQ(BytesOf("quiet"), ReceiveFrame(m_oLink));
    EXPECT_TRUE(LineIsQuiet());
}

// Each case writes the damage directly in front of a good packet. The receiver has to find the
// next preamble by itself, deliver the good frame and answer nothing else.
TEST_F(UartConnectTest, DamagedPacketsAreDroppedWithoutAnAnswer) {
    struct Case {
        const char* pcWhat;
        Bytes before;
    };
    const Case cases[] = {
        {"stray bytes", {0x55, 0x01, 0x00, 0x7F}},
        {"unknown packet type", {0xAA, 'X', 0x00, 0x00}},
        {"damaged CRC", SerialPacket('R', 98, 0, BytesOf("spoilt"), true)},
        {"damaged payload",
         [] {
             Bytes packet = SerialPacket('R', 97, 0, BytesOf("spoilt"));
             // The header takes bytes 0 to 7, so this flips a bit in the second payload byte ('p',
             // 0x70, becomes 0x30) while the CRC stays that of the unspoilt packet.
             packet[9] ^= 0x40;
             return packet;
         }()},
    };
    // The good packets get 11 to 14. Sending the same number twice would make the second one a
    // repeat, which is answered but not delivered. The spoilt packets use 97 and 98, so an answer
    // to one of them could not pass for the right one.
    uint16_t sequence = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcWhat);
        ++sequence;
        FarEndWrites({c.before, SerialPacket('R', sequence, 0, BytesOf("good"))});
        EXPECT_EQ(BytesOf("good"), ReceiveFrame(m_oLink));
        const std::vector<SerialPacket_t> acks = Acknowledgements(1);
        ASSERT_EQ(1u, acks.size());
        EXPECT_EQ('P', acks[0].m_cType);
        EXPECT_EQ(sequence, acks[0].m_nSequence);
        // Reading one acknowledgement does not show that it was the sole one; silence on the line
        // afterwards does.
        EXPECT_TRUE(LineIsQuiet());
    }
}

// A sender repeats a packet when its acknowledgement got lost. The repeat must be answered again
// or the sender would go on repeating, yet the frame must not reach the caller twice: three
// packets give three answers and two frames.
TEST_F(UartConnectTest, RepeatIsAnsweredAgainButDeliveredOnce) {
    FarEndWrites({SerialPacket('R', 3, 0, BytesOf("one")), SerialPacket('R', 3, 0, BytesOf("one")),
                  SerialPacket('R', 4, 0, BytesOf("two"))});
    EXPECT_EQ(BytesOf("one"), ReceiveFrame(m_oLink));
    EXPECT_EQ(BytesOf("two"), ReceiveFrame(m_oLink));
    const std::vector<SerialPacket_t> acks = Acknowledgements(3);
    ASSERT_EQ(3u, acks.size());
    EXPECT_EQ(3, acks[0].m_nSequence);
    EXPECT_EQ(3, acks[1].m_nSequence);
    EXPECT_EQ(4, acks[2].m_nSequence);
}

TEST_F(UartConnectTest, LongFramesLeaveInPacketsOf512Bytes) {
    struct Case {
        int nLength;
        std::vector<int> packetLengths;
    };
    // Packet count and sizes follow from the length: 2000 leaves 2000 - 3 * 512 = 464 for the
    // fourth packet. An empty frame still takes one packet.
    const Case cases[] = {
        {0, {0}},
        {511, {511}},
        {512, {512, 0}},  // an exact multiple ends with an empty packet
        {1024, {512, 512, 0}},
        {2000, {512, 512, 512, 464}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nLength);
        const Bytes frame = Pattern(c.nLength, c.nLength);
        // Mode 0 sends 'Z' packets, which need no answer, so no receiving thread is started here.
        ASSERT_EQ(c.nLength, m_oLink.Send(frame.data(), c.nLength, 0));
        Bytes joined;
        uint16_t sequence = 0;
        for (size_t i = 0; i < c.packetLengths.size(); ++i) {
            SerialPacket_t packet;
            ASSERT_TRUE(ReadSerialPacket(m_oLine.Master(), &packet));
            EXPECT_EQ('Z', packet.m_cType);
            if (i == 0)
                sequence = packet.m_nSequence;
            EXPECT_EQ(sequence, packet.m_nSequence);
            // The count runs down to 0 on the last packet: 3, 2, 1, 0 for the frame of 2000 bytes.
            EXPECT_EQ(c.packetLengths.size() - 1 - i, packet.m_nFollowing);
            EXPECT_EQ(c.packetLengths[i], static_cast<int>(packet.m_oPayload.size()));
            joined.insert(joined.end(), packet.m_oPayload.begin(), packet.m_oPayload.end());
        }
        EXPECT_EQ(frame, joined);
        EXPECT_TRUE(LineIsQuiet());
    }
}

TEST_F(UartConnectTest, PacketsOfALongFrameAreAssembledAcrossRepeatsAndPauses) {
    const Bytes frame = Pattern(2000, 5);
    auto part = [&](int index) {
        // Part 0 holds bytes 0 to 511 with 3 packets following; part 3 holds bytes 1536 to 1999
        // with none following. The parts share sequence 20, so the following count is what tells
        // them apart.
        const int begin = index * 512;
        const int end = std::min(2000, begin + 512);
        return SerialPacket('R', 20, static_cast<uint16_t>(3 - index),
                            Bytes(frame.begin() + begin, frame.begin() + end));
    };
    FarEndWrites({part(0), part(1), part(1)});
    // The rest comes later: the frame waits for it across receives that find nothing.
    Bytes buffer(4096);
    // These calls take in parts 0 and 1 and drop the repeated part 1. The assembly lives in the
    // connector and not in this buffer, so -1 here does not lose what has already arrived.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(-1, m_oLink.Receive(buffer.data(), 4096, 10));
    FarEndWrites({part(2), part(2), part(3)});
    // Adding a repeated part a second time would make the frame longer than 2000 bytes and fail
    // this comparison.
    EXPECT_EQ(frame, ReceiveFrame(m_oLink));
    // Every packet is answered, repeats too.
    const std::vector<SerialPacket_t> acks = Acknowledgements(6);
    ASSERT_EQ(6u, acks.size());
    const int following[] = {3, 2, 2, 1, 1, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(following[i], acks[i].m_nFollowing);
    // A new frame that begins while another is incomplete replaces it.
    FarEndWrites({part(0), SerialPacket('Z', 21, 0, BytesOf("next"))});
    // Part 0 is taken as new although sequence 20 was seen before: the packet accepted last had
    // count 0, this one has 3. Sequence 21 then discards the begun frame.
    EXPECT_EQ(BytesOf("next"), ReceiveFrame(m_oLink));
}

TEST_F(UartConnectTest, FrameLargerThanTheBufferIsDropped) {
    // The first 512 bytes would fit the buffer of 600, the whole frame of 512 + 488 does not. It
    // must vanish as a whole, without its first part leaking into the frame behind it.
    const Bytes frame = Pattern(1000);
    FarEndWrites({SerialPacket('Z', 30, 1, Bytes(frame.begin(), frame.begin() + 512)),
                  SerialPacket('Z', 30, 0, Bytes(frame.begin() + 512, frame.end())),
                  SerialPacket('Z', 31, 0, BytesOf("fits"))});
    EXPECT_EQ(BytesOf("fits"), ReceiveFrame(m_oLink, 600));
}

TEST_F(UartConnectTest, UnansweredPacketIsRepeatedUntilAnswered) {
    CReceiver receiver(&m_oLink, 256);
    const Bytes frame = Pattern(100);
    std::future<int> sent =
        std::async(std::launch::async, [&] { return m_oLink.Send(frame.data(), 100, -1); });
    SerialPacket_t first;
    SerialPacket_t repeat;
    ASSERT_TRUE(ReadSerialPacket(m_oLine.Master(), &first));
    ASSERT_TRUE(ReadSerialPacket(m_oLine.Master(), &repeat));
    // Equal raw bytes mean that a repeat keeps its sequence number, which is how the far end
    // recognises it.
    EXPECT_EQ(first.m_oRaw, repeat.m_oRaw);
    // A damaged answer, and one for another packet of the frame, do not count.
    FarEndWrites(
        {SerialPacket('P', first.m_nSequence, 0, {}, true), SerialPacket('P', first.m_nSequence, 1, {})});
    ASSERT_TRUE(ReadSerialPacket(m_oLine.Master(), &repeat));
    EXPECT_EQ(first.m_oRaw, repeat.m_oRaw);
    // A wait of 0 ms just asks for the state: the send must still be pending after the two wrong
    // answers.
    EXPECT_EQ(std::future_status::timeout, sent.wait_for(std::chrono::milliseconds(0)));
    FarEndWrites({SerialPacket('P', first.m_nSequence, 0, {})});
    EXPECT_EQ(100, sent.get());
}

TEST_F(UartConnectTest, LineIsReopenedAfterTenRepeatsWhileTheReceiverRuns) {
    CReceiver receiver(&m_oLink, 256);
    const Bytes frame = Pattern(100, 9);
    std::future<int> sent =
        std::async(std::launch::async, [&] { return m_oLink.Send(frame.data(), 100, -1); });
    // Twelve copies go unanswered; the line closes for a moment after the tenth.
    int copies = 0;
    SerialPacket_t packet;
    // Reads fail while the line is closed for a moment, so the loop is bounded by time and not by
    // a number of failed reads.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (copies < 12 && std::chrono::steady_clock::now() < deadline) {
        if (ReadSerialPacket(m_oLine.Master(), &packet, 100))
            ++copies;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(12, copies);
    // Twelve copies are past the re-opening after the tenth and well below the limit of 50, so
    // this answer still finds a waiting sender. The loop ended on a successful read, so `packet`
    // holds the latest copy.
    FarEndWrites({SerialPacket('P', packet.m_nSequence, 0, {})});
    EXPECT_EQ(100, sent.get());
    // Frames still arrive through the re-opened line.
    FarEndWrites({SerialPacket('Z', 40, 0, BytesOf("after"))});
    const std::vector<Bytes> frames = receiver.WaitFrames(1);
    ASSERT_EQ(1u, frames.size());
    EXPECT_EQ(BytesOf("after"), frames[0]);
}

TEST_F(UartConnectTest, GivingUpReportsFailureAndTheLinkAsLost) {
    const Bytes frame = Pattern(100);
    Bytes sentBytes;
    {
        // The sink keeps the line drained while nobody answers. It must have stopped before the
        // test reads the same master end itself further down.
        CLineSink sink(m_oLine.Master());
        EXPECT_EQ(-1, m_oLink.Send(frame.data(), 100, -1));
        sentBytes = sink.Stop();
    }
    // The packet went out again and again (the line is re-opened every ten repeats).
    const Bytes packet = SerialPacket('R', 1, 0, frame);
    // The number of copies is checked as a range from 10 to 50 and not as an exact figure, since
    // the line is closed and opened again in between.
    EXPECT_LE(10, CountOccurrences(sentBytes, packet));
    EXPECT_GE(50, CountOccurrences(sentBytes, packet));
    // The receiver reports the lost link until a reconnection succeeds.
    Bytes buffer(256);
    // 0 stands for a lost link, whereas the -1 after the reconnection means that the link is up
    // and nothing came.
    EXPECT_EQ(0, m_oLink.Receive(buffer.data(), 256, 10));
    EXPECT_EQ(0, m_oLink.Reconnect());
    EXPECT_EQ(-1, m_oLink.Receive(buffer.data(), 256, 10));
    // An unacknowledged frame is not waited for.
    EXPECT_EQ(100, m_oLink.Send(frame.data(), 100, 5));
    SerialPacket_t sent;
    ASSERT_TRUE(ReadSerialPacket(m_oLine.Master(), &sent));
    // Mode 5 is neither 0 nor -1: the packet is of the acknowledged type, but Send returned
    // without waiting for the answer.
    EXPECT_EQ('R', sent.m_cType);
}

TEST_F(UartConnectTest, SemaphoresAreNamedAfterTheDeviceAndRemovedAtClose) {
    for (const char* name : {"/ttyLA_SendSync", "/ttyLA_AckFlag", "/ttyLA_RecvSync"}) {
        SCOPED_TRACE(name);
        const OSAL_HANDLE handle = SEMA_Open(name);
        EXPECT_NE(OSAL_INVALID_HANDLE, handle);
        if (handle != OSAL_INVALID_HANDLE)
            SEMA_Close(handle);
    }
    // TearDown closes the connector once more, so Close has to bear a second call.
    m_oLink.Close();
    for (const char* name : {"/ttyLA_SendSync", "/ttyLA_AckFlag", "/ttyLA_RecvSync"})
        EXPECT_EQ(OSAL_INVALID_HANDLE, SEMA_Open(name)) << name;
}

TEST_F(UartConnectTest, IdleReceiveComesBackSoAStopIsNoticed) {
    EXPECT_TRUE(IdleLoopStops(&m_oLink, 10));
    EXPECT_TRUE(IdleLoopStops(&m_oLink, 0));
}

TEST(UartConnect, MissingDeviceReadsAsALostLinkUntilItIsBack) {
    CPseudoLine line("ttyLC", test_support::eLINE_RAW);
    ASSERT_TRUE(line.Ready());
    line.Unplug();
    CUartConnect link;
    // A failed Open still has to keep the address, because Reconnect below takes none and must
    // find the device again.
    EXPECT_EQ(-1, link.Open(LineAddress(line).c_str()));
    Bytes buffer(64);
    EXPECT_EQ(0, link.Receive(buffer.data(), 64, 10));
    EXPECT_EQ(-1, link.Reconnect());
    EXPECT_EQ(0, link.Receive(buffer.data(), 64, 10));
    line.Plug();
    EXPECT_EQ(0, link.Reconnect());
    EXPECT_EQ(-1, link.Receive(buffer.data(), 64, 10));
    ASSERT_TRUE(WriteAll(line.Master(), SerialPacket('Z', 1, 0, BytesOf("back"))));
    EXPECT_EQ(BytesOf("back"), ReceiveFrame(link));
    link.Close();
    MUTX_Destroy("ttyLC_m");
    MUTX_Destroy("ttyLC_rm");
}

TEST(UartConnect, ConnectorsExchangeFramesOverACable) {
    CPseudoLine lineA("ttyLA", test_support::eLINE_RAW);
    CPseudoLine lineB("ttyLB", test_support::eLINE_RAW);
    ASSERT_TRUE(lineA.Ready() && lineB.Ready());
    CUartConnect a;
    CUartConnect b;
    ASSERT_EQ(0, a.Open(LineAddress(lineA, "client").c_str()));
    ASSERT_EQ(0, b.Open(LineAddress(lineB, "server").c_str()));
    {
        // The inner block ends the relay before the connectors close, while both master ends still
        // exist.
        CLineRelay cable(lineA.Master(), lineB.Master());
        ExpectFramesCrossBothWays(a, b);
    }
    a.Close();
    b.Close();
    for (const char* name : {"ttyLA_m", "ttyLA_rm", "ttyLB_m", "ttyLB_rm"})
        MUTX_Destroy(name);
}

TEST(UartConnect, ConnectorsExchangeFramesOverSocatsCable) {
    if (access("/usr/bin/socat", X_OK) != 0)
        GTEST_SKIP() << "socat is not installed";
    char acLinkA[PATH_MAX];
    char acLinkB[PATH_MAX];
    HOST_ResolvePath("/dev", acLinkA, sizeof(acLinkA));
    // The result is ignored because the directory may already be there.
    mkdir(acLinkA, 0755);
    HOST_ResolvePath("/dev/ttySA", acLinkA, sizeof(acLinkA));
    HOST_ResolvePath("/dev/ttySB", acLinkB, sizeof(acLinkB));
    // Raw mode passes bytes unchanged, and without echo the packets written to an end do not come
    // back to their sender.
    const std::string endA = std::string("pty,raw,echo=0,link=") + acLinkA;
    const std::string endB = std::string("pty,raw,echo=0,link=") + acLinkB;
    const pid_t socat = fork();
    if (socat == 0) {
        execl("/usr/bin/socat", "socat", endA.c_str(), endB.c_str(), static_cast<char*>(nullptr));
        // Reached when execl fails. _exit leaves at once, so the child does not run the test
        // program's exit handlers.
        _exit(127);
    }
    ASSERT_GT(socat, 0);
    // socat creates the links some time after the fork; the loop gives it up to 1000 * 5 ms, about
    // 5 seconds, to produce both.
    for (int i = 0; i < 1000 && (access(acLinkA, F_OK) != 0 || access(acLinkB, F_OK) != 0); ++i)
        usleep(5000);
    CUartConnect a;
    CUartConnect b;
    // EXPECT and not ASSERT from here on: the test must go on to the end, where socat is stopped
    // and reaped.
    EXPECT_EQ(0, a.Open("client/:/dev/ttySA:115200"));
    EXPECT_EQ(0, b.Open("server/:/dev/ttySB:115200"));
    ExpectFramesCrossBothWays(a, b);
    a.Close();
    b.Close();
    kill(socat, SIGTERM);
    waitpid(socat, nullptr, 0);
    for (const char* name : {"ttySA_m", "ttySA_rm", "ttySB_m", "ttySB_rm"})
        MUTX_Destroy(name);
}

TEST(UartConnect, IsRegisteredUnderItsClassName) {
    std::unique_ptr<IConnect> link(ConnectForName("CUartConnect"));
    ASSERT_NE(nullptr, link);
    EXPECT_NE(nullptr, dynamic_cast<CUartConnect*>(link.get()));
}
