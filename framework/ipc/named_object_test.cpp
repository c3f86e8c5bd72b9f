// What all named objects share: host-prefixed names, room for long names, creation over
// left-overs, and Close keeping an object that only Destroy removes.
#include "ipc/named_object.h"

#include <algorithm>
#include <string>

#include "ipc/evtf.h"
#include "ipc/ipc_test_support.h"
#include "ipc/mail.h"
#include "ipc/msgq.h"
#include "ipc/mutx.h"
#include "ipc/sema.h"
#include "ipc/shrm.h"
#include "osal/host.h"

namespace {

// One row per module, reduced to four calls of the same shape so that a single test body can run
// against all six.
struct Module_t {
    const char* m_pcModule;
    OSAL_HANDLE (*m_pfnCreate)(const char* name);
    OSAL_HANDLE (*m_pfnOpen)(const char* name);
    int (*m_pfnClose)(OSAL_HANDLE handle);
    int (*m_pfnDestroy)(const char* name);
};

// The lambdas supply the extra arguments some modules need. They capture nothing, which is what
// lets them convert to the plain function pointers of Module_t.
const Module_t kModules[] = {
    {"SHRM", [](const char* n) { return SHRM_Create(n, 64); },
     [](const char* n) { return SHRM_Open(n, nullptr); }, SHRM_Close, SHRM_Destroy},
    {"SEMA", [](const char* n) { return SEMA_Create(n, 0); }, SEMA_Open, SEMA_Close, SEMA_Destroy},
    {"MUTX", [](const char* n) { return MUTX_Create(n, eMUTX_NORMAL); }, MUTX_Open, MUTX_Close, MUTX_Destroy},
    {"MSGQ", [](const char* n) { return MSGQ_Create(n, 4, 64); },
     [](const char* n) {
         int messages, size;
         return MSGQ_Open(n, &messages, &size);
     },
     MSGQ_Close, MSGQ_Destroy},
    {"MAIL", [](const char* n) { return MAIL_Create(n, 4, 256, 1025); },
     [](const char* n) { return MAIL_Open(n, nullptr); }, MAIL_Close, MAIL_Destroy},
    {"EVTF", EVTF_Create, EVTF_Open, EVTF_Close, EVTF_Destroy},
};

class NamedObjectTest : public CIpcTest, public ::testing::WithParamInterface<Module_t> {};

// Walks one name through create, close, open, create again and destroy. Closing gives up only the
// handle, so the name must still open afterwards, and only the destroy call may make it vanish.
TEST_P(NamedObjectTest, CloseKeepsTheObjectAndDestroyRemovesIt) {
    const Module_t& module = GetParam();
    EXPECT_EQ(module.m_pfnOpen("/obj"), OSAL_INVALID_HANDLE) << "nothing to open yet";
    const OSAL_HANDLE created = module.m_pfnCreate("/obj");
    ASSERT_NE(created, OSAL_INVALID_HANDLE);
    EXPECT_EQ(module.m_pfnClose(created), 0);

    const OSAL_HANDLE opened = module.m_pfnOpen("/obj");
    EXPECT_NE(opened, OSAL_INVALID_HANDLE) << "closing must not remove";
    if (opened != OSAL_INVALID_HANDLE)
        module.m_pfnClose(opened);
    // The name still exists here, so this creation meets EEXIST and has to take the
    // remove-and-retry path.
    const OSAL_HANDLE again = module.m_pfnCreate("/obj");
    EXPECT_NE(again, OSAL_INVALID_HANDLE) << "a creator replaces a left-over";
    if (again != OSAL_INVALID_HANDLE)
        module.m_pfnClose(again);

    EXPECT_EQ(module.m_pfnDestroy("/obj"), 0);
    EXPECT_EQ(module.m_pfnOpen("/obj"), OSAL_INVALID_HANDLE);
    // TearDown checks that nothing with the run's prefix is left.
}

// A program that keeps a record removes at its end what it, or a process it started, created:
// never an object it only opened.
TEST_P(NamedObjectTest, RecordRemovesWhatTheProgramCreatedOnly) {
    const Module_t& m = GetParam();
    const OSAL_HANDLE kept = m.m_pfnCreate("/kept");
    ASSERT_NE(nullptr, IPC_Record<void>(kept));
    // The record is kept in a child, so /kept, made earlier by the parent, is foreign to it. The
    // child's exit code tells which step failed: 1 for the set-up, 2 for an object that could not
    // be opened or made, 3 for the removal, 4 for an object that survived it.
    const pid_t child = ForkChild([&m] {
        if (HOST_MakeImageFolders() != 0 || HOST_BeginIpcRecord() != 0)
            return 1;
        const OSAL_HANDLE opened = m.m_pfnOpen("/kept");
        const OSAL_HANDLE made = m.m_pfnCreate("/made");
        // The grandchild creates /made2 and exits without destroying it, which leaves the removal
        // to the record its parent began.
        const pid_t grandchild =
            ForkChild([&m] { return IPC_Record<void>(m.m_pfnCreate("/made2")) ? 0 : 1; });
        if (IPC_Record<void>(opened) == nullptr || IPC_Record<void>(made) == nullptr ||
            WaitChild(grandchild) != 0)
            return 2;
        // Closing removes no name, so /made is still there for HOST_RemoveRecordedIpc to take
        // away.
        m.m_pfnClose(opened);
        m.m_pfnClose(made);
        if (HOST_RemoveRecordedIpc() != 0)
            return 3;
        const OSAL_HANDLE gone = m.m_pfnOpen("/made");
        const OSAL_HANDLE gone2 = m.m_pfnOpen("/made2");
        return IPC_Record<void>(gone) == nullptr && IPC_Record<void>(gone2) == nullptr ? 0 : 4;
    });
    EXPECT_EQ(0, WaitChild(child)) << m.m_pcModule;
    // Opened again by name, because the handle in kept would go on working even if the name had
    // been removed.
    const OSAL_HANDLE still = m.m_pfnOpen("/kept");
    EXPECT_NE(nullptr, IPC_Record<void>(still)) << m.m_pcModule;
    m.m_pfnClose(still);
    m.m_pfnClose(kept);
    m.m_pfnDestroy("/kept");
}

TEST_P(NamedObjectTest, LongNamesFitAndOverlongOnesAreRefused) {
    const Module_t& module = GetParam();
    // Both lengths count the leading slash. With 100 characters and the suffix _smmu the name
    // takes 105 of the 127 usable places, which leaves 22 for the host's prefix.
    for (const int length : {63, 100}) {
        const std::string name = "/" + std::string(length - 1, 'n');
        const OSAL_HANDLE created = module.m_pfnCreate(name.c_str());
        EXPECT_NE(created, OSAL_INVALID_HANDLE) << length << " characters";
        const OSAL_HANDLE opened = module.m_pfnOpen(name.c_str());
        EXPECT_NE(opened, OSAL_INVALID_HANDLE) << length << " characters";
        module.m_pfnClose(opened);
        module.m_pfnClose(created);
        EXPECT_EQ(module.m_pfnDestroy(name.c_str()), 0);
    }
    // The slash and 128 letters make 129 characters, too many for the buffer even before a prefix
    // is added.
    const std::string overlong = "/" + std::string(IPC_NAME_SIZE, 'n');
    EXPECT_EQ(module.m_pfnCreate(overlong.c_str()), OSAL_INVALID_HANDLE);
    EXPECT_EQ(module.m_pfnCreate(nullptr), OSAL_INVALID_HANDLE);
}

INSTANTIATE_TEST_SUITE_P(AllModules, NamedObjectTest, ::testing::ValuesIn(kModules),
                         [](const ::testing::TestParamInfo<Module_t>& info) {
                             // The module name becomes the last part of the test name, so a
                             // failure shows at once which module it concerns. GoogleTest wants
                             // these names unique and free of special characters.
                             return info.param.m_pcModule;
                         });

class NamedObjectNameTest : public CIpcTest {};

// Parts of a compound object are named first, then prefixed as a whole.
TEST_F(NamedObjectNameTest, MailboxAndEventFlagPartsCarryThePrefix) {
    const OSAL_HANDLE box = MAIL_Create("/A", 4, 256, 1025);
    const OSAL_HANDLE flag = EVTF_Create("/A_sync_call");
    ASSERT_NE(box, OSAL_INVALID_HANDLE);
    ASSERT_NE(flag, OSAL_INVALID_HANDLE);
    std::vector<std::string> expected;
    // The first two segments belong to the mailbox, the third to the event flag. /A_smm and
    // /A_sync_call_ef come back in the semaphore list below, since a SHRM_ segment and its guard
    // share one name.
    for (const char* segment : {"/A_mmu", "/A_smm", "/A_sync_call_ef"}) {
        expected.push_back("/dev/shm/" + SystemName(segment));
    }
    // On Linux the C library keeps named semaphores in the same directory as shared memory, with
    // "sem." before the name, so the two kinds never collide.
    for (const char* semaphore : {"/A", "/A_smmu", "/A_smm", "/A_sync_call", "/A_sync_call_ef"}) {
        expected.push_back("/dev/shm/sem." + SystemName(semaphore));
    }
    std::vector<std::string> found = LeftoverObjects();
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    // Comparing the whole sorted lists also catches an object too many, not just a missing one.
    EXPECT_EQ(found, expected);
    MAIL_Close(box);
    EVTF_Close(flag);
    MAIL_Destroy("/A");
    EVTF_Destroy("/A_sync_call");
}

}  // namespace
