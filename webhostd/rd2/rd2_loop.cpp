/*
 * Runs the select() loop and makes the sockets it watches. A pass collects the sockets, waits
 * until one is ready or the next timer is due, and turns readiness into events, through which
 * accepted clients and finished connects arrive. Timers drive the rest: a cleanup renews itself
 * every second, a connect may carry a time-out, and a nested run ends when its own timer sets a
 * flag. Handlers may close connections or run the loop again, so a pass looks at the record anew
 * after a callback.
 */
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "rd2/rd2_internal.h"

namespace {

bool g_bCleanupStarted = false;
int g_iMainCountdown = 20;
void (*g_pfnAcceptHandler)(Connection*) = nullptr;

void SetSocketOptions(int socket) {
    fcntl(socket, F_SETFD, FD_CLOEXEC);
    fcntl(socket, F_SETFL, fcntl(socket, F_GETFL) | O_NONBLOCK);
}

void Cleanup(Timer*, int) {
    for (Connection* c = rd2_first_connection(); c != nullptr;) {
        Connection* next = c->next;
        if (c->state == eCONN_STATE_CLOSED || c->socket == -1)
            rd2_release(c);
        c = next;
    }
    rd2_close_idle();
    rd2_collect_released();
    // Timers are one-shot, so the cleanup must queue itself again or closed connections would no
    // longer be released here.
    rd2_timer_add_system(1000, Cleanup, 0);
}

// 1 when something was ready, 0 when nothing was (or on EINTR), -1 on a select() failure.
int SelectPass(int timeoutMs) {
    // Returning 0 sends the callers straight to the due timers without looking at a socket.
    if (timeoutMs <= 0)
        return 0;
    if (!g_bCleanupStarted) {
        g_bCleanupStarted = true;
        rd2_timer_add_system(2000, Cleanup, 0);
    }
    fd_set readSet;
    fd_set writeSet;
    FD_ZERO(&readSet);
    FD_ZERO(&writeSet);
    int highest = 1;
    for (Connection* c = rd2_first_connection(); c != nullptr;) {
        Connection* next = c->next;
        // Sockets are made only below the sets' size (accept and connect refuse the rest).
        if (c->pauseCount == 0 && c->socket >= 0 && c->socket < kRd2MaxSocket) {
            if (c->socket > highest)
                highest = c->socket;
            // A pending connect shows its end by becoming writable, so reading is not watched
            // until then.
            if (!c->connecting)
                FD_SET(c->socket, &readSet);
            if (rd2_pending(c) > 0)
                FD_SET(c->socket, &writeSet);
            else if (c->closeAfterFlush)
                rd2_close(c);
            else if (c->connecting)
                FD_SET(c->socket, &writeSet);
        }
        c = next;
    }
    struct timeval timeout = {timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    const int ready = select(highest + 1, &readSet, &writeSet, nullptr, &timeout);
    if (ready < 0)
        return errno == EINTR ? 0 : -1;
    if (ready == 0)
        return 0;
    for (Connection* c = rd2_first_connection(); c != nullptr; c = c->next) {
        // Handlers run earlier in this pass may have paused or closed this connection, so the
        // answer of select() alone does not count.
        if (c->pauseCount != 0 || c->socket < 0 || c->socket >= kRd2MaxSocket)
            continue;
        const int socket = c->socket;
        if (FD_ISSET(socket, &writeSet)) {
            if (c->connecting) {
                c->connecting = 0;
                rd2_dispatch(c, eCONN_CONNECTING_WRITABLE, nullptr);
            }
            if (c->socket >= 0 && rd2_pending(c) > 0)
                rd2_flush_once(c);
            if (c->closeAfterFlush && rd2_pending(c) == 0) {
                rd2_close(c);
                continue;
            }
        }
        // The write part may have closed the socket or released the record; reading is dispatched
        // only if neither happened.
        if (c->socket == socket && c->releaseTime == 0 && FD_ISSET(socket, &readSet))
            rd2_dispatch(c, eCONN_READABLE, nullptr);
    }
    return 1;
}

void OnAccept(Connection* listener, int, int, void*) {
    struct sockaddr_in address;
    socklen_t length = sizeof(address);
    // Takes one client for each event; others waiting make the listener readable again in the next
    // pass.
    const int socket = accept(listener->socket, reinterpret_cast<struct sockaddr*>(&address), &length);
    if (socket < 0)
        return;
    if (socket >= kRd2MaxSocket) {
        // No room in the loop's sets: the client learns at once instead of waiting on a dead line.
        close(socket);
        return;
    }
    const int on = 1;
    setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on));
    // An answer goes out in several small writes (header lines, then content); without this the
    // client's delayed acknowledgement holds every keep-alive answer back.
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    SetSocketOptions(socket);
    Connection* connection = rd2_new_connection(socket);
    memcpy(connection->peerAddress, &address.sin_addr.s_addr, 4);
    // Four numbers of up to three digits, three dots and the final zero: 12 + 3 + 1 = 16.
    char acPeer[16];
    snprintf(acPeer, sizeof(acPeer), "%d.%d.%d.%d", connection->peerAddress[0], connection->peerAddress[1],
             connection->peerAddress[2], connection->peerAddress[3]);
    connection->peerText = strdup(acPeer);
    connection->state = eCONN_STATE_SERVED;
    if (g_pfnAcceptHandler != nullptr)
        g_pfnAcceptHandler(connection);
    else
        rd2_add_callback(connection, eCONN_READABLE, rd2_read, 0);
}

