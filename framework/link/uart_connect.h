#pragma once
// A link over the serial line between boards. A frame travels as packets of at most 512
// payload bytes: 0xAA, type ('R' acknowledged, 'Z' not acknowledged, 'P' acknowledgement),
// u16 sequence, u16 number of packets of the same frame that follow, u16 payload length, the
// payload, CRC-32 of all that, four zero bytes (integers little-endian). A frame sent with
// time-out -1 waits for the acknowledgement of each packet, repeating it every 10 ms,
// re-opening the line after every 10 repeats and giving the frame up after 50.
//
// Address: see link/link_address.h. With D the device's short name ("/ttymxc2"), the connector
// owns the semaphores D + "_SendSync" (one packet on the line at a time), D + "_AckFlag" and
// D + "_RecvSync" (the receiver's hold on the line, which a reconnection takes).
//
// One thread sends frames, one receives; the receiving thread must run for acknowledgements to
// reach a waiting sender.
#include <sys/time.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "driver/uart_device_driver.h"
#include "link/iconnect.h"
#include "link/link_address.h"
#include "osac/semaphore.h"

class CUartConnect : public IConnect {
public:
    static constexpr int UART_MAX_PAYLOAD = 512;
    static constexpr int UART_RETRY_LIMIT = 50;
    static constexpr int UART_ACK_WAIT_MS = 10;
    static constexpr int UART_RECONNECT_EVERY = 10;

    CUartConnect();
    ~CUartConnect() override;
    CUartConnect(const CUartConnect&) = delete;
    CUartConnect& operator=(const CUartConnect&) = delete;

    // Opens the line (the serial driver) and creates the semaphores. 0, or -1 when the address
    // is wrong or the device cannot be opened (the link then counts as disconnected, so that
    // the receiver reports it and Reconnect tries again).
    int Open(const char* address) override;
    // Closes the line and removes the semaphores; 0.
    int Close() override;
    // Sends one frame; `mode` is the frame's time-out: 0 sends unacknowledged packets, -1 waits
    // for each packet's acknowledgement, any other value sends acknowledged packets without
    // waiting. `length`, or -1 when a packet could not be written or was given up (the link is
    // then marked disconnected).
    int Send(const void* data, int length, int mode) override;
    // One whole frame: its length; -1 when none completed while input kept arriving within
    // `timeout` ms of each byte; 0 when the link is marked disconnected. A frame that does not
    // fit `size` is dropped; one whose packets straddle calls is finished by a later call.
    int Receive(void* buffer, int size, int timeout) override;
    const char* GetName() override;

    // A client greets the other side with an acknowledgement of sequence 0; 0.
    int Connect() override;
    int Disconnect() override { return 0; }
    // Re-opens the line while both directions pause. 0, or -1 (the link stays disconnected).
    int Reconnect() override;

    // An acknowledgement packet, written under the send lock: the driver's write result.
    int SendAckPacket(uint16_t sequence, uint16_t following);
    // Four zero bytes.
    int SendDummyPacket();
    // Returns once no reconnection is in progress or the link is marked disconnected.
    void WaitUntilReconnect();

    static uint32_t MakeCrc(const void* header, int headerLength, const void* data, int dataLength);

private:
    enum eRead { eREAD_FAILED, eREAD_SKIPPED, eREAD_PACKET };

    int OpenDevice();
    int WritePacket(const uint8_t* packet, int length);
    // Writes one packet until it is delivered: false when it had to be given up.
    bool DeliverPacket(const uint8_t* packet, int length, uint16_t sequence, uint16_t following,
                       bool waitAck);
    bool AwaitAck();
    void TakeAck(uint16_t sequence, uint16_t following);
    // Reads one packet into m_abPacket under the receive lock.
    eRead ReadPacket(int byteWait, int size);
    eRead ReadPacketLocked(int byteWait, int size);
    int ReadBytes(uint8_t* into, int length, int ms);
    void NoteStrayByte(int size, int readResult);
    // Adds a received data packet to the frame being assembled: the frame's length once it is
    // complete and fits `size`, 0 otherwise.
    int AcceptData(uint16_t sequence, uint16_t following, const uint8_t* payload, int length, int size);

    CUartDeviceDriver* m_poDriver;
    char* m_pcAddress;
    int m_nServer;
    OSAC::CSemaphore m_oSendSync;
    OSAC::CSemaphore m_oAckSync;
    int m_nWaitingAck;
    uint16_t m_nLastAckSequence;
    uint16_t m_nLastAcceptedSequence;
    uint16_t m_nRetryCount;
    int m_nMaxPayload;
    int m_nRetryLimit;
    int m_nAckWait;
    uint16_t m_nSendSequence;
    std::atomic<uint8_t> m_nDisconnected;
    OSAC::CSemaphore m_oRecvSync;

    LinkSerialAddress_t m_sAddress;
    std::atomic<int> m_nReconnecting;
    // The acknowledgement handshake between the receiving and the sending thread.
    std::mutex m_oAckLock;
    uint16_t m_nLastAckFollowing;
    uint16_t m_nExpectSequence;
    uint16_t m_nExpectFollowing;
    int m_nAcked;
    // A repeat is a packet with the sequence and the following count of the last one accepted:
    // the packets of one frame share the sequence and differ in the count.
    int m_nAccepted;
    uint16_t m_nLastAcceptedFollowing;
    // The frame being assembled, which may span several receive calls.
    int m_nAssembling;
    uint16_t m_nAssemblySequence;
    uint16_t m_nAssemblyFollowing;
    int m_nAssembled;
    std::vector<char> m_oFrame;
    // Stray bytes before a preamble: how many in the current run, and when the run began.
    int m_nStrayCount;
    struct timeval m_sStrayStart;

    uint8_t m_abPacket[8 + UART_MAX_PAYLOAD + 4];
    uint8_t m_abSendPacket[8 + UART_MAX_PAYLOAD + 8];
};
