/*
 * Wraps the system's IPv4 socket calls behind plain int descriptors and lengths, converting to and
 * from socklen_t where an address is passed. A failed system call returns -1 and leaves its reason
 * in errno for SOCK_GetError; the argument checks made here also return -1 but do not set errno.
 * The address getters all end in AddressText, while the timeout and buffer setters go through one
 * setsockopt helper each. No state is kept between calls, so a descriptor stays the caller's until
 * it is passed to SOCK_Close.
 */
#include "osal/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/time.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace {

// The dotted text of an IPv4 address: 0, -1 when there is none, -2 when it does not fit.
int AddressText(const struct sockaddr* address, char* text, int size) {
    if (address->sa_family != AF_INET)
        return -1;
    char acText[INET_ADDRSTRLEN];
    const auto* pAddress = reinterpret_cast<const struct sockaddr_in*>(address);
    if (inet_ntop(AF_INET, &pAddress->sin_addr, acText, sizeof(acText)) == nullptr)
        return -1;
    const size_t length = strlen(acText);
    if (length + 1 > static_cast<size_t>(size))
        return -2;
    memcpy(text, acText, length + 1);
    return 0;
}

using NameQuery = int (*)(int, struct sockaddr*, socklen_t*);

// Serves both ends of a connection, since getsockname and getpeername share one signature. The
// storage has room for an address of another family, which AddressText then refuses with -1.
int SocketAddressText(NameQuery query, int s, char* text, int size) {
    if (text == nullptr || size <= 0)
        return -1;
    struct sockaddr_storage address;
    socklen_t length = sizeof(address);
    if (query(s, reinterpret_cast<struct sockaddr*>(&address), &length) != 0)
        return -1;
    return AddressText(reinterpret_cast<struct sockaddr*>(&address), text, size);
}

int SetTimeout(int s, int option, int ms) {
    // A request below one second reports success but keeps the timeout already in force, so
    // passing 0 does not clear an earlier one.
    if (ms < 1000)
        return 0;
    struct timeval timeout;
    // The split keeps tv_usec below one million: 1500 ms becomes 1 s and 500000 us.
    timeout.tv_sec = ms / 1000;
    timeout.tv_usec = (ms % 1000) * 1000;
    return setsockopt(s, SOL_SOCKET, option, &timeout, sizeof(timeout));
}

int SetInt(int s, int option, int value) {
    return setsockopt(s, SOL_SOCKET, option, &value, sizeof(value));
}

}  // namespace

int SOCK_StartUp() {
    return 0;
}
int SOCK_CleanUp() {
    return 0;
}

int SOCK_Create(int kind) {
    if (kind == eSOCK_TCP)
        return socket(AF_INET, SOCK_STREAM, 0);
    if (kind == eSOCK_UDP)
        return socket(AF_INET, SOCK_DGRAM, 0);
    return -1;
}

int SOCK_Bind(int s, const struct sockaddr* address, int length) {
    if (address == nullptr)
        return -1;
    return bind(s, address, static_cast<socklen_t>(length));
}

int SOCK_Listen(int s, int backlog) {
    return listen(s, backlog);
}

int SOCK_Accept(int s, struct sockaddr* address, int* length) {
    // The length goes in as the room at address and comes back as the size of the peer's address.
    // Without a length the address is dropped as well, because accept needs both or neither.
    socklen_t addressLength = length != nullptr ? static_cast<socklen_t>(*length) : 0;
    const int connection =
        accept(s, length != nullptr ? address : nullptr, length != nullptr ? &addressLength : nullptr);
    if (connection >= 0 && length != nullptr)
        *length = static_cast<int>(addressLength);
    return connection;
}

int SOCK_Connect(int s, const struct sockaddr* address, int length) {
    if (address == nullptr)
        return -1;
    return connect(s, address, static_cast<socklen_t>(length));
}

