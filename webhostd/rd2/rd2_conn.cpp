/*
 * Holds the connection records of the event loop and moves bytes between their sockets and
 * buffers. Reading fills a receive buffer and hands its content to the data callbacks; writing
 * queues into a send buffer, sends one piece at once and leaves the rest to the loop. Shutting
 * down goes in stages: the socket is closed, the release runs callbacks and frees what hangs on
 * the record, and the collection unlinks the record and frees it seconds later. The shared lists
 * have no locks, so all of this must run on the loop's thread.
 */
#include <errno.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "rd2/rd2_internal.h"

namespace {

Connection* g_poConnections = nullptr;

// Buffers of one step that connections gave back, for the next ones: freed to the heap, they
// would be cut up by the small records that outlive them (a released connection's record stays
// 8 s), and a churn of connections would grow the heap by a buffer for every one.
constexpr int kKeptBuffers = 64;
ConnBuffer* g_apoKeptBuffers[kKeptBuffers];
int g_iKeptBuffers = 0;

ConnBuffer* NewBuffer() {
    if (g_iKeptBuffers > 0) {
        ConnBuffer* buffer = g_apoKeptBuffers[--g_iKeptBuffers];
        *buffer = ConnBuffer{buffer->data, kRd2BufferStep, 0, 0, 0};
        return buffer;
    }
    ConnBuffer* buffer = static_cast<ConnBuffer*>(calloc(1, sizeof(ConnBuffer)));
    buffer->data = static_cast<char*>(malloc(kRd2BufferStep));
    buffer->size = kRd2BufferStep;
    return buffer;
}

void FreeBuffer(ConnBuffer*& buffer) {
    // Only buffers of the standard size are kept, at most 64 * 16,384 = 1,048,576 bytes; grown or
    // surplus ones go to the heap. The reference clears the caller's pointer too, so a second call
    // does nothing.
    if (buffer != nullptr && buffer->size == kRd2BufferStep && g_iKeptBuffers < kKeptBuffers) {
        g_apoKeptBuffers[g_iKeptBuffers++] = buffer;
    } else if (buffer != nullptr) {
        free(buffer->data);
        free(buffer);
    }
    buffer = nullptr;
}

// Moves the unconsumed bytes to the front so that all free space lies at the end: start 6000 and
// end 16000 become 0 and 10000. Pointers into the buffer are wrong afterwards.
void Compact(ConnBuffer* buffer) {
    const int pending = buffer->end - buffer->start;
    if (buffer->start > 0 && pending > 0)
        memmove(buffer->data, buffer->data + buffer->start, pending);
    buffer->start = 0;
    buffer->end = pending;
}

bool Grow(ConnBuffer* buffer) {
    char* data = static_cast<char*>(realloc(buffer->data, buffer->size + kRd2BufferStep));
    if (data == nullptr)
        return false;
    buffer->data = data;
    buffer->size += kRd2BufferStep;
    return true;
}

// A buffer that held a large backlog goes back to one step once it has been small for 10 s.
void ApplyBacklogRule(ConnBuffer* buffer) {
    const long now = rd2_now_seconds();
    if (buffer->end - buffer->start > kRd2BufferStep) {
        buffer->lastBacklog = now;
    } else if (buffer->size > kRd2BufferStep && now - buffer->lastBacklog > 10) {
        // The shrink keeps only the first 16,384 bytes, so the pending ones must be at the front;
        // this branch has no more than that many. With the last backlog at second 100, it is taken
        // from second 111 on.
        Compact(buffer);
        char* data = static_cast<char*>(realloc(buffer->data, kRd2BufferStep));
        if (data != nullptr) {
            buffer->data = data;
            buffer->size = kRd2BufferStep;
        }
    }
}

bool WaitReadable(int socket, int ms) {
    // FD_SET on a number at or past FD_SETSIZE would write outside the set.
    if (socket >= kRd2MaxSocket)
        return false;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(socket, &set);
    struct timeval timeout = {ms / 1000, (ms % 1000) * 1000};
    return select(socket + 1, &set, nullptr, nullptr, &timeout) > 0;
}

// Waits up to `ms` for room in the socket; -1 when select() itself failed.
int WaitWritable(int socket, int ms) {
    if (socket >= kRd2MaxSocket)
        return -1;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(socket, &set);
    struct timeval timeout = {ms / 1000, (ms % 1000) * 1000};
    const int result = select(socket + 1, nullptr, &set, nullptr, &timeout);
    if (result < 0 && errno != EINTR)
        fprintf(stderr, "select: %s\n", strerror(errno));
    return result;
}

}  // namespace

long rd2_now_seconds() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec;
}

long rd2_now_ms() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

