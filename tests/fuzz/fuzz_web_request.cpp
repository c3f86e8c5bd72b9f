// Bytes that a browser or a console client sends to webhostd, cut into the pieces in which the
// event loop reads them: the router, the placeholders of the pages, json.cgi, the settings forms,
// multipart uploads and the console, on a real connection record over a socket pair. The input's
// first byte gives the number of pieces, the next ones their lengths; the rest is the stream.
// Runs in a network namespace of its own: mail settings from the input may name any server.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "http/http_server.h"
#include "osal/file.h"
#include "rd2/rd2_internal.h"
#include "support/private_network.h"

namespace {

// Requests that restart programs or this server wait seconds by design: not what is fuzzed.
bool Slow(const std::string& stream) {
    return stream.find("restart?") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!test_support::PrivateNetwork()) {
        perror("fuzz_web_request: a network namespace of its own is needed (run as root)");
        exit(1);
    }
    // The folders of a robot's root, so that uploads, forms and installations get under way.
    for (const char* folder : {"/usr/", "/usr/tmp/", "/usr/data/", "/usr/data/htdocs/", "/usr/data/blackbox/",
                               "/usr/rcfg/", "/usr/bin/", "/usr/sbin/"})
        FILE_Control_MakeDirectory(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const size_t pieces = 1 + data[0] % 8;
    if (size < pieces)
        return 0;
    const std::string stream(reinterpret_cast<const char*>(data) + pieces, size - pieces);
    if (Slow(stream))
        return 0;
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) != 0)
        return 0;
    // The answers are read away as they come, so that no write waits for room.
    std::thread reader([peer = sockets[1]] {
        char buffer[65536];
        while (read(peer, buffer, sizeof(buffer)) > 0) {
        }
    });
    Connection* connection = rd2_new_connection(sockets[0]);
    connection->state = eCONN_STATE_SERVED;
    http_client_new(connection);
    size_t at = 0;
    for (size_t i = 1; i <= pieces && at < stream.size() && connection->releaseTime == 0; ++i) {
        const size_t length =
            i == pieces ? stream.size() - at : std::min<size_t>(1 + data[i], stream.size() - at);
        // rd2_read hands on its buffer's bytes as they are, without a terminator.
        std::string piece = stream.substr(at, length);
        ConnData received = {static_cast<int>(piece.size()), 0, 0, piece.data()};
        rd2_dispatch(connection, eCONN_DATA, &received);
        at += length;
    }
    rd2_close(connection);
    reader.join();
    close(sockets[1]);
    rd2_free_connection(connection);
    return 0;
}
