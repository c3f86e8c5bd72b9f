#include "link/link_test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <functional>

#include "link/crc.h"
#include "osal/host.h"

namespace {

// Waits for input on `fd` at most `ms`: true when there is some.
bool WaitInput(int fd, int ms) {
    struct pollfd entry = {fd, POLLIN, 0};
    return poll(&entry, 1, ms) > 0 && (entry.revents & POLLIN);
}

// Polls `ready` for at most ten seconds (a generous bound for a loaded machine).
bool WaitUntil(const std::function<bool()>& ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ready() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return ready();
}

void PutU16(Bytes* out, uint16_t value) {
    out->push_back(static_cast<uint8_t>(value));
    out->push_back(static_cast<uint8_t>(value >> 8));
}

}  // namespace

Bytes BytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes Pattern(int length, int seed) {
    Bytes data(length);
    for (int i = 0; i < length; ++i)
        data[i] = static_cast<uint8_t>((i * 7 + seed) & 0xFF);
    return data;
}

int BoundSocket(int type, const char* ip, int port) {
    const int s = socket(AF_INET, type, 0);
    if (s < 0)
        return -1;
    int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    struct sockaddr_in address;
    memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, ip, &address.sin_addr);
    if (bind(s, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) != 0) {
        close(s);
        return -1;
    }
    return s;
}

int LocalPort(int socket) {
    struct sockaddr_in address;
    socklen_t length = sizeof(address);
    if (getsockname(socket, reinterpret_cast<struct sockaddr*>(&address), &length) != 0)
        return -1;
    return ntohs(address.sin_port);
}

int FreeLoopbackPort(int type) {
    const int s = BoundSocket(type, "127.0.0.1", 0);
    const int port = LocalPort(s);
    close(s);
    return port;
}

Bytes ReadStream(int fd, int length, int ms) {
    Bytes data(length);
    int n = 0;
    while (n < length && WaitInput(fd, ms)) {
        const ssize_t r = read(fd, data.data() + n, length - n);
        if (r <= 0)
            break;
        n += static_cast<int>(r);
    }
    data.resize(n);
    return data;
}

Bytes ReadQuiet(int fd, int ms) {
    Bytes data;
    uint8_t buffer[4096];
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
    m_oThread = std::thread([this] {
        Bytes buffer(m_nSize);
        while (!m_bStop) {
            const int n = m_poConnect->Receive(buffer.data(), m_nSize, m_nTimeout);
            if (n > 0) {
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
    if (m_oThread.joinable())
        m_oThread.join();
}

std::vector<Bytes> CReceiver::WaitFrames(size_t count, int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_oLock);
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
    const bool bRounds = WaitUntil([&] { return nRounds >= 3; });
    bStop = true;
    const bool bStopped = WaitUntil([&] { return bDone.load(); });
    if (!bStopped)
        link->Close();  // ends a receive that would block for good, so the thread can be joined
    worker.join();
    return bRounds && bStopped;
}

CPseudoLine::CPseudoLine(const char* name) : m_oName(name), m_nMaster(-1) {
    char acSlave[PATH_MAX];
    int nSlave = -1;
    if (openpty(&m_nMaster, &nSlave, acSlave, nullptr, nullptr) != 0)
        return;
    // Raw from the start, so that nothing written before the connector opens is echoed.
    struct termios settings;
    tcgetattr(nSlave, &settings);
    cfmakeraw(&settings);
    tcsetattr(nSlave, TCSANOW, &settings);
    close(nSlave);
    m_oSlave = acSlave;
    Plug();
}

CPseudoLine::~CPseudoLine() {
    if (m_nMaster >= 0)
        close(m_nMaster);
    Unplug();
}

std::string CPseudoLine::Address(const char* role, int rate) const {
    return std::string(role) + "/:/dev/" + m_oName + ":" + std::to_string(rate);
}

void CPseudoLine::Plug() {
    char acPath[PATH_MAX];
    HOST_ResolvePath("/dev", acPath, sizeof(acPath));
    mkdir(acPath, 0755);
    HOST_ResolvePath(("/dev/" + m_oName).c_str(), acPath, sizeof(acPath));
    unlink(acPath);
    m_oLink = symlink(m_oSlave.c_str(), acPath) == 0 ? acPath : "";
}

void CPseudoLine::Unplug() {
    if (!m_oLink.empty())
        unlink(m_oLink.c_str());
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
        if (poll(entries, 2, 5) <= 0)
            continue;
        bool bMoved = false;
        for (int i = 0; i < 2; ++i) {
            if (!(entries[i].revents & POLLIN))
                continue;
            const ssize_t r = read(entries[i].fd, buffer, sizeof(buffer));
            if (r > 0) {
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
    uint32_t crc = CRC_GenerateCrcPacket(packet.data(), static_cast<int>(packet.size()));
    if (spoilCrc)
        crc ^= 0x1;
    PutU16(&packet, static_cast<uint16_t>(crc));
    PutU16(&packet, static_cast<uint16_t>(crc >> 16));
    packet.insert(packet.end(), 4, 0);
    return packet;
}

bool ReadSerialPacket(int fd, SerialPacket_t* packet, int ms) {
    Bytes first;
    do {
        first = ReadStream(fd, 1, ms);
        if (first.empty())
            return false;
    } while (first[0] == 0);
    Bytes header = ReadStream(fd, 7, ms);
    if (first[0] != 0xAA || header.size() != 7)
        return false;
    header.insert(header.begin(), first[0]);
    const int length = header[6] | (header[7] << 8);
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