void rd2_close_idle() {
    const long now = rd2_now_ms();
    for (Connection* c = g_poConnections; c != nullptr; c = c->next) {
        // A paused connection or one with a data handler under way is spared, since its silence
        // may be the server's own making. With a limit of 5000 and the last activity at 10000, the
        // close can come from 15001 on.
        if (c->idleLimitMs > 0 && c->socket >= 0 && c->releaseTime == 0 && c->pauseCount == 0 &&
            c->handling == 0 && now - c->lastActivityMs > c->idleLimitMs)
            rd2_close(c);
    }
}

Connection* rd2_new_connection(int socket) {
    static bool bFirst = true;
    if (bFirst) {
        signal(SIGPIPE, SIG_IGN);
        bFirst = false;
    }
    Connection* connection = static_cast<Connection*>(calloc(1, sizeof(Connection)));
    connection->socket = socket;
    connection->sendLimit = 10;
    connection->lastActivityMs = rd2_now_ms();
    connection->next = g_poConnections;
    g_poConnections = connection;
    return connection;
}

// Released records wait here, oldest first, out of the walked list: under a churn of connections
// the loop's walks stay as long as the open connections, not the last 8 s of them.
Connection* g_poReleasedFirst = nullptr;
Connection* g_poReleasedLast = nullptr;

void rd2_collect_released() {
    for (Connection** link = &g_poConnections; *link != nullptr;) {
        Connection* connection = *link;
        if (connection->releaseTime == 0) {
            link = &connection->next;
            continue;
        }
        *link = connection->next;
        connection->releasedNext = nullptr;
        if (g_poReleasedLast != nullptr)
            g_poReleasedLast->releasedNext = connection;
        else
            g_poReleasedFirst = connection;
        g_poReleasedLast = connection;
    }
    const long now = rd2_now_seconds();
    // The release time already includes the 8 s: for a release at second 100 it is 108, and the
    // record is freed from 109 on. The first record not yet due ends the loop.
    while (g_poReleasedFirst != nullptr && now > g_poReleasedFirst->releaseTime) {
        Connection* connection = g_poReleasedFirst;
        g_poReleasedFirst = connection->releasedNext;
        if (g_poReleasedFirst == nullptr)
            g_poReleasedLast = nullptr;
        free(connection);
    }
}

Connection* rd2_first_connection() {
    return g_poConnections;
}

Connection* rd2_next_connection(const Connection* connection) {
    return connection != nullptr ? connection->next : nullptr;
}

Connection* rd2_find_by_socket(int socket) {
    for (Connection* c = g_poConnections; c != nullptr; c = c->next) {
        // Closed records all carry -1, so a negative number must match nothing.
        if (c->socket == socket && socket >= 0)
            return c;
    }
    return nullptr;
}

int rd2_add_callback(Connection* connection, int event, ConnFunction function, int user) {
    ConnCallback* entry = static_cast<ConnCallback*>(calloc(1, sizeof(ConnCallback)));
    entry->event = event;
    entry->function = function;
    entry->user = user;
    ConnCallback** link = &connection->callbacks;
    // Appending makes callbacks run in the order they were added; the same function added twice
    // runs twice.
    while (*link != nullptr)
        link = &(*link)->next;
    *link = entry;
    return 0;
}

// The entry stays in the list (a dispatch may be walking it) and is freed at release.
int rd2_remove_callback(Connection* connection, int event, ConnFunction function, int user) {
    if (connection == nullptr)
        return -1;
    for (ConnCallback* entry = connection->callbacks; entry != nullptr; entry = entry->next) {
        if (entry->function == function && entry->event == event && entry->user == user) {
            entry->function = nullptr;
            return 0;
        }
    }
    return -1;
}

int rd2_dispatch(Connection* connection, int event, void* argument) {
    int calls = 0;
    // The pause count is tested before each entry, so a handler that pauses the connection keeps
    // the later ones from running.
    for (ConnCallback* entry = connection->callbacks; entry != nullptr && connection->pauseCount == 0;) {
        // Remembered before the call to tell a release made during this handler from an earlier
        // one: after the former the entry is freed memory, so the walk must stop before reading
        // its next.
        const bool bReleased = connection->releaseTime != 0;
        if (entry->event == event && entry->function != nullptr) {
            entry->function(connection, event, entry->user, argument);
            ++calls;
            // The release frees the entries; nothing after a release may be touched.
            if (!bReleased && connection->releaseTime != 0 && event != eCONN_RELEASED)
                break;
        }
        if (event == eCONN_RELEASED)
            entry->closedPass = true;
        entry = entry->next;
        if (entry != nullptr && entry->closedPass)
            break;
    }
    return calls;
}