int SOCK_Receive(int s, void* buffer, int length) {
    if (buffer == nullptr || length < 0)
        return -1;
    // On a TCP socket 0 means the peer has closed its side, and a positive count may be smaller
    // than length, so a caller expecting a whole message has to keep reading.
    return static_cast<int>(read(s, buffer, length));
}

// A peer that has gone must show as a failed send, not end the process with SIGPIPE: links
// reconnect after a loss.
int SOCK_Send(int s, const void* buffer, int length) {
    if (buffer == nullptr || length < 0)
        return -1;
    return static_cast<int>(send(s, buffer, length, MSG_NOSIGNAL));
}

int SOCK_Sendto(int s, const void* buffer, int length, int flags, const struct sockaddr* address,
                int addressLength) {
    if (buffer == nullptr || length < 0)
        return -1;
    return static_cast<int>(sendto(s, buffer, length, flags, address, static_cast<socklen_t>(addressLength)));
}

int SOCK_ReceiveFrom(int s, void* buffer, int length, int flags, struct sockaddr* address,
                     int* addressLength) {
    if (buffer == nullptr || length < 0)
        return -1;
    // Address and length are paired as in SOCK_Accept, and the caller's length is updated only
    // when a datagram was received.
    socklen_t size = addressLength != nullptr ? static_cast<socklen_t>(*addressLength) : 0;
    const ssize_t got = recvfrom(s, buffer, length, flags, addressLength != nullptr ? address : nullptr,
                                 addressLength != nullptr ? &size : nullptr);
    if (got >= 0 && addressLength != nullptr)
        *addressLength = static_cast<int>(size);
    return static_cast<int>(got);
}

int SOCK_Close(int s) {
    return close(s);
}

int SOCK_GetError() {
    // Valid only right after a failed call on the same thread, before another call can overwrite
    // errno.
    return errno;
}

int SOCK_SetBlockingEnable(int s, int on) {
    const int flags = fcntl(s, F_GETFL);
    if (flags < 0)
        return flags;
    // Only the O_NONBLOCK bit changes; the other status flags read above are written back as they
    // were.
    const int result = fcntl(s, F_SETFL, on ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
    return result < 0 ? result : 0;
}

int SOCK_SetSendTimeout(int s, int ms) {
    return SetTimeout(s, SO_SNDTIMEO, ms);
}
int SOCK_SetReceiveTimeout(int s, int ms) {
    return SetTimeout(s, SO_RCVTIMEO, ms);
}
int SOCK_SetSendBufferSize(int s, int bytes) {
    return SetInt(s, SO_SNDBUF, bytes);
}
int SOCK_SetReceiveBufferSize(int s, int bytes) {
    return SetInt(s, SO_RCVBUF, bytes);
}

int SOCK_GetLocalIPAddress(int s, char* text, int size) {
    return SocketAddressText(getsockname, s, text, size);
}
int SOCK_GetPeerIPAddress(int s, char* text, int size) {
    return SocketAddressText(getpeername, s, text, size);
}

int SOCK_GetCurrentIPAddress(char* text, int size) {
    // Insisting on room for the longest dotted address and its zero, 16 bytes, means the copy
    // below cannot run out of space.
    if (text == nullptr || size < INET_ADDRSTRLEN)
        return -1;
    struct ifaddrs* pList = nullptr;
    if (getifaddrs(&pList) != 0)
        return -1;
    for (const struct ifaddrs* p = pList; p != nullptr; p = p->ifa_next) {
        // An interface may be listed without an address, hence the null check. The first IPv4
        // entry that is up wins, in the order the system lists them.
        if (p->ifa_addr != nullptr && p->ifa_addr->sa_family == AF_INET && (p->ifa_flags & IFF_UP) != 0) {
            AddressText(p->ifa_addr, text, size);
            break;
        }
    }
    freeifaddrs(pList);
    // Also reached when no interface matched; text then still holds what the caller put there.
    return 0;
}
