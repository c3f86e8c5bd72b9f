/*
 * Carries frames over UDP, each as four datagrams: 0xAA, 0x55, a two-byte little-endian length and
 * the payload. Open merely stores the address; Connect parses it, binds a new socket and, on a
 * client, sends a first small frame from which the server learns where to answer. Receive passes
 * each datagram from the configured peer to a stage machine that finds the frame borders. The
 * socket, the peer and the destination are handed between threads under m_oLock.
 */
#include "link/udp_connect.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "link/link_wait.h"
#include "osac/name_copy.h"
#include "osal/debug.h"
#include "osal/socket.h"
#include "registry/class_entry.h"

namespace {

constexpr int kSendBuffer = 4096;
// Room for a few frames of the largest size: with 4096 bytes the system drops every datagram
// of more than a few kilobytes that arrives behind the three small ones of its frame.
constexpr int kReceiveBuffer = 4 * 65536;
// One more than the largest length that two bytes can announce, 65535.
constexpr int kLargestDatagram = 65536;
constexpr uint8_t kPreamble = 0xAA;
constexpr uint8_t kSecond = 0x55;

}  // namespace

CUdpConnect::CUdpConnect()
    : m_nSocket(-1),
      m_pcAddress(nullptr),
      m_nServer(0),
      m_sDestination(),
      m_sPeer(),
      m_nPeerKnown(0),
      m_sAddress(),
      m_eStage(eSTAGE_PREAMBLE),
      m_nAnnounced(0) {}

CUdpConnect::~CUdpConnect() {
    CloseSocket();
    OSAC::FreeName(m_pcAddress);
}

// The address is not checked here: null is stored as an empty name, and a wrong address is
// reported by Connect.
int CUdpConnect::Open(const char* address) {
    OSAC::FreeName(m_pcAddress);
    m_pcAddress = OSAC::CopyName(address != nullptr ? address : "", "m_pcAddress", __func__, __LINE__);
    return 0;
}

int CUdpConnect::Close() {
    CloseSocket();
    return 0;
}

const char* CUdpConnect::GetName() {
    return m_pcAddress != nullptr ? m_pcAddress : "";
}

// -1 when no socket is open. Takes m_oLock itself, and std::mutex is not recursive, so callers
// must not hold it.
int CUdpConnect::CloseSocket() {
    std::lock_guard<std::mutex> lock(m_oLock);
    if (m_nSocket < 0)
        return -1;
    const int nResult = SOCK_Close(m_nSocket);
    m_nSocket = -1;
    return nResult;
}

int CUdpConnect::Connect() {
    CloseSocket();
    if (LINK_ParseNetAddress(GetName(), &m_sAddress) != 0) {
        DEBG_Print(eDEBG_ERROR, "CUdpConnect: wrong address (%s).\n", GetName());
        return -1;
    }
    {
        std::lock_guard<std::mutex> lock(m_oLock);
        m_nServer = m_sAddress.m_nServer;
    }
    if (m_sAddress.m_nServer && !m_sAddress.m_nHasClient) {
        DEBG_Print(eDEBG_ERROR, "CUdpConnect(%s): a server needs the address of its client.\n", GetName());
        return -1;
    }
    const int nSocket = SOCK_Create(eSOCK_UDP);
    if (nSocket < 0)
        return -1;
    SOCK_SetSendBufferSize(nSocket, kSendBuffer);
    SOCK_SetReceiveBufferSize(nSocket, kReceiveBuffer);

    struct sockaddr_in local;
    memset(&local, 0, sizeof(local));
    local.sin_family = AF_INET;
    // Stays 0 for a client without an address of its own: nothing is bound and the system picks
    // the local end.
    int nBound = 0;
    if (m_sAddress.m_nServer) {
        local = m_sAddress.m_sServer;
        nBound = SOCK_Bind(nSocket, reinterpret_cast<struct sockaddr*>(&local), sizeof(local));
    } else if (m_sAddress.m_nHasClient) {
        // The port is still 0 from the memset, so a client's address is fixed but the system
        // chooses its port.
        local.sin_addr = m_sAddress.m_sClient;
        nBound = SOCK_Bind(nSocket, reinterpret_cast<struct sockaddr*>(&local), sizeof(local));
    }
    if (nBound != 0) {
        DEBG_Print(eDEBG_ERROR, "CUdpConnect(%s): bind failed (%d).\n", GetName(), errno);
        SOCK_Close(nSocket);
        return -1;
    }
    {
        // The new socket is handed over whole: a send sees the old link or the new one.
        std::lock_guard<std::mutex> lock(m_oLock);
        // Forgets the peer of the old socket. A server then sends nothing until its client has
        // been heard again.
        m_nPeerKnown = 0;
        m_sDestination = m_sAddress.m_sServer;
        m_nSocket = nSocket;
    }
    // A frame half read from the old socket must not be continued with datagrams of the new one.
    m_eStage = eSTAGE_PREAMBLE;
    m_oDatagram.resize(kLargestDatagram);
    if (!m_sAddress.m_nServer) {
        const char acHello[4] = {0, 0, 0, 0};
        // Called after the lock above is released, since Send takes it too. Its result is ignored:
        // the link counts as connected even if this frame is lost.
        Send(acHello, sizeof(acHello), IPORT_NONBLOCK_TIMEOUT);
    }
    return 0;
}

int CUdpConnect::Reconnect() {
    return m_nSocket < 0 ? Connect() : 0;
}

