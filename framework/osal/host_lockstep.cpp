#include "osal/host_lockstep.h"

#if !CLEANER_TARGET_BUILD
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "osal/host.h"

namespace {

constexpr const char* kObjectName = "lockstep";
constexpr int64_t kNobody = -1;
constexpr int64_t kLent = 1;
constexpr int64_t kAnswered = 2;
// Holds the turn while the pace reads the counts; no service has this id.
constexpr int64_t kObserver = HOST_LOCKSTEP_SERVICES;
constexpr int64_t kStarted = 2;
// Its loop ended after it had started (a service finalized on purpose, say one whose function the
// installation leaves off), or its process died: it has started, as the start wait counts, but
// holds nobody back.
constexpr int64_t kEnded = -1;

struct Slot {
    std::atomic<int64_t> nPending;
    // 0 never served, 1 serving, kStarted started and serving, kEnded ended after starting or died
    std::atomic<int64_t> nServing;
    // kLent waiting for a call's answer (not due meanwhile), kAnswered answered and due first
    std::atomic<int64_t> nLending;
    // Robot time + 1 at which its handler wakes from a sleep on the clock; 0 not sleeping
    std::atomic<int64_t> nWakeUsPlusOne;
};

// A follower: a thread that takes data from memory (host_lockstep.h).
struct Follower {
    std::atomic<int64_t> nPid;   // its process; 0 free
    std::atomic<int64_t> nBusy;  // 1 from a job's hand-over until it ends
    // The news it has looked at and waits beyond; -1 none since its job was handed over
    std::atomic<int64_t> nSeen;
    std::atomic<int64_t> nReserved;
};

// The object: zero bytes at the start mean nobody holds the turn ("holder" counts from 1) and
// the turns still work.
struct Shared {
    std::atomic<int64_t> nHolderPlusOne;
    std::atomic<int64_t> nBroken;
    std::atomic<int64_t> nHandled;          // frames handled by all services: the program's progress
    std::atomic<int64_t> nHolderPid;        // the process of the service holding the turn
    std::atomic<int64_t> nRobotUs;          // the robot clock: the time of the latest packet
    std::atomic<int64_t> nTimerDuePlusOne;  // the next "/time" tick's robot time + 1; 0 none
    std::atomic<int64_t> nNews;             // pieces of data and stops told to the followers
    char acReserved[8];
    Slot asSlot[HOST_LOCKSTEP_SERVICES];
    Follower asFollower[HOST_LOCKSTEP_FOLLOWERS];
};
static_assert(sizeof(Shared) == HOST_LOCKSTEP_BYTES, "the object's layout");
static_assert(std::atomic<int64_t>::is_always_lock_free, "the words are shared between processes");

// The turn belongs to a service, but only the thread that took it (the service's loop) may lend
// it: another thread of the service (a link worker, say) that makes a call meanwhile would
// otherwise hand the turn on while the loop still handles its frame, and then take back a turn
// the loop has long passed on, and hold it for good.
thread_local int64_t t_nHolding = kNobody;
thread_local int64_t t_nLending = kNobody;
thread_local int t_nFollower = -1;

// The run's object, mapped once per process (a forked child keeps its parent's mapping), or null
// when the run does not count.
Shared* Object() {
    static Shared* const shared = []() -> Shared* {
        char name[256];
        if (HOST_IpcName(kObjectName, name, sizeof(name)) == nullptr || name[0] != '/') {
            return nullptr;
        }
        const int fd = shm_open(name, O_RDWR, 0);
        if (fd < 0) {
            return nullptr;
        }
        struct stat facts;
        void* memory = MAP_FAILED;
        if (fstat(fd, &facts) == 0 && facts.st_size >= HOST_LOCKSTEP_BYTES) {
            memory = mmap(nullptr, HOST_LOCKSTEP_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        } else {
            // A run that asked for the pace but made the object of another layout: say so, or
            // it would run unpaced while taken for a lockstep run.
            fprintf(stderr, "lockstep: %s is not an object of %d bytes: this run does not count\n", name,
                    HOST_LOCKSTEP_BYTES);
        }
        close(fd);
        return memory == MAP_FAILED ? nullptr : static_cast<Shared*>(memory);
    }();
    return shared;
}

bool Valid(int service) {
    return service >= 0 && service < HOST_LOCKSTEP_SERVICES;
}

Follower* FollowerOf(Shared* shared, int follower) {
    return shared != nullptr && follower >= 0 && follower < HOST_LOCKSTEP_FOLLOWERS ? &shared->asFollower[follower]
                                                                                    : nullptr;
}

// A follower of a living process with a job that has not looked at all the news.
bool Behind(const Shared& shared, const Follower& follower) {
    return follower.nBusy.load() != 0 && follower.nSeen.load() != shared.nNews.load() &&
           HOST_ProcessAlive(follower.nPid.load());
}

void AddPending(int service, int64_t amount) {
    Shared* shared = Object();
    if (shared != nullptr && Valid(service)) {
        shared->asSlot[service].nPending.fetch_add(amount);
    }
}

// The robot time a sleeping handler wakes at; -1 when it does not sleep.
int64_t WakeUs(const Slot& slot) {
    return slot.nWakeUsPlusOne.load() - 1;
}

bool Sleeping(const Slot& slot) {
    return WakeUs(slot) >= 0;
}

// A sleeper whose wake-up the robot clock has reached.
bool Woken(const Shared& shared, const Slot& slot) {
    const int64_t wake = WakeUs(slot);
    return wake >= 0 && wake <= shared.nRobotUs.load();
}

// A lender whose call has been answered goes on first (as the call's return would), then a
// sleeper the clock has woken, then the serving service with the lowest id that has a frame
// pending; kNobody when none is due. One pass over the slots: every waiting turn reads it again
// and again.
int64_t Due(const Shared& shared) {
    const int64_t robotUs = shared.nRobotUs.load();
    int64_t woken = kNobody, pending = kNobody;
    for (int i = 0; i < HOST_LOCKSTEP_SERVICES; ++i) {
        const Slot& slot = shared.asSlot[i];
        const int64_t lending = slot.nLending.load();
        if (lending == kAnswered) {
            return i;
        }
        // Only a serving service sleeps in a handler (its loop's thread holds the turn).
        if (slot.nServing.load() <= 0) {
            continue;
        }
        const int64_t wake = WakeUs(slot);
        if (wake >= 0) {
            if (woken == kNobody && wake <= robotUs) {
                woken = i;
            }
        } else if (pending == kNobody && lending == 0 && slot.nPending.load() > 0) {
            pending = i;
        }
    }
    return woken != kNobody ? woken : pending;
}

bool AnyoneLending(const Shared& shared) {
    for (const Slot& slot : shared.asSlot) {
        if (slot.nLending.load() != 0) {
            return true;
        }
    }
    return false;
}

int64_t MonotonicMs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Waits until `ready()` or until the run is broken (true): it yields at first, then sleeps 20 us
// at a time. False once `moved()` has told of no progress for the give-up time and `stuck()`
// agrees: a slow machine never gives up, a run whose other side is gone does.
template <typename Ready, typename Moved, typename Stuck>
bool SpinUntil(const Shared& shared, Ready ready, Moved moved, Stuck stuck) {
    int64_t movedMs = MonotonicMs();
    for (int spins = 0; shared.nBroken.load() == 0; ++spins) {
        if (ready()) {
            return true;
        }
        if (spins < 200) {
            sched_yield();
            continue;
        }
        const int64_t nowMs = MonotonicMs();
        if (moved()) {
            movedMs = nowMs;
        } else if (nowMs - movedMs > HOST_LOCKSTEP_GIVE_UP_MS && stuck()) {
            return false;
        }
        const struct timespec pause = {0, 20000};
        nanosleep(&pause, nullptr);
    }
    return true;
}

// Waits until `ready()`, or until the robot clock has stood still for the give-up time (false:
// the run's simulator has ended), however slowly it moves meanwhile.
template <typename Ready>
bool SpinWhileTheClockMoves(const Shared& shared, Ready ready) {
    int64_t lastUs = shared.nRobotUs.load();
    const auto clockMoved = [&] {
        const int64_t now = shared.nRobotUs.load();
        const bool moved = now != lastUs;
        lastUs = now;
        return moved;
    };
    return SpinUntil(shared, ready, clockMoved, [] { return true; });
}

bool Grab(Shared* shared, int64_t holder) {
    int64_t free = 0;
    if (!shared->nHolderPlusOne.compare_exchange_strong(free, holder + 1)) {
        return false;
    }
    shared->nHolderPid.store(getpid());
    return true;
}

// A service holds the turn and its process lives: it is handling a frame, however long that
// takes on a busy machine.
bool HolderWorks(const Shared& shared) {
    const int64_t holder = shared.nHolderPlusOne.load() - 1;
    return Valid(static_cast<int>(holder)) && HOST_ProcessAlive(shared.nHolderPid.load());
}

void LetGo(Shared* shared, int64_t holder) {
    int64_t held = holder + 1;
    shared->nHolderPlusOne.compare_exchange_strong(held, 0);
}

// Takes the turn for `service` once nobody holds it and `service` is due; with `anyway` it
// need not be due (it holds a frame of a call it made, which the rule would not see). Only a
// wait in which no frame at all was handled gives up (a service died holding the turn): a
// slow machine never does. False when this wait gave up and ended the turns.
bool Take(int service, bool anyway) {
    Shared* shared = Object();
    if (shared == nullptr || !Valid(service)) {
        return true;
    }
    int64_t handled = shared->nHandled.load();
    const auto taken = [&] {
        if (shared->nHolderPlusOne.load() == 0 && (anyway || Due(*shared) == service) &&
            Grab(shared, service)) {
            // The rule read before the turn was held may have read the slots while another
            // service's turn ended: a frame that service handed to a lower id was then missed.
            // Held, the counts only grow by frames from outside the turns, so it is read again.
            if (anyway || Due(*shared) == service) {
                t_nHolding = service;
                return true;
            }
            LetGo(shared, service);
        }
        return false;
    };
    const auto framesHandled = [&] {
        const int64_t now = shared->nHandled.load();
        const bool moved = now != handled;
        handled = now;
        return moved;
    };
    if (!SpinUntil(*shared, taken, framesHandled, [&] { return !HolderWorks(*shared); })) {
        int64_t whole = 0;
        return !shared->nBroken.compare_exchange_strong(whole, 1);
    }
    return true;
}

void Release(int service) {
    Shared* shared = Object();
    if (shared != nullptr && Valid(service)) {
        LetGo(shared, service);
    }
    if (t_nHolding == service) {
        t_nHolding = kNobody;
    }
}

// A line written piece by piece into a caller's buffer, cut at its end.
struct Line {
    char* pcText;
    size_t nSize;
    size_t nUsed;
};

void Add(Line* line, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Add(Line* line, const char* format, ...) {
    if (line->nUsed >= line->nSize) {
        return;
    }
    va_list values;
    va_start(values, format);
    const int n = vsnprintf(line->pcText + line->nUsed, line->nSize - line->nUsed, format, values);
    va_end(values);
    line->nUsed += n > 0 ? static_cast<size_t>(n) : 0;
}

}  // namespace

void HOST_LockstepSending(int receiver) {
    AddPending(receiver, 1);
}

bool HOST_LockstepUnsent(int receiver) {
    AddPending(receiver, -1);
    Shared* shared = Object();
    return shared != nullptr && Valid(receiver) && shared->asSlot[receiver].nServing.load() > 0;
}

void HOST_LockstepServing(int service, bool serving) {
    Shared* shared = Object();
    if (shared == nullptr || !Valid(service)) {
        return;
    }
    std::atomic<int64_t>& state = shared->asSlot[service].nServing;
    if (serving) {
        state.store(1);
        return;
    }
    int64_t started = kStarted;
    if (!state.compare_exchange_strong(started, kEnded)) {
        state.store(0);
    }
}

void HOST_LockstepStarted(int service) {
    Shared* shared = Object();
    if (shared != nullptr && Valid(service)) {
        shared->asSlot[service].nServing.store(kStarted);
    }
}

void HOST_LockstepGone(int service) {
    Shared* shared = Object();
    if (shared == nullptr || !Valid(service)) {
        return;
    }
    Slot& slot = shared->asSlot[service];
    slot.nServing.store(kEnded);
    slot.nLending.store(0);
    slot.nWakeUsPlusOne.store(0);
    // A frame it was handling when it died is lost with it: the turn it held goes on.
    LetGo(shared, service);
}

int HOST_LockstepStartedServices() {
    Shared* shared = Object();
    int started = 0;
    for (int i = 0; shared != nullptr && i < HOST_LOCKSTEP_SERVICES; ++i) {
        const int64_t state = shared->asSlot[i].nServing.load();
        started += state == kStarted || state == kEnded ? 1 : 0;
    }
    return started;
}

bool HOST_LockstepTakeTurn(int service) {
    return Take(service, false);
}

void HOST_LockstepHandled(int service) {
    AddPending(service, -1);
    Shared* shared = Object();
    if (shared != nullptr) {
        shared->nHandled.fetch_add(1);
    }
    Release(service);
}

void HOST_LockstepLendTurn(int service) {
    Shared* shared = Object();
    // Only the thread that holds the turn lends it (a call from another thread holds none).
    if (shared != nullptr && Valid(service) && shared->nHolderPlusOne.load() == service + 1 &&
        t_nHolding == service) {
        shared->asSlot[service].nLending.store(kLent);
        t_nLending = service;
        Release(service);
    }
}

void HOST_LockstepAnswered(int caller) {
    Shared* shared = Object();
    if (shared != nullptr && Valid(caller)) {
        int64_t lent = kLent;
        shared->asSlot[caller].nLending.compare_exchange_strong(lent, kAnswered);
    }
}

bool HOST_LockstepTakeTurnBack(int service) {
    Shared* shared = Object();
    bool granted = true;
    if (t_nLending != service) {
        return granted;  // this thread lent nothing
    }
    t_nLending = kNobody;
    if (shared != nullptr && Valid(service) && shared->asSlot[service].nLending.load() != 0) {
        // Answered, it is due before anyone; a call that ran out of time takes the turn when it
        // is free (when that is depends on the machine, as the time-out did).
        granted = Take(service, shared->asSlot[service].nLending.load() != kAnswered);
        shared->asSlot[service].nLending.store(0);
    }
    return granted;
}

bool HOST_LockstepSleep(long long robotUs) {
    Shared* shared = Object();
    const int64_t service = t_nHolding;
    // Before the first packet the program is starting up on the machine's clock: its order of
    // start-up stays as it was.
    if (shared == nullptr || !Valid(static_cast<int>(service)) || shared->nBroken.load() != 0 ||
        shared->nHolderPlusOne.load() != service + 1 || shared->nRobotUs.load() <= 0 ||
        AnyoneLending(*shared)) {
        return false;
    }
    Slot& slot = shared->asSlot[service];
    const int64_t wake = shared->nRobotUs.load() + (robotUs > 0 ? robotUs : 0);
    slot.nWakeUsPlusOne.store(wake + 1);
    Release(static_cast<int>(service));
    // The clock moves on while the program settles without this handler; a run whose clock has
    // stood still for the give-up time (its simulator has ended) wakes it as the machine's clock
    // would have.
    const bool woken = SpinWhileTheClockMoves(*shared, [&] { return shared->nRobotUs.load() >= wake; });
    if (woken && shared->nBroken.load() == 0) {
        // Woken, it is due before anyone until it holds the turn again.
        Take(static_cast<int>(service), false);
        slot.nWakeUsPlusOne.store(0);
    } else {
        slot.nWakeUsPlusOne.store(0);
        Take(static_cast<int>(service), true);
    }
    return true;
}

void HOST_LockstepSetRobotTime(long long robotUs) {
    Shared* shared = Object();
    if (shared != nullptr) {
        shared->nRobotUs.store(robotUs);
    }
}

long long HOST_LockstepRobotTime() {
    Shared* shared = Object();
    return shared != nullptr ? shared->nRobotUs.load() : -1;
}

void HOST_LockstepTimerDue(long long robotUs) {
    Shared* shared = Object();
    if (shared != nullptr) {
        shared->nTimerDuePlusOne.store(robotUs < 0 ? 0 : robotUs + 1);
    }
}

long long HOST_LockstepTimerDueTime() {
    Shared* shared = Object();
    return shared != nullptr ? shared->nTimerDuePlusOne.load() - 1 : -1;
}

long long HOST_LockstepHandledFrames() {
    Shared* shared = Object();
    return shared != nullptr ? shared->nHandled.load() : 0;
}

bool HOST_LockstepHolderWorks() {
    Shared* shared = Object();
    return shared != nullptr && HolderWorks(*shared);
}

long long HOST_LockstepPending() {
    Shared* shared = Object();
    if (shared == nullptr || shared->nBroken.load() != 0) {
        return -1;
    }
    // Frames are handled and handed on only under the turn: read slot by slot while a turn ends,
    // a frame passed from a higher id to a lower one would be missed in both and the program
    // taken for settled. Under the turn the sum holds still; a turn held by a service means a
    // frame in hand.
    // The ticker of "/time" sends its tick before it moves its due time on: read in this order, a
    // tick is seen either as due or as a frame.
    const int64_t timerDue = shared->nTimerDuePlusOne.load() - 1;
    const bool held = Grab(shared, kObserver);
    long long pending = timerDue >= 0 && timerDue <= shared->nRobotUs.load() ? 1 : 0;
    for (const Slot& slot : shared->asSlot) {
        // A sleeping handler's frames wait for its wake-up, which only the clock brings.
        if (slot.nServing.load() > 0 && (!Sleeping(slot) || Woken(*shared, slot))) {
            pending += slot.nPending.load();
        }
    }
    for (const Follower& follower : shared->asFollower) {
        pending += Behind(*shared, follower) ? 1 : 0;
    }
    if (!held) {
        return pending > 0 ? pending : 1;
    }
    LetGo(shared, kObserver);
    return pending;
}

int HOST_LockstepFollowerTake() {
    Shared* shared = Object();
    for (int i = 0; shared != nullptr && i < HOST_LOCKSTEP_FOLLOWERS; ++i) {
        Follower& follower = shared->asFollower[i];
        // A slot of a process that died is free as well.
        int64_t held = follower.nPid.load();
        if (held != 0 && !HOST_ProcessAlive(held)) {
            follower.nPid.compare_exchange_strong(held, 0);
        }
        int64_t free = 0;
        if (follower.nPid.compare_exchange_strong(free, getpid())) {
            follower.nBusy.store(0);
            follower.nSeen.store(-1);
            return i;
        }
    }
    return -1;
}

void HOST_LockstepFollowerRelease(int follower) {
    Follower* slot = FollowerOf(Object(), follower);
    if (slot != nullptr) {
        slot->nBusy.store(0);
        slot->nPid.store(0);
    }
}

void HOST_LockstepFollowerBusy(int follower, bool busy) {
    Follower* slot = FollowerOf(Object(), follower);
    if (slot == nullptr) {
        return;
    }
    // Not caught up before its job has looked at anything.
    if (busy) {
        slot->nSeen.store(-1);
    }
    slot->nBusy.store(busy ? 1 : 0);
}

void HOST_LockstepFollowerBind(int follower) {
    t_nFollower = follower;
}

void HOST_LockstepTellNews() {
    Shared* shared = Object();
    if (shared != nullptr) {
        shared->nNews.fetch_add(1);
    }
}

long long HOST_LockstepNewsSeen() {
    Shared* shared = Object();
    if (FollowerOf(shared, t_nFollower) == nullptr || shared->nBroken.load() != 0) {
        return -1;
    }
    return shared->nNews.load();
}

bool HOST_LockstepAwaitNews(long long seen) {
    Shared* shared = Object();
    Follower* slot = FollowerOf(shared, t_nFollower);
    if (slot == nullptr) {
        return false;
    }
    slot->nSeen.store(seen);
    return SpinWhileTheClockMoves(*shared, [&] { return shared->nNews.load() != seen; });
}

void HOST_LockstepDescribe(char* text, int size, const char* (*name)(int service)) {
    if (text == nullptr || size <= 0) {
        return;
    }
    text[0] = '\0';
    Shared* shared = Object();
    if (shared == nullptr) {
        snprintf(text, static_cast<size_t>(size), "this run does not count");
        return;
    }
    Line line = {text, static_cast<size_t>(size), 0};
    const auto label = [&](int64_t id) {
        const char* known = name != nullptr ? name(static_cast<int>(id)) : nullptr;
        return known != nullptr ? known : "?";
    };
    const int64_t holder = shared->nHolderPlusOne.load() - 1;
    if (holder == kNobody) {
        Add(&line, "turn free");
    } else if (holder == kObserver) {
        Add(&line, "turn held by the pace");
    } else {
        Add(&line, "turn held by %s (%lld)", label(holder), static_cast<long long>(holder));
    }
    Add(&line, "%s; due %lld", shared->nBroken.load() != 0 ? ", turns ended" : "",
        static_cast<long long>(Due(*shared)));
    const int64_t robotUs = shared->nRobotUs.load();
    if (robotUs > 0) {
        Add(&line, "; robot time %lld us", static_cast<long long>(robotUs));
    }
    const int64_t timerDue = shared->nTimerDuePlusOne.load() - 1;
    if (timerDue >= 0 && timerDue <= robotUs) {
        Add(&line, "; \"/time\" tick due at %lld us not sent", static_cast<long long>(timerDue));
    }
    for (int i = 0; i < HOST_LOCKSTEP_SERVICES; ++i) {
        const Slot& slot = shared->asSlot[i];
        const int64_t serving = slot.nServing.load();
        const int64_t pending = slot.nPending.load();
        const int64_t lending = slot.nLending.load();
        const int64_t wake = WakeUs(slot);
        if (serving > 0 && (pending != 0 || lending != 0 || wake >= 0 || serving != kStarted)) {
            Add(&line, "; %s (%d) pending %lld%s%s", label(i), i, static_cast<long long>(pending),
                lending != 0 ? " lending" : "", serving != kStarted ? " not started" : "");
            if (wake >= 0) {
                Add(&line, " sleeping until %lld us", static_cast<long long>(wake));
            }
        }
    }
    for (int i = 0; i < HOST_LOCKSTEP_FOLLOWERS; ++i) {
        if (Behind(*shared, shared->asFollower[i])) {
            Add(&line, "; follower %d of process %lld behind the news", i,
                static_cast<long long>(shared->asFollower[i].nPid.load()));
        }
    }
}

#else

void HOST_LockstepSending(int) {}
bool HOST_LockstepUnsent(int) {
    return false;
}
void HOST_LockstepServing(int, bool) {}
void HOST_LockstepStarted(int) {}
void HOST_LockstepGone(int) {}
int HOST_LockstepStartedServices() {
    return 0;
}
bool HOST_LockstepTakeTurn(int) {
    return true;
}
void HOST_LockstepHandled(int) {}
void HOST_LockstepLendTurn(int) {}
void HOST_LockstepAnswered(int) {}
bool HOST_LockstepTakeTurnBack(int) {
    return true;
}
bool HOST_LockstepSleep(long long) {
    return false;
}
void HOST_LockstepSetRobotTime(long long) {}
long long HOST_LockstepRobotTime() {
    return -1;
}
void HOST_LockstepTimerDue(long long) {}
long long HOST_LockstepTimerDueTime() {
    return -1;
}
long long HOST_LockstepPending() {
    return -1;
}
long long HOST_LockstepHandledFrames() {
    return 0;
}
bool HOST_LockstepHolderWorks() {
    return false;
}
int HOST_LockstepFollowerTake() {
    return -1;
}
void HOST_LockstepFollowerRelease(int) {}
void HOST_LockstepFollowerBusy(int, bool) {}
void HOST_LockstepFollowerBind(int) {}
void HOST_LockstepTellNews() {}
long long HOST_LockstepNewsSeen() {
    return -1;
}
bool HOST_LockstepAwaitNews(long long) {
    return false;
}
void HOST_LockstepDescribe(char* text, int size, const char* (*)(int)) {
    if (text != nullptr && size > 0) {
        text[0] = '\0';
    }
}

#endif