void rd2_close_socket(Connection* connection) {
    // Closes the descriptor but keeps the record, its callbacks and buffers, so results can still
    // be dispatched. The closed state and the -1 are what the periodic cleanup looks for to
    // release it.
    connection->state = eCONN_STATE_CLOSED;
    if (connection->connectTimer != nullptr) {
        // The time-out finds its connection by socket number, and the system may soon give this
        // number to another one.
        rd2_timer_cancel(connection->connectTimer);
        connection->connectTimer = nullptr;
    }
    if (connection->socket >= 0)
        close(connection->socket);
    connection->socket = -1;
}

void rd2_release(Connection* connection) {
    // Released once; the record itself is freed by rd2_collect_released.
    if (connection->releaseTime != 0)
        return;
    // Set before the callbacks run, so a handler that closes the connection again returns at the
    // check above instead of freeing everything twice.
    connection->releaseTime = rd2_now_seconds() + 8;
    // Callbacks and hook run while user, peer text and buffers still exist; the freeing below must
    // stay after them.
    rd2_dispatch(connection, eCONN_RELEASED, nullptr);
    if (connection->releaseHook != nullptr)
        connection->releaseHook(connection);
    if (connection->connectTimer != nullptr) {
        rd2_timer_cancel(connection->connectTimer);
        connection->connectTimer = nullptr;
    }
    connection->user = nullptr;
    for (ConnCallback* entry = connection->callbacks; entry != nullptr;) {
        ConnCallback* next = entry->next;
        free(entry);
        entry = next;
    }
    connection->callbacks = nullptr;
    free(connection->peerText);
    connection->peerText = nullptr;
    FreeBuffer(connection->receive);
    FreeBuffer(connection->send);
}

void rd2_close(Connection* connection) {
    rd2_close_socket(connection);
    rd2_release(connection);
}

void rd2_close_when_sent(Connection* connection) {
    // With data still queued only a flag is set; the loop closes the connection once it finds the
    // send buffer empty.
    if (rd2_pending(connection) == 0)
        rd2_close(connection);
    else
        connection->closeAfterFlush = true;
}