void NoRelease(Connection*) {}

// Accepts exactly four decimal numbers of 0 to 255 with single dots between them; an empty number,
// a fifth one or a dot at the end fails. Bytes already written stay in out on failure.
bool ParseDottedQuad(const char* text, unsigned char out[4]) {
    const size_t length = strlen(text);
    if (length == 0 || length > 15 || strspn(text, "0123456789.") != length)
        return false;
    int numbers = 0;
    const char* pc = text;
    while (*pc != '\0') {
        if (!(*pc >= '0' && *pc <= '9') || numbers == 4)
            return false;
        int value = 0;
        while (*pc >= '0' && *pc <= '9')
            value = value * 10 + (*pc++ - '0');
        if (value > 255)
            return false;
        out[numbers++] = static_cast<unsigned char>(value);
        if (*pc == '.') {
            ++pc;
            if (*pc == '\0')
                return false;
        }
    }
    return numbers == 4;
}

void ConnectTimeout(Timer*, int socket) {
    // The timer carries only a socket number, so the record is looked up and must still be
    // connecting.
    Connection* connection = rd2_find_by_socket(socket);
    if (connection == nullptr || !connection->connecting)
        return;
    // Cleared first, or rd2_close_socket would cancel the timer that is running now.
    connection->connectTimer = nullptr;
    rd2_close_socket(connection);
    connection->connecting = 0;
    int result = eCONNECT_TIMEOUT;
    rd2_dispatch(connection, eCONN_CONNECT_RESULT, &result);
    rd2_close(connection);
}

void ConnectDone(Connection* connection, int, int, void*) {
    if (connection->connectTimer != nullptr) {
        rd2_timer_cancel(connection->connectTimer);
        connection->connectTimer = nullptr;
    }
    int error = 0;
    socklen_t length = sizeof(error);
    int result = eCONNECT_OK;
    // Writable only means that the attempt has ended; SO_ERROR tells how.
    if (getsockopt(connection->socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
        // The socket closes before the result is dispatched, but the record keeps its callbacks;
        // the cleanup releases it later.
        rd2_close_socket(connection);
        result = eCONNECT_ERROR;
    } else {
        rd2_remove_callback(connection, eCONN_CONNECTING_WRITABLE, ConnectDone, 0);
    }
    rd2_dispatch(connection, eCONN_CONNECT_RESULT, &result);
}

// Done flags of the nested `rd2_run_for` calls, by nesting depth.
constexpr int kMaxNesting = 64;
bool g_abRunDone[kMaxNesting];
int g_iRunDepth = 0;

// An outer run's timer may fire inside an inner one: it sets the flag of its own depth, and the
// outer run ends once the inner has returned.
void DoneFlag(Timer*, int depth) {
    g_abRunDone[depth] = true;
}

}  // namespace

void rd2_set_accept_handler(void (*handler)(Connection*)) {
    g_pfnAcceptHandler = handler;
}

Connection* rd2_listen(int port, const char* address) {
    // All zeros is the any-address, kept when no address is given.
    unsigned char bytes[4] = {0, 0, 0, 0};
    if (address != nullptr && !ParseDottedQuad(address, bytes))
        return nullptr;
    Connection* listener = rd2_new_connection(-1);
    listener->port = static_cast<unsigned short>(port);
    listener->releaseHook = NoRelease;
    listener->socket = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    struct sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<unsigned short>(port));
    memcpy(&local.sin_addr.s_addr, bytes, 4);
    if (listener->socket < 0 || listener->socket >= kRd2MaxSocket ||
        setsockopt(listener->socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0 ||
        bind(listener->socket, reinterpret_cast<struct sockaddr*>(&local), sizeof(local)) != 0 ||
        listen(listener->socket, 50) != 0) {
        // Covers the case without a socket as well: rd2_close skips a negative descriptor, and the
        // collection frees the record later.
        rd2_close(listener);
        return nullptr;
    }
    rd2_add_callback(listener, eCONN_READABLE, OnAccept, 0);
    SetSocketOptions(listener->socket);
    listener->state = eCONN_STATE_SERVED;
    return listener;
}

