#pragma once
// A network namespace of the calling process's own with only the loopback up: fixed ports of
// parallel tests never meet, and nothing the process connects to leaves the machine.

namespace test_support {

// False when the machine does not allow it (not root).
bool PrivateNetwork();

}  // namespace test_support
