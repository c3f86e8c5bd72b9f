#pragma once
// Deadlines and waits of the link connectors. The socket layer ignores receive time-outs below
// one second, which would keep an idle link's worker in its receive and a finalize waiting for
// it; the network connectors wait with poll instead, against one deadline per receive.
#include <time.h>

struct LinkDeadline_t {
    int m_nInfinite;        // 1: no limit
    struct timespec m_sAt;  // CLOCK_MONOTONIC
};

// `ms` robot milliseconds from now; -1 (or below) is no limit, 0 is now.
LinkDeadline_t LINK_MakeDeadline(int ms);
// Whether the deadline has passed (never for no limit).
bool LINK_DeadlinePassed(const LinkDeadline_t& deadline);
// 1 when `fd` has input (or an error or hang-up, which the next read reports), 0 when the
// deadline passed first, -1 when the wait failed.
int LINK_WaitReadable(int fd, const LinkDeadline_t& deadline);
