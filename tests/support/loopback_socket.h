#pragma once
// Sockets on the loopback interface for tests that run real links.

namespace test_support {

// A socket of `type` (SOCK_DGRAM or SOCK_STREAM) bound to `ip`:`port` (0: any port); -1 on
// failure.
int BoundSocket(int type, const char* ip, int port);
// The bound port of a socket; -1 on failure.
int LocalPort(int socket);
// A port of 127.0.0.1 that was free a moment ago.
int FreeLoopbackPort(int type);

}  // namespace test_support
