#pragma once
// A link over UDP: every frame is four datagrams, 0xAA; 0x55; the payload length (u16,
// little-endian); the payload. The server listens on its configured address and answers only
// its configured client (from whatever port that client sends); a client sends to the server
// and hears only the server. Address: see link/link_address.h.
#include <netinet/in.h>

#include <mutex>
#include <vector>

#include "link/iconnect.h"
#include "link/link_address.h"

class CUdpConnect : public IConnect {
public:
    CUdpConnect();
    ~CUdpConnect() override;
    CUdpConnect(const CUdpConnect&) = delete;
    CUdpConnect& operator=(const CUdpConnect&) = delete;

    // Keeps the address; 0.
    int Open(const char* address) override;
    int Close() override;
    // The payload datagram's byte count; 0 when a server has not heard its client yet; -1 when
    // the frame cannot be sent (not connected, longer than a datagram, a failed send).
    // `timeout` is not used: datagrams do not wait.
    int Send(const void* data, int length, int timeout) override;
    // One whole frame from the peer: its length, or -1 when none was complete within
    // `timeout` (a frame that does not fit `size` is dropped). A frame cut by the time-out is
    // finished by the next call. Datagrams of other hosts are ignored. 0 only without a socket
    // (Connect failed or not called), so that the caller reconnects.
    int Receive(void* buffer, int size, int timeout) override;
    const char* GetName() override;

    // Creates the socket (a send buffer of 4096 bytes, a receive buffer that holds a few of the
    // largest frames). Server: binds to its address; a client sends
    // a frame of four zero bytes so that the server learns where it is. 0 or -1.
    int Connect() override;
    int Disconnect() override { return 0; }
    // UDP has no connection to restore: 0 once the socket is set up; before that (a failed
    // Connect) it tries Connect again.
    int Reconnect() override;

private:
    enum eStage { eSTAGE_PREAMBLE, eSTAGE_SECOND, eSTAGE_LENGTH, eSTAGE_PAYLOAD };

    // Whether a datagram from `source` belongs to this link.
    bool IsPeer(const struct sockaddr_in& source) const;
    // Feeds one datagram to the frame assembly; true when it completed a frame that fits `size`.
    bool TakeDatagram(const char* data, int length, int size);
    int CloseSocket();

    // The link worker sets up and closes the socket and learns the peer; the sending thread reads
    // them. What m_oLock guards: the socket, the server flag, the destination and the peer.
    std::mutex m_oLock;
    int m_nSocket;
    char* m_pcAddress;
    int m_nServer;
    struct sockaddr_in m_sDestination;  // the server, for a client
    struct sockaddr_in m_sPeer;         // the source of the last datagram of the peer
    int m_nPeerKnown;
    LinkNetAddress_t m_sAddress;  // the link worker's own
    eStage m_eStage;
    int m_nAnnounced;
    std::vector<char> m_oDatagram;
};
