/*
 * Gives the connector tests a far end that they control byte by byte: raw reads and writes on
 * descriptors, and serial packets assembled and taken apart without the connector's own code. Two
 * classes run background threads, one collecting the frames a connector receives, the other
 * passing bytes between two lines. Both threads watch an atomic stop flag and are joined before
 * their object goes away, so the connector or descriptors handed to them must outlive the object.
 */
#include "link/link_test_support.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>

#include "link/crc.h"

namespace {

using test_support::WaitInput;

// Polls `ready` for at most ten seconds (a generous bound for a loaded machine).
bool WaitUntil(const std::function<bool()>& ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ready() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Asked once more after the loop, so a condition that came true during the last sleep still
    // counts.
    return ready();
}

void PutU16(Bytes* out, uint16_t value) {
    // Low byte first: 0x1234 is stored as 0x34, 0x12.
    out->push_back(static_cast<uint8_t>(value));
    out->push_back(static_cast<uint8_t>(value >> 8));
}

}  // namespace

Bytes BytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes Pattern(int length, int seed) {
    Bytes data(length);
    // 7 is odd, so 256 consecutive bytes run through every value once. With seed 0, 0xAA comes at
    // index 134 (134 * 7 = 938 = 3 * 256 + 170). A shorter pattern holds only some of the values.
    for (int i = 0; i < length; ++i)
        data[i] = static_cast<uint8_t>((i * 7 + seed) & 0xFF);
    return data;
}

std::string LoopbackAddress(const char* role, const char* client, int port) {
    std::string text = std::string(role) + "/";
    if (client != nullptr)
        text += std::string(client) + "/";
    return text + "127.0.0.1:" + std::to_string(port);
}

Bytes ReadQuiet(int fd, int ms) {
    Bytes data;
    uint8_t buffer[4096];
    // The wait starts afresh after each read, so `ms` bounds the silence and not the total time.
    while (WaitInput(fd, ms)) {
        const ssize_t r = read(fd, buffer, sizeof(buffer));
        if (r <= 0)
            break;
        data.insert(data.end(), buffer, buffer + r);
    }
    return data;
}

Bytes ReadDatagram(int socket, int ms) {
    if (!WaitInput(socket, ms))
        return Bytes();
    // Larger than any UDP payload, so a datagram is never cut short.
    Bytes data(65536);
    const ssize_t r = recv(socket, data.data(), data.size(), 0);
    data.resize(r > 0 ? r : 0);
    return data;
}

bool WriteAll(int fd, const Bytes& data) {
    size_t n = 0;
    while (n < data.size()) {
        const ssize_t r = write(fd, data.data() + n, data.size() - n);
        if (r <= 0)
            return false;
        n += static_cast<size_t>(r);
    }
    return true;
}

