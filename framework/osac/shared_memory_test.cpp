/*
 * Checks that a segment and its guard semaphore exist exactly as long as the creating object, and
 * that an object without a handle refuses its calls. Existence is read from /dev/shm,
 * independently of the class under test.
 */
#include "osac/shared_memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "osal/host.h"

using OSAC::CSharedMemory;

namespace {
// Where the segment and its guard semaphore of a robot name appear on this machine.
std::string SegmentPath(const char* name) {
    char ipcName[128];
    return std::string("/dev/shm") + HOST_IpcName(name, ipcName, sizeof(ipcName));
}
std::string GuardPath(const char* name) {
    char ipcName[128];
    // The + 1 skips the leading slash: an ipc name "/M" gives "/dev/shm/sem.M".
    return std::string("/dev/shm/sem.") + (HOST_IpcName(name, ipcName, sizeof(ipcName)) + 1);
}
bool Exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}
}  // namespace

TEST(SharedMemoryTest, CreatorOwnsTheSegment) {
    CSharedMemory* creator = new CSharedMemory;
    ASSERT_EQ(creator->Create("/M", 1000), 0);
    ASSERT_TRUE(Exists(SegmentPath("/M"))) << SegmentPath("/M");
    ASSERT_TRUE(Exists(GuardPath("/M"))) << GuardPath("/M");

    CSharedMemory* opener = new CSharedMemory;
    ASSERT_EQ(opener->Open("/M"), 0);
    EXPECT_EQ(opener->GetSize(), 1000);
    // The 7 bytes include the terminating zero, so the string comparisons below find its end; 990
    // + 7 = 997 stays within the 1000 bytes.
    ASSERT_EQ(creator->Write("shared", 990, 7), 7);
    EXPECT_STREQ(static_cast<char*>(opener->GetAddress()) + 990, "shared");

    // An opener has no creation mark, so its destructor only closes.
    delete opener;
    EXPECT_TRUE(Exists(SegmentPath("/M")));
    char text[7] = {};
    EXPECT_EQ(creator->Read(text, 990, 7), 7);
    EXPECT_STREQ(text, "shared");

    delete creator;
    EXPECT_FALSE(Exists(SegmentPath("/M")));
    EXPECT_FALSE(Exists(GuardPath("/M")));
    CSharedMemory late;
    EXPECT_EQ(late.Open("/M"), -1);
}

TEST(SharedMemoryTest, ClosedObjectRefusesWithoutTouchingTheSegment) {
    // Neither created nor opened, so it holds the invalid handle and no name.
    CSharedMemory memory;
    char byte = 0;
    EXPECT_EQ(memory.Read(&byte, 0, 1), -1);
    EXPECT_EQ(memory.GetAddress(), nullptr);
    EXPECT_EQ(memory.Close(), -1);
    EXPECT_EQ(memory.Destroy(), -1);
}