void rd2_read(Connection* connection, int, int, void*) {
    if (connection->receive == nullptr)
        connection->receive = NewBuffer();
    ConnBuffer* buffer = connection->receive;
    if (buffer->size - buffer->end <= 0) {
        Compact(buffer);
        while (buffer->size - buffer->end <= 0) {
            if (!Grow(buffer))
                break;
            fprintf(stderr, "Cache-size-Warning\n  rd2 : %s, %d\n  cache size now %d bytes !!!\n", __FILE__,
                    __LINE__, buffer->size);
        }
    }
    if (connection->socket < 0) {
        rd2_close(connection);
        return;
    }
    // Up to 15 tries with waits of at most 5 ms bound a call that finds nothing to about 75 ms;
    // the connection then stays open. A return of 0 means the peer has closed, and like an error
    // other than EAGAIN or EINTR it closes the socket.
    for (int attempt = 0; attempt < 15; ++attempt) {
        const ssize_t got =
            recv(connection->socket, buffer->data + buffer->end, buffer->size - buffer->end, 0);
        if (got > 0) {
            buffer->end += static_cast<int>(got);
            connection->lastActivityMs = rd2_now_ms();
            break;
        }
        if (got < 0 && errno == EAGAIN) {
            WaitReadable(connection->socket, 5);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        rd2_close_socket(connection);
        break;
    }
    // Noted before the dispatch so that the last bytes still reach the handlers and the release
    // comes after them.
    const bool bPeerGone = connection->socket < 0;
    ApplyBacklogRule(buffer);
    const int pending = buffer->end - buffer->start;
    if (pending > 0) {
        // The data point straight into the receive buffer, which is emptied after the dispatch
        // whether they were used or not; a handler must copy what it needs later.
        ConnData data = {pending, 0, 0, buffer->data + buffer->start};
        ++connection->handling;
        rd2_dispatch(connection, eCONN_DATA, &data);
        --connection->handling;
        connection->lastActivityMs = rd2_now_ms();
        // The handler may have released the connection, which clears receive, so the local buffer
        // pointer must not be used from here on.
        if (connection->socket >= 0 && connection->receive != nullptr)
            connection->receive->start = connection->receive->end = 0;
    }
    // A connection its peer closed gives its buffers back now rather than at the next cleanup: under
    // a churn of connections a second of them would hold a heap that never shrinks again.
    if (bPeerGone)
        rd2_release(connection);
}

int rd2_pending(const Connection* connection) {
    return connection->send != nullptr ? connection->send->end - connection->send->start : 0;
}

// waitAmount is how many bytes the call insists on. With 0 it sends at most one piece and returns
// when the socket is full. With 10000 and full pieces it sends three times 4096, waiting for room
// if needed. A result of 0 can leave data queued; -1 means the socket was closed.
int rd2_send_pending(Connection* connection, int waitAmount) {
    ConnBuffer* buffer = connection->send;
    if (buffer == nullptr || buffer->end == buffer->start)
        return 0;
    int waits = 0;
    while (buffer->end > buffer->start && connection->socket >= 0) {
        const int piece = buffer->end - buffer->start < 4096 ? buffer->end - buffer->start : 4096;
        const ssize_t sent = send(connection->socket, buffer->data + buffer->start, piece, MSG_NOSIGNAL);
        if (sent > 0) {
            buffer->start += static_cast<int>(sent);
            connection->lastActivityMs = rd2_now_ms();
            waitAmount -= static_cast<int>(sent);
            if (waitAmount <= 0)
                break;
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno != EAGAIN) {
            rd2_close_socket(connection);
            return -1;
        }
        if (waitAmount <= 0)
            break;
        // The waits are counted over the whole call, progress or not: one of 500 ms and 49 of 100
        // ms, so at most 5.4 s before the connection is given up.
        if (waits >= 50) {
            rd2_close_socket(connection);
            return -1;
        }
        WaitWritable(connection->socket, waits == 0 ? 500 : 100);
        ++waits;
    }
    if (buffer->end == buffer->start)
        buffer->start = buffer->end = 0;
    return 0;
}

int rd2_write(Connection* connection, const void* bytes, int length) {
    if (connection->socket < 0)
        return -1;
    if (connection->send == nullptr)
        connection->send = NewBuffer();
    ConnBuffer* buffer = connection->send;
    const int limit = connection->sendLimit * kRd2BufferStep;
    // Compares with all free space, the consumed front included. If that is enough, the else
    // branch gets by with a compaction: size 16384, start 6000 and end 16000 leave 384 bytes at
    // the tail, but 6384 in all.
    if (buffer->size - (buffer->end - buffer->start) < length) {
        Compact(buffer);
        while (buffer->size - buffer->end < length && buffer->size < limit) {
            if (!Grow(buffer))
                break;
        }
        // At the limit the peer must have taken some of the backlog; one that reads nothing is
        // dropped rather than letting the buffer overflow or grow without end. Queuing never
        // waits: log lines reach consoles from anywhere in the loop.
        if (buffer->size - buffer->end < length) {
            if (rd2_send_pending(connection, 0) < 0)
                return -1;
            Compact(buffer);
            if (buffer->size - buffer->end < length) {
                fprintf(stderr, "rd2: send limit of %d bytes reached on socket %d, closed\n", limit,
                        connection->socket);
                rd2_close_socket(connection);
                return -1;
            }
        }
    } else if (buffer->size - buffer->end < length) {
        Compact(buffer);
    }
    memcpy(buffer->data + buffer->end, bytes, length);
    buffer->end += length;
    ApplyBacklogRule(buffer);
    if (rd2_send_pending(connection, 0) < 0) {
        rd2_close_socket(connection);
        return -1;
    }
    // Accepted, not delivered: the send above takes at most 4096 bytes, and the loop sends the
    // rest when the socket has room.
    return length;
}

int rd2_write_text(Connection* connection, const char* text) {
    return rd2_write(connection, text, static_cast<int>(strlen(text)));
}

int rd2_printf(Connection* connection, const char* format, ...) {
    char acText[1024];
    va_list arguments;
    va_start(arguments, format);
    int length = vsnprintf(acText, sizeof(acText), format, arguments);
    va_end(arguments);
    if (length < 0)
        return -1;
    // vsnprintf returns the length the full text would need; longer texts are cut to the 1023
    // characters that were really stored.
    if (length > static_cast<int>(sizeof(acText)) - 1)
        length = sizeof(acText) - 1;
    return rd2_write(connection, acText, length);
}

int rd2_flush(Connection* connection) {
    while (rd2_pending(connection) > 0) {
        // The socket test is needed because rd2_send_pending returns 0 on a closed socket with
        // data left, which would loop forever.
        if (rd2_send_pending(connection, rd2_pending(connection)) < 0 || connection->socket < 0)
            return -1;
    }
    return 0;
}

int rd2_flush_once(Connection* connection) {
    return rd2_send_pending(connection, 0);
}

// Counts, so each pause needs its own unpause; above 0 the loop neither watches the socket nor
// delivers events.
void rd2_pause(Connection* connection) {
    ++connection->pauseCount;
}

void rd2_unpause(Connection* connection) {
    if (connection->pauseCount > 0)
        --connection->pauseCount;
}
