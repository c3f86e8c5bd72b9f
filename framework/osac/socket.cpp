#include "osac/socket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <cerrno>
#include <cstring>

namespace OSAC {

int CSocket::Bind(int port) {
    struct sockaddr_in address;
    std::memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return Bind(reinterpret_cast<struct sockaddr*>(&address), sizeof(address));
}

int CSocket::Bind(struct sockaddr* address, int length) {
    return SOCK_Bind(m_nSocket, address, length);
}

int CSocket::Close() {
    int descriptor = m_nSocket.exchange(-1);
    if (descriptor == -1) {
        return -1;
    }
    return SOCK_Close(descriptor);
}

int CSocket::Create(SOCK_PROTOCOL_TYPE kind, int bufferSize) {
    int descriptor = SOCK_Create(kind);
    if (descriptor < 0) {
        m_nSocket = -1;
        return -1;
    }
    m_nSocket = descriptor;
    SetSendBufferSizetoMax(bufferSize);
    SetRecvBufferSizetoMax(bufferSize);
    return 0;
}

int CSocket::Listen(int backlog) {
    return SOCK_Listen(m_nSocket, backlog);
}

int CSocket::Accept(CSocket* connection, struct sockaddr* address, int* length) {
    if (connection == nullptr) {
        return -1;
    }
    int descriptor = SOCK_Accept(m_nSocket, address, length);
    if (descriptor < 0) {
        return -1;
    }
    connection->m_nSocket = descriptor;
    return 0;
}

int CSocket::GetError() {
    return SOCK_GetError();
}

int CSocket::Connect(struct sockaddr* address, int length) {
    return SOCK_Connect(m_nSocket, address, length);
}

int CSocket::Receive(char* buffer, int length, int) {
    return SOCK_Receive(m_nSocket, buffer, length);
}

int CSocket::Send(const char* buffer, int length, int) {
    return SOCK_Send(m_nSocket, buffer, length);
}

int CSocket::SendTo(const char* buffer, int length, int flags, struct sockaddr* address, int addressLength) {
    return SOCK_Sendto(m_nSocket, buffer, length, flags, address, addressLength);
}

int CSocket::ReceiveFrom(char* buffer, int length, int flags, struct sockaddr* address, int* addressLength) {
    return SOCK_ReceiveFrom(m_nSocket, buffer, length, flags, address, addressLength);
}

int CSocket::CancelBlockingCall() {
    // Closing alone does not wake a thread blocked in a receive on Linux; shutting the
    // socket down does (for TCP and UDP alike, and an accept on a listening socket). It may
    // fail on an unconnected socket and still wake the receiver, so its result does not count.
    // The descriptor stays open: closed here, its number could be handed out again while the
    // other thread is still inside its call on it. That thread closes it once it is out.
    int descriptor = m_nSocket;
    if (descriptor == -1) {
        return -1;
    }
    shutdown(descriptor, SHUT_RDWR);
    return 0;
}

int CSocket::SetSendBufferSizetoMax(int bytes) {
    return SOCK_SetSendBufferSize(m_nSocket, bytes);
}

int CSocket::SetRecvBufferSizetoMax(int bytes) {
    return SOCK_SetReceiveBufferSize(m_nSocket, bytes);
}

int CSocket::SetReceiveTimeout(unsigned int ms) {
    return SOCK_SetReceiveTimeout(m_nSocket, static_cast<int>(ms));
}

int CSocket::SetSendTimeout(unsigned int ms) {
    return SOCK_SetSendTimeout(m_nSocket, static_cast<int>(ms));
}

int CSocket::SetBlockingEnabled(int on) {
    if (m_nSocket == -1) {
        return 0;
    }
    return SOCK_SetBlockingEnable(m_nSocket, on) == 0 ? 1 : 0;
}

int CSocket::SetSendNoDelay() {
    if (m_nSocket == -1) {
        return -1;
    }
    int on = 1;
    return setsockopt(m_nSocket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

int CSocket::IsDisconnected() {
    if (m_nSocket == -1) {
        return 1;
    }
    // A receive or send time-out set on the socket ends the call with EAGAIN on Linux; a
    // non-blocking socket without data does the same. Neither means the peer is gone.
    switch (GetError()) {
        case ETIMEDOUT:
        case ETIME:
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
            return 0;
        default:
            return 1;
    }
}

int CSocket::GetLocalIPAddress(char* text, int size) {
    return SOCK_GetLocalIPAddress(m_nSocket, text, size);
}

int CSocket::GetPeerIPAddress(char* text, int size) {
    return SOCK_GetPeerIPAddress(m_nSocket, text, size);
}

int CSocket::GetCurrentIPAddress(char* text, int size) {
    return SOCK_GetCurrentIPAddress(text, size);
}

}  // namespace OSAC
