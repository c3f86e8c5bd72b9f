#pragma once
// Reading what a peer writes on a descriptor (a socket, a pseudo-terminal's master end) within
// a generous bound, so that a test fails instead of hanging when it never comes.
#include <vector>

namespace test_support {

// Waits for input on `fd` at most `ms`: true when there is some.
bool WaitInput(int fd, int ms);
// Reads exactly `length` bytes within `ms` per wait: what arrived.
std::vector<unsigned char> ReadStream(int fd, int length, int ms = 5000);

}  // namespace test_support
