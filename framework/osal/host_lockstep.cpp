#include "osal/host_lockstep.h"

#if !CLEANER_TARGET_BUILD
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "osal/host.h"

namespace {

constexpr const char* kObjectName = "lockstep";
constexpr int64_t kNobody = -1;
constexpr int64_t kStarted = 2;
// Its loop ended after it had started (a service finalized on purpose, say one whose function the
// installation leaves off): it has started, as the start wait counts, but holds nobody back.
constexpr int64_t kEnded = -1;

struct Slot {
    std::atomic<int64_t> nPending;
    // 0 never served, 1 serving, kStarted started and serving, kEnded ended after starting
    std::atomic<int64_t> nServing;
    std::atomic<int64_t> nLending;  // waiting for a call's answer: not due meanwhile
};

// The object: zero bytes at the start mean nobody holds the turn ("holder" counts from 1) and
// the turns still work.
struct Shared {
    std::atomic<int64_t> nHolderPlusOne;
    std::atomic<int64_t> nBroken;
    char acReserved[48];
    Slot asSlot[HOST_LOCKSTEP_SERVICES];
};
static_assert(sizeof(Shared) == HOST_LOCKSTEP_BYTES, "the object's layout");
static_assert(std::atomic<int64_t>::is_always_lock_free, "the words are shared between processes");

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
        }
        close(fd);
        return memory == MAP_FAILED ? nullptr : static_cast<Shared*>(memory);
    }();
    return shared;
}

bool Valid(int service) {
    return service >= 0 && service < HOST_LOCKSTEP_SERVICES;
}

void AddPending(int service, int64_t amount) {
    Shared* shared = Object();
    if (shared != nullptr && Valid(service)) {
        shared->asSlot[service].nPending.fetch_add(amount);
    }
}

// The serving service with the lowest id that has a frame pending, or kNobody.
int64_t Due(const Shared& shared) {
    for (int i = 0; i < HOST_LOCKSTEP_SERVICES; ++i) {
        const Slot& slot = shared.asSlot[i];
        if (slot.nServing.load() > 0 && slot.nLending.load() == 0 && slot.nPending.load() > 0) {
            return i;
        }
    }
    return kNobody;
}

int64_t MonotonicMs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Takes the turn for `service` once nobody holds it and `service` is due; with `anyway` it
// need not be due (it holds a frame of a call it made, which the rule would not see).
void Take(int service, bool anyway) {
    Shared* shared = Object();
    if (shared == nullptr || !Valid(service)) {
        return;
    }
    const int64_t startMs = MonotonicMs();
    for (int spins = 0; shared->nBroken.load() == 0; ++spins) {
        int64_t free = 0;
        if (shared->nHolderPlusOne.load() == 0 && (anyway || Due(*shared) == service) &&
            shared->nHolderPlusOne.compare_exchange_strong(free, service + 1)) {
            return;
        }
        if (spins < 200) {
            sched_yield();
            continue;
        }
        if (MonotonicMs() - startMs > HOST_LOCKSTEP_GIVE_UP_MS) {
            shared->nBroken.store(1);
            return;
        }
        const struct timespec pause = {0, 20000};
        nanosleep(&pause, nullptr);
    }
}

void Release(int service) {
    Shared* shared = Object();
    if (shared != nullptr && Valid(service)) {
        int64_t holder = service + 1;
        shared->nHolderPlusOne.compare_exchange_strong(holder, 0);
    }
}

}  // namespace

void HOST_LockstepSending(int receiver) {
    AddPending(receiver, 1);
}

void HOST_LockstepUnsent(int receiver) {
    AddPending(receiver, -1);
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

int HOST_LockstepStartedServices() {
    Shared* shared = Object();
    int started = 0;
    for (int i = 0; shared != nullptr && i < HOST_LOCKSTEP_SERVICES; ++i) {
        const int64_t state = shared->asSlot[i].nServing.load();
        started += state == kStarted || state == kEnded ? 1 : 0;
    }
    return started;
}

void HOST_LockstepTakeTurn(int service) {
    Take(service, false);
}

void HOST_LockstepHandled(int service) {
    AddPending(service, -1);
    Release(service);
}

void HOST_LockstepLendTurn(int service) {
    Shared* shared = Object();
    // Only a loop that holds the turn lends it (a call from another thread holds none).
    if (shared != nullptr && Valid(service) && shared->nHolderPlusOne.load() == service + 1) {
        shared->asSlot[service].nLending.store(1);
        Release(service);
    }
}

void HOST_LockstepTakeTurnBack(int service) {
    Shared* shared = Object();
    if (shared != nullptr && Valid(service) && shared->asSlot[service].nLending.load() != 0) {
        Take(service, true);
        shared->asSlot[service].nLending.store(0);
    }
}

long long HOST_LockstepPending() {
    Shared* shared = Object();
    if (shared == nullptr || shared->nBroken.load() != 0) {
        return -1;
    }
    long long pending = 0;
    for (const Slot& slot : shared->asSlot) {
        if (slot.nServing.load() > 0) {
            pending += slot.nPending.load();
        }
    }
    return pending;
}

#else

void HOST_LockstepSending(int) {}
void HOST_LockstepUnsent(int) {}
void HOST_LockstepServing(int, bool) {}
void HOST_LockstepStarted(int) {}
int HOST_LockstepStartedServices() {
    return 0;
}
void HOST_LockstepTakeTurn(int) {}
void HOST_LockstepHandled(int) {}
void HOST_LockstepLendTurn(int) {}
void HOST_LockstepTakeTurnBack(int) {}
long long HOST_LockstepPending() {
    return -1;
}

#endif