// The result may come before this returns: for a bad address with a null connection, and also for
// a connect that fails or succeeds at once. Callers must have their state ready before the call.
void rd2_connect(const char* address, const char* port, int timeoutMs, ConnFunction function, int user) {
    unsigned char bytes[4];
    if (address == nullptr || port == nullptr || !ParseDottedQuad(address, bytes)) {
        int result = eCONNECT_BAD_ADDRESS;
        function(nullptr, eCONN_CONNECT_RESULT, user, &result);
        return;
    }
    Connection* connection = rd2_new_connection(-1);
    connection->port = static_cast<unsigned short>(atoi(port));
    connection->peerText = strdup(address);
    memcpy(connection->peerAddress, bytes, 4);
    rd2_add_callback(connection, eCONN_CONNECT_RESULT, function, user);
    connection->socket = socket(AF_INET, SOCK_STREAM, 0);
    int result = eCONNECT_ERROR;
    if (connection->socket >= kRd2MaxSocket) {
        close(connection->socket);
        connection->socket = -1;
    }
    if (connection->socket < 0) {
        rd2_dispatch(connection, eCONN_CONNECT_RESULT, &result);
        rd2_close(connection);
        return;
    }
    const int on = 1;
    setsockopt(connection->socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on));
    SetSocketOptions(connection->socket);
    struct sockaddr_in target = {};
    target.sin_family = AF_INET;
    target.sin_port = htons(connection->port);
    memcpy(&target.sin_addr.s_addr, bytes, 4);
    int rc = 0;
    do {
        // A repeat after EINTR can find the first attempt still under way and give EALREADY, which
        // is accepted below like EINPROGRESS.
        rc = connect(connection->socket, reinterpret_cast<struct sockaddr*>(&target), sizeof(target));
    } while (rc != 0 && (errno == EINTR || errno == EAGAIN));
    if (rc == 0) {
        result = eCONNECT_OK;
        rd2_dispatch(connection, eCONN_CONNECT_RESULT, &result);
        return;
    }
    if (errno != EINPROGRESS && errno != EALREADY) {
        rd2_close_socket(connection);
        rd2_dispatch(connection, eCONN_CONNECT_RESULT, &result);
        rd2_close(connection);
        return;
    }
    connection->connecting = 'c';
    if (timeoutMs != 0)
        connection->connectTimer = rd2_timer_add(timeoutMs, ConnectTimeout, connection->socket);
    rd2_add_callback(connection, eCONN_CONNECTING_WRITABLE, ConnectDone, 0);
}

void rd2_loop_pass() {
    // A pass that handled sockets or failed does not run the timers; they wait for a later pass or
    // for the main loop's countdown.
    if (SelectPass(rd2_next_timeout_ms()) == 0)
        rd2_run_timers();
}

void rd2_run_for(int ms) {
    if (ms > 0) {
        if (g_iRunDepth >= kMaxNesting)
            return;
        const int depth = g_iRunDepth++;
        g_abRunDone[depth] = false;
        // If the timer cannot be queued nothing would set the flag, so the loop is not entered.
        if (rd2_timer_add_system(ms, DoneFlag, depth) != nullptr) {
            while (!g_abRunDone[depth]) {
                SelectPass(rd2_next_timeout_ms());
                rd2_run_timers();
            }
        }
        --g_iRunDepth;
        return;
    }
    // For 0 or less, passes go on until one finds nothing ready within 1 ms. A time-out of 0 would
    // not do, as SelectPass then skips the sockets.
    for (;;) {
        const int result = SelectPass(1);
        rd2_run_timers();
        if (result == 0)
            break;
    }
}

void rd2_main_loop() {
    for (;;) {
        for (int pass = 0; pass < 51; ++pass) {
            rd2_loop_pass();
            // Every 20th pass runs the timers whatever the sockets did, so steady traffic cannot
            // hold them off; the count carries over from one round of 51 to the next.
            if (--g_iMainCountdown == 0) {
                rd2_run_timers();
                g_iMainCountdown = 20;
            }
        }
        rd2_collect_released();
    }
}
