// The load client of bench/web_bench.sh for requests on new connections: keeps N connections
// busy on 127.0.0.1, each one request and then closed by the client, for a bounded time, and
// prints "<requests/s> <p99 ms> <requests> <errors>". The same client for every server it is
// pointed at, whether the server keeps its connections open or closes them.
// Usage: web_load PORT PATH CONNECTIONS SECONDS
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_percentile.h"

namespace {

using Clock = std::chrono::steady_clock;

// One connection and its request in flight. Assigning a fresh Slot clears all of it but does not
// close the descriptor, so the socket has to be closed first, as restart in main does.
struct Slot {
    int socket = -1;
    std::string answer;
    size_t sent = 0;
    Clock::time_point started;
};

int Open(int port) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<unsigned short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On a non-blocking socket connect usually returns at once with EINPROGRESS; that is no
    // failure, as the end of the handshake shows up later as POLLOUT or POLLERR in main's poll.
    if (s >= 0 && connect(s, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) != 0 &&
        errno != EINPROGRESS) {
        close(s);
        return -1;
    }
    return s;
}

// Complete once the header and Content-Length bytes of body have come (or the server closed).
bool Complete(const std::string& answer) {
    const size_t end = answer.find("\r\n\r\n");
    if (end == std::string::npos)
        return false;
    const size_t field = answer.find("Content-Length: ");
    // A match behind the blank line belongs to the body and does not count. Without a length the
    // answer stays incomplete, and main reads on until the server closes.
    if (field == std::string::npos || field > end)
        return false;
    // 4 is the length of the blank line's "\r\n\r\n", 16 that of "Content-Length: ". With the
    // blank line at offset 100 and a length of 50, the answer is complete at 154 bytes.
    return answer.size() - end - 4 >= std::strtoul(answer.c_str() + field + 16, nullptr, 10);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: web_load PORT PATH CONNECTIONS SECONDS\n");
        return 2;
    }
    const int port = atoi(argv[1]);
    // The slash is added here, so PATH is given without one: "status" asks for "/status".
    const std::string request =
        std::string("GET /") + argv[2] + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    const int count = atoi(argv[3]);
    const auto end = Clock::now() + std::chrono::seconds(atoi(argv[4]));
    std::vector<Slot> slots(static_cast<size_t>(count > 0 ? count : 1));
    std::vector<double> latencies;
    long errors = 0;
    // Closes the slot's old socket, if it has one, and begins a new request on a new connection. A
    // failed Open counts as an error and leaves the socket at -1.
    const auto restart = [&](Slot& slot) {
        if (slot.socket >= 0)
            close(slot.socket);
        slot = Slot();
        slot.socket = Open(port);
        slot.started = Clock::now();
        errors += slot.socket < 0 ? 1 : 0;
    };
    for (Slot& slot : slots)
        restart(slot);
    std::vector<struct pollfd> polls(slots.size());
    while (Clock::now() < end) {
        // Each slot waits for one direction only: POLLOUT until the whole request is sent, then
        // POLLIN. poll skips an entry whose descriptor is -1, and the loop below then restarts
        // that slot.
        for (size_t i = 0; i < slots.size(); ++i)
            polls[i] = {slots[i].socket,
                        static_cast<short>(slots[i].sent < request.size() ? POLLOUT : POLLIN), 0};
        // The 100 ms limit lets the deadline be checked even when no server answers.
        if (poll(polls.data(), polls.size(), 100) < 0 && errno != EINTR)
            return 1;
        for (size_t i = 0; i < slots.size(); ++i) {
            Slot& slot = slots[i];
            if (slot.socket < 0) {
                restart(slot);
                continue;
            }
            // This covers a refused connection. Once the request is sent, a POLLHUP goes on to
            // recv instead, since an answer may still be waiting there.
            if ((polls[i].revents & (POLLERR | POLLHUP)) != 0 && slot.sent < request.size()) {
                ++errors;
                restart(slot);
                continue;
            }
            if ((polls[i].revents & POLLOUT) != 0) {
                const ssize_t n =
                    send(slot.socket, request.data() + slot.sent, request.size() - slot.sent, MSG_NOSIGNAL);
                if (n < 0 && errno != EAGAIN) {
                    ++errors;
                    restart(slot);
                } else if (n > 0) {
                    // send may take only part of the request; the next round goes on from this
                    // offset.
                    slot.sent += static_cast<size_t>(n);
                }
                continue;
            }
            if ((polls[i].revents & (POLLIN | POLLHUP)) == 0)
                continue;
            char buffer[16384];
            const ssize_t n = recv(slot.socket, buffer, sizeof(buffer), 0);
            if (n > 0)
                slot.answer.append(buffer, static_cast<size_t>(n));
            if (n > 0 && !Complete(slot.answer))
                continue;
            if (n < 0 && errno == EAGAIN)
                continue;
            // Reached with a complete answer, a close by the server or a failed recv. Only the
            // version prefix decides, so a 404 counts as a request done too.
            if (slot.answer.compare(0, 9, "HTTP/1.1 ") == 0 || slot.answer.compare(0, 9, "HTTP/1.0 ") == 0)
                latencies.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - slot.started).count());
            else
                ++errors;
            restart(slot);
        }
    }
    // Requests still under way at the deadline count neither as done nor as errors.
    for (Slot& slot : slots) {
        if (slot.socket >= 0)
            close(slot.socket);
    }
    const double seconds = atoi(argv[4]);
    const size_t done = latencies.size();
    printf("%.1f %.2fms %zu %ld\n", done / seconds, BENCH_Percentile(&latencies, 0.99), done, errors);
    return 0;
}
