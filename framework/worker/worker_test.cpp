/*
 * Checks CWorker from outside through jobs that the tests can hold, release and finalize. A job
 * reports to a Record or to counters owned by the test, because the worker deletes the job itself.
 * The plain tests cover the cut of long input, the refusal while busy and the ways to shut down.
 * The lockstep test runs in a child process and checks when a following worker counts as pending.
 * Each worker is finalized and joined before it goes out of scope.
 */
#include "worker/worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "osal/host_lockstep.h"
#include "osal/osal_test_util.h"

namespace {
using Clock = std::chrono::steady_clock;
// A limit for failing, not a delay: the waits that use it return as soon as their condition holds.
constexpr auto kBound = std::chrono::seconds(10);

// What the job saw, shared with the test (the worker owns and deletes the job itself).
struct Record {
    // Guards the fields below, which the worker thread and the test both touch.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> inputs;
    int started = 0;
    int finalized = 0;
    // Good for one job: the job that sees it sets it back to false.
    bool released = false;

    // The predicate runs with the mutex held, so it may read the fields directly. False means that
    // the bound passed first.
    template <typename Predicate>
    bool WaitFor(Predicate predicate) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kBound, predicate);
    }
};

// DoProcess records its input and then holds on until released or finalized, like a job
// that runs for as long as its link lasts.
class CHoldingJob : public IWork {
public:
    explicit CHoldingJob(Record* record) : m_poRecord(record) {}
    void DoProcess(const char* data, int length) override {
        std::unique_lock<std::mutex> lock(m_poRecord->mutex);
        m_poRecord->inputs.emplace_back(data, length);
        ++m_poRecord->started;
        m_poRecord->changed.notify_all();
        // The wait gives up the mutex, which lets the test read the record and call Release. A
        // finalize that came earlier still ends it, because the count is kept and tested before
        // sleeping.
        m_poRecord->changed.wait(lock, [this] { return m_poRecord->released || m_poRecord->finalized > 0; });
        // Without this the next job on the same record would return at once instead of holding.
        m_poRecord->released = false;
    }
    int DoFinalize() override {
        std::lock_guard<std::mutex> lock(m_poRecord->mutex);
        ++m_poRecord->finalized;
        m_poRecord->changed.notify_all();
        // The tests expect the same 5 from CWorker::DoFinalize, which shows that the worker passes
        // on the job's result.
        return 5;
    }

private:
    Record* m_poRecord;
};

void Release(Record& record) {
    std::lock_guard<std::mutex> lock(record.mutex);
    record.released = true;
    record.changed.notify_all();
}

// A worker thread that does not end fails the run at once instead of hanging it.
int JoinWithinBound(CWorker& worker) {
    // Join has no time limit of its own here, so it runs on another thread whose future can be
    // waited for with one.
    auto joined = std::async(std::launch::async, [&worker] { return worker.Join(); });
    if (joined.wait_for(kBound) != std::future_status::ready) {
        std::fprintf(stderr, "the worker thread did not end\n");
        // A plain return would hang: the destructor of a future from std::async waits for its
        // task, here the Join that does not end.
        std::_Exit(1);
    }
    return joined.get();
}

// Polls, because the worker clears its busy flag without notifying anyone. Once this returns true,
// the next DoWork is accepted.
bool BecomesIdle(CWorker& worker) {
    for (auto end = Clock::now() + kBound; Clock::now() < end;) {
        if (worker.GetBusy() == 0) {
            return true;
        }
        std::this_thread::yield();
    }
    return false;
}
}  // namespace

