#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "priqueue/priqueue.h"
#include "rd2/rd2_internal.h"

namespace {

PQueue* g_apoQueues[2] = {nullptr, nullptr};  // [0] application, [1] system
Timer* g_poFreeTimers = nullptr;
int g_iApplicationHold = 0;

int CompareDue(const void* a, const void* b) {
    const Timer* x = static_cast<const Timer*>(a);
    const Timer* y = static_cast<const Timer*>(b);
    if (x->dueSec != y->dueSec)
        return x->dueSec < y->dueSec ? -1 : 1;
    if (x->dueUsec != y->dueUsec)
        return x->dueUsec < y->dueUsec ? -1 : 1;
    return 0;
}

void Now(unsigned long* sec, unsigned long* usec) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    *sec = now.tv_sec;
    *usec = now.tv_nsec / 1000;
}

void FreeTimer(Timer* timer) {
    timer->heapIndex = -1;
    timer->nextFree = g_poFreeTimers;
    g_poFreeTimers = timer;
}

Timer* NewTimer(int ms, TimerFunction function, int user, int kind) {
    Timer* timer = g_poFreeTimers;
    if (timer != nullptr)
        g_poFreeTimers = timer->nextFree;
    else
        timer = static_cast<Timer*>(calloc(1, sizeof(Timer)));
    if (timer == nullptr)
        return nullptr;
    Now(&timer->dueSec, &timer->dueUsec);
    if (ms < 0)
        ms = 0;
    timer->dueSec += ms / 1000;
    timer->dueUsec += (ms % 1000) * 1000;
    while (timer->dueUsec >= 1000000) {
        timer->dueUsec -= 1000000;
        ++timer->dueSec;
    }
    timer->kind = kind;
    timer->periodMs = ms;
    timer->function = function;
    timer->user = user;
    timer->nextFree = nullptr;
    PQueue*& queue = g_apoQueues[kind];
    if (queue == nullptr)
        queue = priqueue_new(CompareDue, 0, 50);
    // A timer that cannot be queued would never run: the caller learns it from the null result.
    if (queue == nullptr || priqueue_insert(queue, timer) == 0) {
        fprintf(stderr, "rd2: timer queue cannot grow, timer of %d ms not started\n", ms);
        FreeTimer(timer);
        return nullptr;
    }
    return timer;
}

bool Due(const Timer* timer, unsigned long sec, unsigned long usec) {
    return timer->dueSec < sec || (timer->dueSec == sec && timer->dueUsec < usec);
}

void RunQueue(PQueue* queue, unsigned long sec, unsigned long usec) {
    while (queue != nullptr && queue->count > 0 && Due(static_cast<Timer*>(queue->items[1]), sec, usec)) {
        Timer* timer = static_cast<Timer*>(priqueue_remove(queue, 1));
        FreeTimer(timer);
        timer->function(timer, timer->user);
    }
}

long MsUntil(const PQueue* queue, unsigned long sec, unsigned long usec) {
    const Timer* top = static_cast<const Timer*>(queue->items[1]);
    const long long ms = (static_cast<long long>(top->dueSec) * 1000 + top->dueUsec / 1000) -
                         (static_cast<long long>(sec) * 1000 + usec / 1000);
    return ms > 0 ? static_cast<long>(ms) : 1;
}

}  // namespace

Timer* rd2_timer_add(int ms, TimerFunction function, int user) {
    return NewTimer(ms, function, user, 0);
}

Timer* rd2_timer_add_system(int ms, TimerFunction function, int user) {
    return NewTimer(ms, function, user, 1);
}

void rd2_timer_cancel(Timer* timer) {
    if (timer == nullptr || timer->heapIndex == -1)
        return;
    priqueue_remove(g_apoQueues[timer->kind], timer->heapIndex);
    FreeTimer(timer);
}

int rd2_timer_ms_left(const Timer* timer) {
    if (timer == nullptr)
        return 0;
    unsigned long sec = 0;
    unsigned long usec = 0;
    Now(&sec, &usec);
    return static_cast<int>((static_cast<long long>(timer->dueSec) - static_cast<long long>(sec)) * 1000 +
                            (static_cast<long long>(timer->dueUsec) - static_cast<long long>(usec)) / 1000);
}

void rd2_run_timers() {
    unsigned long sec = 0;
    unsigned long usec = 0;
    Now(&sec, &usec);
    if (g_iApplicationHold <= 0)
        RunQueue(g_apoQueues[0], sec, usec);
    RunQueue(g_apoQueues[1], sec, usec);
}

int rd2_next_timeout_ms() {
    unsigned long sec = 0;
    unsigned long usec = 0;
    Now(&sec, &usec);
    long best = -1;
    for (int kind = 0; kind < 2; ++kind) {
        const PQueue* queue = g_apoQueues[kind];
        if (queue == nullptr || queue->count == 0 || (kind == 0 && g_iApplicationHold > 0))
            continue;
        const long ms = MsUntil(queue, sec, usec);
        if (best < 0 || ms < best)
            best = ms;
    }
    return best < 0 ? 5000 : static_cast<int>(best);
}

void rd2_pause_others(Connection* connection, int hold) {
    for (Connection* c = rd2_first_connection(); c != nullptr; c = c->next) {
        if (c != connection)
            rd2_pause(c);
    }
    if (hold != 0)
        ++g_iApplicationHold;
}

void rd2_resume_others(Connection* connection, int hold) {
    for (Connection* c = rd2_first_connection(); c != nullptr; c = c->next) {
        if (c != connection)
            rd2_unpause(c);
    }
    if (hold != 0 && g_iApplicationHold > 0)
        --g_iApplicationHold;
}