CReceiver::CReceiver(IConnect* connect, int size, int timeout)
    : m_poConnect(connect), m_nSize(size), m_nTimeout(timeout), m_bStop(false) {
    // Started in the constructor body, when the flag, the lock and the frame list already exist
    // for the thread to use.
    m_oThread = std::thread([this] {
        Bytes buffer(m_nSize);
        while (!m_bStop) {
            const int n = m_poConnect->Receive(buffer.data(), m_nSize, m_nTimeout);
            if (n > 0) {
                // Held only while a frame is stored and not during Receive, so WaitFrames never
                // waits for a blocking receive.
                std::lock_guard<std::mutex> lock(m_oLock);
                m_oFrames.emplace_back(buffer.begin(), buffer.begin() + n);
            } else if (n == 0) {
                // A lost link: the broker's worker waits and reconnects; the tests that get
                // here reconnect on their own.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    });
}

CReceiver::~CReceiver() {
    Stop();
}

void CReceiver::Stop() {
    m_bStop = true;
    // Not joinable after the first join, which lets the destructor call Stop again after a test
    // has done so.
    if (m_oThread.joinable())
        m_oThread.join();
}

std::vector<Bytes> CReceiver::WaitFrames(size_t count, int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_oLock);
            // On a time-out the list holds fewer than `count` frames, so callers have to check its
            // size. It is copied while the lock is held, as the thread may still append.
            if (m_oFrames.size() >= count || std::chrono::steady_clock::now() > deadline)
                return m_oFrames;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool IdleLoopStops(IConnect* link, int timeout) {
    std::atomic<bool> bStop(false);
    std::atomic<int> nRounds(0);
    std::atomic<bool> bDone(false);
    std::thread worker([&] {
        char buffer[256];
        while (!bStop) {
            link->Receive(buffer, sizeof(buffer), timeout);
            ++nRounds;
        }
        bDone = true;
    });
    // Three finished rounds show that Receive came back repeatedly, not just once.
    const bool bRounds = WaitUntil([&] { return nRounds >= 3; });
    bStop = true;
    // The flag is polled before the join, because joining a thread stuck in Receive would hang the
    // test instead of failing it.
    const bool bStopped = WaitUntil([&] { return bDone.load(); });
    if (!bStopped)
        link->Close();  // ends a receive that would block for good, so the thread can be joined
    worker.join();
    return bRounds && bStopped;
}

std::string LineAddress(const CPseudoLine& line, const char* role, int rate) {
    return std::string(role) + "/:" + line.RobotPath() + ":" + std::to_string(rate);
}

CLineRelay::CLineRelay(int masterA, int masterB) : m_nA(masterA), m_nB(masterB), m_bStop(false) {
    m_oThread = std::thread([this] { Run(); });
}

CLineRelay::~CLineRelay() {
    m_bStop = true;
    m_oThread.join();
}

void CLineRelay::Run() {
    uint8_t buffer[4096];
    while (!m_bStop) {
        struct pollfd entries[2] = {{m_nA, POLLIN, 0}, {m_nB, POLLIN, 0}};
        // The short limit lets the loop see the stop flag on silent lines. An interrupted poll is
        // simply repeated.
        if (poll(entries, 2, 5) <= 0)
            continue;
        bool bMoved = false;
        for (int i = 0; i < 2; ++i) {
            if (!(entries[i].revents & POLLIN))
                continue;
            const ssize_t r = read(entries[i].fd, buffer, sizeof(buffer));
            if (r > 0) {
                // Bytes read from one master are written to the other.
                WriteAll(i == 0 ? m_nB : m_nA, Bytes(buffer, buffer + r));
                bMoved = true;
            }
        }
        // A master whose slave is closed for a moment (a reconnection) reports a hang-up.
        if (!bMoved)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

Bytes SerialPacket(char type, uint16_t sequence, uint16_t following, const Bytes& payload, bool spoilCrc) {
    Bytes packet = {0xAA, static_cast<uint8_t>(type)};
    PutU16(&packet, sequence);
    PutU16(&packet, following);
    PutU16(&packet, static_cast<uint16_t>(payload.size()));
    packet.insert(packet.end(), payload.begin(), payload.end());
    // Taken before the CRC is appended, so it covers the header and payload only. A payload of 3
    // bytes gives 8 + 3 + 4 + 4 = 19 bytes in all.
    uint32_t crc = CRC_GenerateCrcPacket(packet.data(), static_cast<int>(packet.size()));
    if (spoilCrc)
        crc ^= 0x1;
    PutU16(&packet, static_cast<uint16_t>(crc));
    PutU16(&packet, static_cast<uint16_t>(crc >> 16));
    packet.insert(packet.end(), 4, 0);
    return packet;
}

// Does not verify the CRC; the whole packet is left in m_oRaw for the caller to examine.
bool ReadSerialPacket(int fd, SerialPacket_t* packet, int ms) {
    Bytes first;
    do {
        first = ReadStream(fd, 1, ms);
        if (first.empty())
            return false;
    } while (first[0] == 0);
    // The first byte was read alone to skip zeros, so seven more complete the header of eight.
    Bytes header = ReadStream(fd, 7, ms);
    if (first[0] != 0xAA || header.size() != 7)
        return false;
    header.insert(header.begin(), first[0]);
    const int length = header[6] | (header[7] << 8);
    // Beyond the payload come four CRC bytes and four zeros.
    const Bytes rest = ReadStream(fd, length + 8, ms);
    if (static_cast<int>(rest.size()) != length + 8)
        return false;
    packet->m_cType = static_cast<char>(header[1]);
    packet->m_nSequence = static_cast<uint16_t>(header[2] | (header[3] << 8));
    packet->m_nFollowing = static_cast<uint16_t>(header[4] | (header[5] << 8));
    packet->m_oPayload.assign(rest.begin(), rest.begin() + length);
    packet->m_oRaw = header;
    packet->m_oRaw.insert(packet->m_oRaw.end(), rest.begin(), rest.end());
    return true;
}