TEST(WorkerTest, InputIsCutToTheBuffer) {
    Record record;
    // Declared after the record, so the worker and its job are destroyed while the record still
    // exists.
    CWorker worker("CutWorker", new CHoldingJob(&record), 0, 64);
    std::string input(100, 'x');
    for (int i = 0; i < 100; ++i) {
        // The letters repeat after 26, so a shifted copy would differ from the expected text; the
        // first character cut off, at index 64, is 'm' (64 % 26 = 12).
        input[i] = static_cast<char>('a' + i % 26);
    }
    ASSERT_EQ(worker.DoWork(input.data(), 100), 0);
    ASSERT_TRUE(record.WaitFor([&] { return record.started == 1; }));
    EXPECT_EQ(record.inputs[0], input.substr(0, 64));
    Release(record);
    ASSERT_TRUE(BecomesIdle(worker));

    // A shorter input after a longer one: the job must get 10 bytes, not the rest of the first
    // input that is still in the buffer.
    EXPECT_EQ(worker.DoWork(input.data(), 10), 0);
    ASSERT_TRUE(record.WaitFor([&] { return record.started == 2; }));
    EXPECT_EQ(record.inputs[1], input.substr(0, 10));

    // The second job is still holding; with no Release, it is the finalize that ends it.
    EXPECT_EQ(worker.DoFinalize(), 5);
    EXPECT_EQ(JoinWithinBound(worker), 0);
}

TEST(WorkerTest, BusyWorkerRefusesInputAndKeepsItsJob) {
    Record record;
    CWorker worker("BusyWorker", new CHoldingJob(&record), 0, 64);
    EXPECT_EQ(worker.GetBusy(), 0);
    ASSERT_EQ(worker.DoWork("first", 5), 0);
    EXPECT_EQ(worker.GetBusy(), 1);
    EXPECT_EQ(worker.DoWork("second", 6), -1);  // refused even before the worker woke
    ASSERT_TRUE(record.WaitFor([&] { return record.started == 1; }));
    // Refused again, now with the job surely running, where the refusal above may come before the
    // thread wakes.
    EXPECT_EQ(worker.DoWork("third", 5), -1);
    EXPECT_EQ(worker.GetBusy(), 1);

    Release(record);
    ASSERT_TRUE(BecomesIdle(worker));
    {
        std::lock_guard<std::mutex> lock(record.mutex);
        // The refused inputs neither replaced the first one nor were kept for later.
        EXPECT_EQ(record.inputs, std::vector<std::string>{"first"});
        EXPECT_EQ(record.finalized, 0);
    }
    EXPECT_EQ(worker.DoFinalize(), 5);
    EXPECT_EQ(JoinWithinBound(worker), 0);
}

TEST(WorkerTest, FinalizeEndsALongRunningJob) {
    Record record;
    CWorker worker("LongWorker", new CHoldingJob(&record), 0, 16);
    ASSERT_EQ(worker.DoWork("link", 4), 0);
    ASSERT_TRUE(record.WaitFor([&] { return record.started == 1; }));
    // DoFinalize also posts the semaphore, but the stop flag is already set, so that post starts
    // no second job; the count of 1 below confirms it.
    EXPECT_EQ(worker.DoFinalize(), 5);
    EXPECT_EQ(JoinWithinBound(worker), 0);
    EXPECT_EQ(worker.GetBusy(), 0);
    EXPECT_EQ(record.started, 1);
}

TEST(WorkerTest, FinalizeEndsAWorkerWaitingForInput) {
    struct Case {
        const char* name;
        bool workedBefore;  // after one job the thread is surely in its wait
    };
    // The fresh worker's thread may not have reached its wait when DoFinalize posts. The semaphore
    // keeps the post, so the thread still wakes and ends.
    for (const Case& c : {Case{"FreshWorker", false}, Case{"IdleWorker", true}}) {
        Record record;
        CWorker worker(c.name, new CHoldingJob(&record), 0, 16);
        if (c.workedBefore) {
            ASSERT_EQ(worker.DoWork("once", 4), 0);
            ASSERT_TRUE(record.WaitFor([&] { return record.started == 1; }));
            Release(record);
            ASSERT_TRUE(BecomesIdle(worker));
        }
        EXPECT_EQ(worker.DoFinalize(), 5);
        EXPECT_EQ(JoinWithinBound(worker), 0) << c.name;
        EXPECT_EQ(record.started, c.workedBefore ? 1 : 0) << c.name;
    }
}

