/*
 * Moves whole records over a stream socket, where a single send or recv may pass only part of the
 * data.
 */
#include "driver/camera_wire.h"

#include <errno.h>
#include <sys/socket.h>

namespace {

// Sends or receives until the whole length has passed, across signals and partial transfers.
bool Transfer(int file, char* data, unsigned int length, bool sending) {
    while (length > 0) {
        // MSG_NOSIGNAL makes a vanished peer an error result instead of a SIGPIPE that would end
        // the process.
        const ssize_t nDone = sending ? send(file, data, length, MSG_NOSIGNAL) : recv(file, data, length, 0);
        if (nDone < 0 && errno == EINTR)
            continue;
        // A recv of 0 means that the peer has closed the stream.
        if (nDone <= 0)
            return false;
        data += nDone;
        length -= static_cast<unsigned int>(nDone);
    }
    return true;
}

}  // namespace

bool CAMWIRE_SendAll(int file, const void* data, unsigned int length) {
    // The cast is harmless because sending only reads the data.
    return Transfer(file, const_cast<char*>(static_cast<const char*>(data)), length, true);
}

bool CAMWIRE_ReceiveAll(int file, void* data, unsigned int length) {
    return Transfer(file, static_cast<char*>(data), length, false);
}
