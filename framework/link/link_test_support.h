#pragma once
// Helpers of the link connector tests: raw peers on loopback and on pseudo-terminal lines that
// stand in for serial devices under the robot root, and serial packets built and read by hand.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/iconnect.h"
#include "support/loopback_socket.h"
#include "support/pseudo_line.h"
#include "support/read_stream.h"

typedef std::vector<uint8_t> Bytes;

using test_support::BoundSocket;
using test_support::CPseudoLine;
using test_support::FreeLoopbackPort;
using test_support::LocalPort;
using test_support::ReadStream;

Bytes BytesOf(const std::string& text);
// `length` bytes of a pattern that holds every byte value, 0xAA and 0x55 included.
Bytes Pattern(int length, int seed = 0);

// The connector address "<role>/[<client ip>/]127.0.0.1:<port>".
std::string LoopbackAddress(const char* role, const char* client, int port);
// Reads everything that arrives until `ms` pass without input.
Bytes ReadQuiet(int fd, int ms);
// One datagram within `ms`, or an empty result.
Bytes ReadDatagram(int socket, int ms = 5000);
bool WriteAll(int fd, const Bytes& data);

// Receives frames on a thread until stopped, as the broker's link worker does, keeping them.
class CReceiver {
public:
    CReceiver(IConnect* connect, int size, int timeout = 10);
    ~CReceiver();
    // Waits until `count` frames arrived (at most `ms`); the frames so far.
    std::vector<Bytes> WaitFrames(size_t count, int ms = 10000);
    void Stop();

private:
    IConnect* m_poConnect;
    int m_nSize;
    int m_nTimeout;
    std::atomic<bool> m_bStop;
    std::mutex m_oLock;
    std::vector<Bytes> m_oFrames;
    std::thread m_oThread;
};

// Runs the broker's receive loop (Receive with `timeout` until stopped) on an idle link: true
// when the receives came back again and again and the loop ended soon after it was stopped.
bool IdleLoopStops(IConnect* link, int timeout);

// The connector address of a line: "<role>/:/dev/<name>:<rate>".
std::string LineAddress(const CPseudoLine& line, const char* role = "client", int rate = 460800);

// Copies bytes between the master ends of two lines, so that two connectors talk as over a
// cable.
class CLineRelay {
public:
    CLineRelay(int masterA, int masterB);
    ~CLineRelay();

private:
    void Run();
    int m_nA;
    int m_nB;
    std::atomic<bool> m_bStop;
    std::thread m_oThread;
};

// A serial packet built by hand: header, payload, CRC-32 (spoilt on request), four zeros.
Bytes SerialPacket(char type, uint16_t sequence, uint16_t following, const Bytes& payload,
                   bool spoilCrc = false);

struct SerialPacket_t {
    char m_cType;
    uint16_t m_nSequence;
    uint16_t m_nFollowing;
    Bytes m_oPayload;
    Bytes m_oRaw;  // every byte of the packet, trailer included
};
// Reads the next packet from a master end (zero bytes before it are skipped); false when none
// arrived within `ms`.
bool ReadSerialPacket(int fd, SerialPacket_t* packet, int ms = 5000);