// A job that takes what the test leaves in `left` and otherwise waits for news, until finalized.
class CNewsJob : public IWork {
public:
    CNewsJob(std::atomic<int>* left, std::atomic<int>* taken) : m_pnLeft(left), m_pnTaken(taken) {}
    void DoProcess(const char*, int) override {
        while (m_nStop.load() == 0) {
            // The mark is read before the counters. Read after them, it could already cover an
            // item that this pass did not see, and the job would wait although work was left.
            const long long seen = HOST_LockstepNewsSeen();
            if (*m_pnTaken < *m_pnLeft) {
                ++*m_pnTaken;
                continue;
            }
            // Where there is no news to wait for, the job looks again every millisecond rather
            // than spinning.
            if (seen < 0 || !HOST_LockstepAwaitNews(seen))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    int DoFinalize() override {
        m_nStop = 1;
        // Comes after the stop flag is set, so that a job woken by it finds the flag and leaves
        // the loop.
        HOST_LockstepTellNews();
        return 0;
    }

private:
    std::atomic<int>* m_pnLeft;
    std::atomic<int>* m_pnTaken;
    std::atomic<int> m_nStop{0};
};

// Polls until nothing holds the clock; false if that does not happen within the bound.
bool Settles() {
    for (auto end = Clock::now() + kBound; Clock::now() < end;) {
        if (HOST_LockstepPending() == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// In a counting run a following worker's job holds the clock from the DoWork that hands it over
// (before its thread has run) until it waits with nothing new, and again while news is untaken;
// a job that ends holds nothing.
TEST(WorkerTest, AFollowingWorkersJobHoldsTheClockUntilItHasTakenTheNews) {
    // The DISABLED_ prefix keeps an ordinary run from executing the child's test, which needs the
    // counting environment set up for it.
    EXPECT_TRUE(ChildPassed(RunTestInCountingChild("WorkerChild.DISABLED_Following", {})));
}

TEST(WorkerChild, DISABLED_Following) {
    ASSERT_EQ(0, HOST_LockstepPending()) << "the object is missing";
    {
        Record record;
        CWorker worker("HoldWorker", new CHoldingJob(&record), 0, 16);
        // Comes before DoWork, which marks only a follower slot already taken.
        worker.FollowData();
        ASSERT_EQ(worker.DoWork("x", 1), 0);
        // Can be checked without waiting, since DoWork marks the follower on the calling thread
        // before it posts the semaphore.
        EXPECT_EQ(1, HOST_LockstepPending()) << "the hand-over did not count";
        ASSERT_TRUE(record.WaitFor([&] { return record.started == 1; }));
        EXPECT_EQ(1, HOST_LockstepPending()) << "a job that waits on its own holds the clock";
        Release(record);
        ASSERT_TRUE(BecomesIdle(worker));
        // Holds as soon as the worker is idle, because Run releases the follower before it clears
        // the busy flag.
        EXPECT_EQ(0, HOST_LockstepPending()) << "the ended job still holds the clock";
        worker.DoFinalize();
        EXPECT_EQ(JoinWithinBound(worker), 0);
    }
    std::atomic<int> left{0}, taken{0};
    CWorker worker("NewsWorker", new CNewsJob(&left, &taken), 0, 16);
    worker.FollowData();
    ASSERT_EQ(worker.DoWork("x", 1), 0);
    EXPECT_TRUE(Settles()) << "the job waits for news, yet it holds the clock";
    for (int i = 1; i <= 3; ++i) {
        // Raised before the news is told, so a job woken by it finds the item. In round 2 `left`
        // becomes 2 and the job takes `taken` from 1 to 2 before it waits again.
        ++left;
        HOST_LockstepTellNews();
        EXPECT_TRUE(Settles());
        EXPECT_EQ(i, taken.load()) << "settled before the job took what was told";
    }
    worker.DoFinalize();
    EXPECT_EQ(JoinWithinBound(worker), 0);
    EXPECT_EQ(0, HOST_LockstepPending());
}
