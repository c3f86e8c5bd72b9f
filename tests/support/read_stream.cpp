/*
 * Collects bytes from a descriptor piece by piece, with a bounded wait before each read. The bound
 * starts afresh for each piece, so a slow peer can stretch the total beyond it.
 */
#include "support/read_stream.h"

#include <poll.h>
#include <unistd.h>

namespace test_support {

bool WaitInput(int fd, int ms) {
    struct pollfd entry = {fd, POLLIN, 0};
    // A hang-up or error alone also makes poll return 1, but does not count as input.
    return poll(&entry, 1, ms) > 0 && (entry.revents & POLLIN);
}

std::vector<unsigned char> ReadStream(int fd, int length, int ms) {
    std::vector<unsigned char> data(length);
    int n = 0;
    while (n < length && WaitInput(fd, ms)) {
        const ssize_t r = read(fd, data.data() + n, length - n);
        if (r <= 0)
            break;
        n += static_cast<int>(r);
    }
    // If 10 bytes were wanted and 4 and then 3 came, the result has 7.
    data.resize(n);
    return data;
}

}  // namespace test_support
