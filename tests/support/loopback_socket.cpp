/*
 * Opens IPv4 sockets bound to an address and port a test chooses, and reads back the port a socket
 * really has. With port 0 the kernel picks the number, so LocalPort is how a test learns it.
 */
#include "support/loopback_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace test_support {

int BoundSocket(int type, const char* ip, int port) {
    const int s = socket(AF_INET, type, 0);
    if (s < 0)
        return -1;
    int on = 1;
    // Must come before bind to count: it lets a test take a port whose earlier connections still
    // linger in TIME_WAIT.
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

// Binds to port 0, notes the number and closes the socket again; nothing reserves the port after
// that.
int FreeLoopbackPort(int type) {
    const int s = BoundSocket(type, "127.0.0.1", 0);
    const int port = LocalPort(s);
    close(s);
    return port;
}

}  // namespace test_support
