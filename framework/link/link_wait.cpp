/*
 * Turns a time-out into a fixed point on the monotonic clock and waits for input against it.
 * Several waits can share one deadline without extending the total time.
 */
#include "link/link_wait.h"

#include <poll.h>
#include <cerrno>

#include "osal/host.h"

namespace {

long long NanosecondsLeft(const LinkDeadline_t& deadline) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (deadline.m_sAt.tv_sec - now.tv_sec) * 1000000000LL + (deadline.m_sAt.tv_nsec - now.tv_nsec);
}

}  // namespace

LinkDeadline_t LINK_MakeDeadline(int ms) {
    LinkDeadline_t deadline;
    deadline.m_nInfinite = ms < 0 ? 1 : 0;
    // Filled even without a limit, so m_sAt is never left unset.
    HOST_MonotonicDeadline(ms < 0 ? 0 : ms, &deadline.m_sAt);
    return deadline;
}

bool LINK_DeadlinePassed(const LinkDeadline_t& deadline) {
    return !deadline.m_nInfinite && NanosecondsLeft(deadline) <= 0;
}

int LINK_WaitReadable(int fd, const LinkDeadline_t& deadline) {
    for (;;) {
        struct pollfd entry = {fd, POLLIN, 0};
        // Stays zero once the deadline has passed, so ppoll still looks once and reports input
        // that is already there.
        struct timespec left = {0, 0};
        if (!deadline.m_nInfinite) {
            const long long ns = NanosecondsLeft(deadline);
            if (ns > 0) {
                left.tv_sec = static_cast<time_t>(ns / 1000000000LL);
                left.tv_nsec = static_cast<long>(ns % 1000000000LL);
            }
        }
        const int n = ppoll(&entry, 1, deadline.m_nInfinite ? nullptr : &left, nullptr);
        if (n > 0)
            return (entry.revents & POLLNVAL) ? -1 : 1;
        if (n == 0)
            return 0;
        // After a signal the loop waits again, for the time then left.
        if (errno != EINTR)
            return -1;
    }
}
