/*
 * Starts real threads through CThread and checks their results, the kept name and the argument
 * passed on. CReturning overrides Run itself, while CArgumentReader is a separate runnable handed
 * to the constructor. Each started thread is joined inside its test, because it works on objects
 * that live on the test's stack.
 */
#include "osac/thread.h"

#include <gtest/gtest.h>

#include <cstring>

using OSAC::CThread;
using OSAC::IRunnable;

namespace {
class CReturning : public CThread {
public:
    explicit CReturning(int result) : m_nResult(result) {}
    int Run(void*) override { return m_nResult; }

private:
    int m_nResult;
};

class CArgumentReader : public IRunnable {
public:
    int Run(void* argument) override { return *static_cast<int*>(argument); }
};
}  // namespace

TEST(ThreadTest, NullNameStartsNothing) {
    CThread thread;
    EXPECT_EQ(thread.Create(nullptr, nullptr, 0, 0), -1);
    EXPECT_EQ(thread.GetName(), nullptr);
    EXPECT_EQ(thread.Join(), -1);
}

TEST(ThreadTest, JoinReturnsWhatRunReturned) {
    for (int result : {7, 0, -3}) {
        CReturning thread(result);
        char name[] = "Returner";
        ASSERT_EQ(thread.Create(name, nullptr, 0, 0), 0);
        // Changing the caller's buffer after Create shows that the thread holds its own copy of
        // the name.
        name[0] = 'X';
        EXPECT_STREQ(thread.GetName(), "Returner");
        EXPECT_EQ(thread.Join(), result);
        // The joined thread is forgotten: no second join, nothing to cancel.
        EXPECT_EQ(thread.Join(), -1);
    }
}

TEST(ThreadTest, RunsAnotherRunnableWithTheArgument) {
    CArgumentReader reader;
    CThread thread(&reader);
    int argument = 42;
    ASSERT_EQ(thread.Create("Reader", &argument, 0, 0), 0);
    EXPECT_EQ(thread.Join(), 42);
}

TEST(ThreadTest, DefaultRunReturnsZero) {
    CThread thread;
    ASSERT_EQ(thread.Create("Idle", nullptr, 0, 0), 0);
    EXPECT_EQ(thread.Join(), 0);
}