// The time-out is not used. Returns the result of the payload datagram, -1 on failure, or 0 with
// nothing sent while a server has not yet heard its client.
int CUdpConnect::Send(const void* data, int length, int) {
    if (length < 0 || length > 0xFFFF || (data == nullptr && length > 0))
        return -1;
    // Held for the whole frame: the link worker cannot close or replace the socket under it.
    std::lock_guard<std::mutex> lock(m_oLock);
    if (m_nSocket < 0)
        return -1;
    struct sockaddr_in to;
    if (m_nPeerKnown)
        to = m_sPeer;
    else if (!m_nServer)
        to = m_sDestination;
    else
        return 0;
    // Low byte first: 300 = 0x012C goes out as 2C 01.
    const uint8_t abLength[2] = {static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8)};
    const struct {
        const void* m_pData;
        int m_nLength;
    } datagrams[] = {{&kPreamble, 1}, {&kSecond, 1}, {abLength, 2}, {data, length}};
    int nResult = -1;
    for (const auto& datagram : datagrams) {
        nResult =
            SOCK_Sendto(m_nSocket, datagram.m_pData != nullptr ? datagram.m_pData : "", datagram.m_nLength, 0,
                        reinterpret_cast<const struct sockaddr*>(&to), sizeof(to));
        // A frame missing a datagram is refused by the receiver anyway.
        if (nResult < 0)
            return -1;
    }
    return nResult;
}

// A server compares the address alone, as the client's port may be chosen by the system; a client
// compares the port as well.
bool CUdpConnect::IsPeer(const struct sockaddr_in& source) const {
    if (m_sAddress.m_nServer)
        return source.sin_addr.s_addr == m_sAddress.m_sClient.s_addr;
    return source.sin_addr.s_addr == m_sDestination.sin_addr.s_addr &&
           source.sin_port == m_sDestination.sin_port;
}

// True when the datagram is a complete, non-empty payload that fits `size`. The stage falls back
// to the start before anything is checked, so a datagram that does not fit its stage is tested
// below as a possible new preamble. With 300 bytes announced, a lone 0xAA starts the next frame;
// with 1 byte announced, the same 0xAA is the payload.
bool CUdpConnect::TakeDatagram(const char* data, int length, int size) {
    const auto* pbData = reinterpret_cast<const uint8_t*>(data);
    const eStage eWas = m_eStage;
    m_eStage = eSTAGE_PREAMBLE;
    switch (eWas) {
        case eSTAGE_PAYLOAD:
            if (length != m_nAnnounced)
                break;  // not the announced payload: perhaps the start of the next frame
            if (length > size) {
                DEBG_Print(eDEBG_ERROR,
                           "CUdpConnect(%s): frame of %d bytes dropped, receive buffer holds %d.\n",
                           GetName(), length, size);
                return false;
            }
            // An empty frame carries nothing; 0 would read as a lost link.
            return length > 0;
        case eSTAGE_LENGTH:
            if (length == 2) {
                m_nAnnounced = pbData[0] | (pbData[1] << 8);
                m_eStage = eSTAGE_PAYLOAD;
                return false;
            }
            break;
        case eSTAGE_SECOND:
            if (length == 1 && pbData[0] == kSecond) {
                m_eStage = eSTAGE_LENGTH;
                return false;
            }
            break;
        case eSTAGE_PREAMBLE:
            break;
    }
    if (length == 1 && pbData[0] == kPreamble)
        m_eStage = eSTAGE_SECOND;
    return false;
}

// 0 means there is no socket, -1 a time-out or an error. The stage is kept in the object, so a
// frame cut off by the time-out can be finished by a later call.
int CUdpConnect::Receive(void* buffer, int size, int timeout) {
    if (m_nSocket < 0)
        return 0;
    if (buffer == nullptr)
        return -1;
    const LinkDeadline_t deadline = LINK_MakeDeadline(timeout);
    for (;;) {
        if (LINK_WaitReadable(m_nSocket, deadline) != 1)
            return -1;
        struct sockaddr_in source;
        int nSourceLength = sizeof(source);
        // A socket reported as readable may still have nothing to deliver, so the read must not
        // block; such a read goes back to waiting until the deadline.
        const int n = SOCK_ReceiveFrom(m_nSocket, m_oDatagram.data(), kLargestDatagram, MSG_DONTWAIT,
                                       reinterpret_cast<struct sockaddr*>(&source), &nSourceLength);
        if (n < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return -1;
        } else if (!IsPeer(source)) {
            char acFrom[INET_ADDRSTRLEN];
            DEBG_Print(eDEBG_INFO, "CUdpConnect(%s): datagram from %s:%d ignored.\n", GetName(),
                       LINK_AddressText(source.sin_addr, acFrom, sizeof(acFrom)), ntohs(source.sin_port));
        } else {
            {
                std::lock_guard<std::mutex> lock(m_oLock);
                // Noted for each datagram from the peer, before its content is looked at, so that
                // answers follow a client whose port has changed.
                m_sPeer = source;
                m_nPeerKnown = 1;
            }
            if (TakeDatagram(m_oDatagram.data(), n, size)) {
                // TakeDatagram has already made sure that n does not exceed `size`.
                memcpy(buffer, m_oDatagram.data(), n);
                return n;
            }
        }
        // Datagrams that keep coming must not hold the caller past its time-out.
        if (LINK_DeadlinePassed(deadline))
            return -1;
    }
}

REGISTER_CLASS_FOR_NAME(IConnect, CUdpConnect);
