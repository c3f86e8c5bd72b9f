#pragma once
// The server's whole input/output machinery: one thread, one select() loop over non-blocking IPv4
// TCP sockets, connection records with callbacks by event, growable buffers, outgoing connects
// with a time-out and two queues of one-shot timers. Handlers may run the loop again from inside
// themselves (`rd2_run_for`), so released records are freed only 8 s after their release.
#include <sys/select.h>

#include <cstdarg>

struct Connection;
struct Timer;

enum ConnEvent {
    eCONN_READABLE = 1,
    eCONN_RELEASED = 2,
    eCONN_DATA = 3,
    eCONN_CONNECTING_WRITABLE = 5,
    eCONN_CONNECT_RESULT = 6,
};

// Results of an outgoing connect (argument of event 6).
enum ConnResult { eCONNECT_OK = 0, eCONNECT_BAD_ADDRESS = 2, eCONNECT_TIMEOUT = 3, eCONNECT_ERROR = 4 };

// Argument of event 3.
struct ConnData {
    int length;
    int reserved1;
    int reserved2;
    const char* data;
};

typedef void (*ConnFunction)(Connection* connection, int event, int user, void* argument);
typedef void (*TimerFunction)(Timer* timer, int user);

struct ConnBuffer {
    char* data;
    int size;
    int end;    // fill position
    int start;  // first byte not yet consumed
    long lastBacklog;
};

struct ConnCallback {
    int event;
    ConnFunction function;  // null once removed
    int user;
    bool closedPass;
    ConnCallback* next;
};

enum { eCONN_STATE_CLOSED = -1, eCONN_STATE_OUTGOING = 0, eCONN_STATE_SERVED = 14 };

struct Connection {
    ConnCallback* callbacks;
    unsigned char peerAddress[4];
    ConnBuffer* receive;
    ConnBuffer* send;
    Connection* next;
    void (*releaseHook)(Connection*);
    void* user;
    char* peerText;
    int socket;
    int sendLimit;  // in units of 16,384 bytes
    unsigned short port;
    short state;
    char connecting;
    long releaseTime;
    Connection* releasedNext;  // the wait of a released record for its freeing, in release order
    Timer* connectTimer;
    bool closeAfterFlush;
    int pauseCount;
    int idleLimitMs;      // 0: none; else closed by the cleanup once nothing moved for that long
    long lastActivityMs;  // monotonic clock, at the last byte received or sent
    int handling;         // data handlers under way: a request that waits for its answer is not idle
};

struct Timer {
    int heapIndex;  // -1 while not queued
    int kind;       // 1 system, 0 application
    unsigned long dueSec;
    unsigned long dueUsec;
    int periodMs;
    TimerFunction function;
    int user;
    Timer* nextFree;
};

// Listens on the dotted quad `address` (null: any local address).
Connection* rd2_listen(int port, const char* address = nullptr);
void rd2_connect(const char* address, const char* port, int timeoutMs, ConnFunction function, int user);
int rd2_add_callback(Connection* connection, int event, ConnFunction function, int user);
int rd2_remove_callback(Connection* connection, int event, ConnFunction function, int user);
int rd2_dispatch(Connection* connection, int event, void* argument);
// Callback for event 1 that reads what the socket holds and dispatches it as event 3.
void rd2_read(Connection* connection, int event, int user, void* argument);

// Queue and send one piece. -1 when the socket is closed, or when the data do not fit even after
// the send buffer reached its limit and the peer took nothing more: the connection is then closed.
int rd2_write(Connection* connection, const void* bytes, int length);
int rd2_write_text(Connection* connection, const char* text);
int rd2_printf(Connection* connection, const char* format, ...) __attribute__((format(printf, 2, 3)));
int rd2_pending(const Connection* connection);
int rd2_flush(Connection* connection);
int rd2_flush_once(Connection* connection);
void rd2_close(Connection* connection);
void rd2_close_socket(Connection* connection);
void rd2_release(Connection* connection);
void rd2_close_when_sent(Connection* connection);
void rd2_pause_others(Connection* connection, int hold);
void rd2_resume_others(Connection* connection, int hold);
void rd2_pause(Connection* connection);
void rd2_unpause(Connection* connection);
Connection* rd2_first_connection();
Connection* rd2_next_connection(const Connection* connection);
Connection* rd2_find_by_socket(int socket);

void rd2_run_for(int ms);
void rd2_main_loop() __attribute__((noreturn));
// One pass of the main loop (select with the timers' time-out, then due timers).
void rd2_loop_pass();

// One-shot timers; null when the timer could not be queued (it will not run).
Timer* rd2_timer_add(int ms, TimerFunction function, int user);
Timer* rd2_timer_add_system(int ms, TimerFunction function, int user);
void rd2_timer_cancel(Timer* timer);
int rd2_timer_ms_left(const Timer* timer);
void rd2_run_timers();

// Descriptors from this number on do not fit select()'s sets: such a connection is not made.
constexpr int kRd2MaxSocket = FD_SETSIZE;

// Handed every accepted connection of a listener (the HTTP layer).
void rd2_set_accept_handler(void (*handler)(Connection*));
