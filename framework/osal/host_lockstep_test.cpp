#include "osal/host_lockstep.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "osal/host.h"
#include "osal/osal_test_util.h"

namespace {

// The run's counting object, as scripts/run-sim.sh makes it before any process starts; the
// counting itself runs in a fresh process, which maps the object on its first call.
class HostLockstep : public ::testing::Test {
protected:
    void SetUp() override {
        char acName[256];
        ASSERT_NE(nullptr, HOST_IpcName("lockstep", acName, sizeof(acName)));
        m_strName = acName;
        const int fd = shm_open(acName, O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0) << acName;
        const bool bSized = ftruncate(fd, HOST_LOCKSTEP_BYTES) == 0;
        close(fd);
        ASSERT_TRUE(bSized);
    }
    void TearDown() override {
        if (!m_strName.empty())
            shm_unlink(m_strName.c_str());
    }

    std::string m_strName;
};

TEST_F(HostLockstep, EndedServiceHasStartedAndHoldsNobodyBack) {
    EXPECT_TRUE(ChildPassed(RunTestInChild("HostLockstepChild.DISABLED_EndedService", {})));
}

TEST(HostLockstepChild, DISABLED_EndedService) {
    ASSERT_EQ(0, HOST_LockstepPending()) << "the object is missing";
    // A service the event service finalizes right after its start: it started, then ended.
    HOST_LockstepServing(3, true);
    HOST_LockstepStarted(3);
    HOST_LockstepServing(3, false);
    // One still initializing, one started and serving.
    HOST_LockstepServing(5, true);
    HOST_LockstepServing(7, true);
    HOST_LockstepStarted(7);
    EXPECT_EQ(2, HOST_LockstepStartedServices());

    // Frames to the ended service are never handled and must not keep the run from settling.
    HOST_LockstepSending(3);
    EXPECT_EQ(0, HOST_LockstepPending());
    HOST_LockstepSending(5);
    HOST_LockstepSending(7);
    EXPECT_EQ(2, HOST_LockstepPending());

    // The ended service, lowest id with a frame, is not due: the others take their turns.
    HOST_LockstepTakeTurn(5);
    HOST_LockstepHandled(5);
    HOST_LockstepTakeTurn(7);
    HOST_LockstepHandled(7);
    EXPECT_EQ(0, HOST_LockstepPending()) << "the turns broke down";

    // A loop that ends before its service started has not started.
    HOST_LockstepServing(5, false);
    EXPECT_EQ(2, HOST_LockstepStartedServices());
    // A service started again serves and counts once.
    HOST_LockstepServing(3, true);
    HOST_LockstepStarted(3);
    EXPECT_EQ(2, HOST_LockstepStartedServices());
}

}  // namespace
