/*
 * Checks how long a named semaphore lives and that its count is shared between processes. Child
 * processes open it by name, so they show whether the name still exists in the system and not just
 * in the creating object.
 */
#include "osac/semaphore.h"

#include <gtest/gtest.h>

#include "ipc/sema.h"
#include "osac/test_child.h"

using OSAC::CSemaphore;

namespace {
// Gives 0 when the name can be opened in the child, 1 when it cannot.
int OpensInChild(const char* name) {
    return RunInChild([name] {
        CSemaphore semaphore;
        return semaphore.Open(name) == 0 ? 0 : 1;
    });
}
}  // namespace

TEST(SemaphoreTest, DeletingTheCreatorLeavesTheSemaphore) {
    CSemaphore* creator = new CSemaphore;
    ASSERT_EQ(creator->Create("/S", 1), 0);
    delete creator;

    EXPECT_EQ(OpensInChild("/S"), 0);
    EXPECT_EQ(SEMA_Destroy("/S"), 0);
}

TEST(SemaphoreTest, DestroyRemovesItOnlyThroughTheCreator) {
    CSemaphore* creator = new CSemaphore;
    ASSERT_EQ(creator->Create("/S", 0), 0);
    CSemaphore opener;
    ASSERT_EQ(opener.Open("/S"), 0);
    EXPECT_EQ(opener.Destroy(), -1);  // an opener keeps no name
    EXPECT_EQ(OpensInChild("/S"), 0);

    EXPECT_EQ(creator->Destroy(), 0);
    // The first Destroy() forgot the name, so nothing is left to remove by.
    EXPECT_EQ(creator->Destroy(), -1);
    delete creator;
    EXPECT_EQ(OpensInChild("/S"), 1);
}

TEST(SemaphoreTest, CountsAcrossProcesses) {
    CSemaphore semaphore;
    ASSERT_EQ(semaphore.Create("/S", 0), 0);
    // The count starts at 0, so a wait without patience fails.
    EXPECT_EQ(semaphore.Wait(0), -1);
    EXPECT_EQ(RunInChild([] {
                  CSemaphore other;
                  return other.Open("/S") == 0 && other.Post() == 0 ? 0 : 1;
              }),
              0);
    EXPECT_EQ(semaphore.GetCount(), 1);
    // Takes the child's one post, so even the unlimited wait returns.
    EXPECT_EQ(semaphore.Wait(-1), 0);
    EXPECT_EQ(semaphore.Close(), 0);
    EXPECT_EQ(semaphore.Close(), -1);
    EXPECT_EQ(semaphore.Wait(0), -1);
    EXPECT_EQ(semaphore.Destroy(), 0);  // the name outlives the handle
}
