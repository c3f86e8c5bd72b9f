/*
 * Exercises the FILE_ calls on real files, pipes and links. Each test works in a folder named
 * after itself: the calls under test get the robot path, while the set-up and the checks use the
 * host path through streams and system calls, so a result is compared with what is really on disk.
 * Tables of cases run top to bottom, and in several tests a row or call depends on the state the
 * one before it left.
 */
#include "osal/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "osal/host.h"
#include "osal/osal_test_util.h"

namespace fs = std::filesystem;

namespace {

// Every test works in a robot folder of its own, made fresh under the root.
class File : public ::testing::Test {
protected:
    void SetUp() override {
        m_oFolder =
            std::string("/usr/data/") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // An aborted run skips TearDown, so leftovers go first; a stale file would upset the tests
        // that need a name to be free.
        fs::remove_all(OnHost(m_oFolder));
        fs::create_directories(OnHost(m_oFolder));
    }
    void TearDown() override { fs::remove_all(OnHost(m_oFolder)); }

    std::string Robot(const std::string& name) const { return m_oFolder + "/" + name; }
    // The same file as Robot(name), seen from the machine, for access that bypasses the FILE_
    // calls.
    std::string Host(const std::string& name) const { return OnHost(Robot(name)); }
    void Put(const std::string& name, const std::string& contents) const {
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before the next call looks at it.
        std::ofstream(Host(name), std::ios::binary) << contents;
    }
    std::string Get(const std::string& name) const {
        std::ifstream in(Host(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // lstat does not follow a link, so a link reports its own bits; a missing name gives 0.
    mode_t Bits(const std::string& name) const {
        struct stat status;
        return lstat(Host(name).c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
    }

    std::string m_oFolder;
};

TEST_F(File, RobotPathsLandUnderTheRoot) {
    const FILE_HANDLE h = FILE_Open(Robot("placed").c_str(), eFILE_WRITE | eFILE_CREATE);
    ASSERT_NE(FILE_INVALID_HANDLE, h);
    EXPECT_EQ(4, FILE_Write(h, "data", 4));
    EXPECT_EQ(0, FILE_Close(h));
    EXPECT_EQ("data", Get("placed"));
    // rfind with position 0 matches only at the start, so 0 means the host path begins with the
    // root.
    EXPECT_EQ(0u, Host("placed").rfind(HOST_GetRoot(), 0));
    EXPECT_FALSE(fs::exists(Robot("placed")));
}

TEST_F(File, TellGivesTheLengthAndKeepsThePosition) {
    Put("ten", "abcdefghij");
    const FILE_HANDLE h = FILE_Open(Robot("ten").c_str(), eFILE_READ);
    ASSERT_NE(FILE_INVALID_HANDLE, h);
    char ac[4] = {};
    ASSERT_EQ(3, FILE_Read(h, ac, 3));
    EXPECT_EQ(10, FILE_Tell(h));
    ASSERT_EQ(1, FILE_Read(h, ac, 1));
    EXPECT_EQ('d', ac[0]);

    struct Case {
        int nOffset, nOrigin, nPosition;
    };
    // One handle serves all rows, so each starts where the last one ended: 3 from the current
    // position gives 5 because the row before left it at 2. The unknown origin 7 gives 0 although
    // the position was 10, and a seek before the start gives -1.
    const Case cases[] = {{0, eFILE_SEEK_END, 10}, {0, 7, 0},
                          {2, eFILE_SEEK_SET, 2},  {3, eFILE_SEEK_CUR, 5},
                          {-4, eFILE_SEEK_END, 6}, {-1, eFILE_SEEK_SET, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.nPosition, FILE_Seek(h, c.nOffset, c.nOrigin)) << c.nOffset << "," << c.nOrigin;
    EXPECT_EQ(0, FILE_Close(h));
}

// A pipe hands its bytes over as they are written: the read goes on until it has them all or the
// writer has closed.
TEST_F(File, ReadUpToWaitsForEveryByteOrTheEnd) {
    int anPipe[2];
    ASSERT_EQ(0, pipe(anPipe));
    ASSERT_EQ(3, write(anPipe[1], "abc", 3));
    // The delay lets the first read find only "abc"; to return 5 it must wait for the second
    // write, which leaves "fg" for the next call.
    std::thread oWriter([&anPipe] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(4, write(anPipe[1], "defg", 4));
        close(anPipe[1]);
    });
    char ac[8] = {};
    EXPECT_EQ(5, FILE_ReadUpTo(anPipe[0], ac, 5));
    EXPECT_EQ("abcde", std::string(ac, 5));
    // Asks for 8 with 2 left: only the writer's close ends this read.
    EXPECT_EQ(2, FILE_ReadUpTo(anPipe[0], ac, 8));
    EXPECT_EQ("fg", std::string(ac, 2));
    oWriter.join();
    close(anPipe[0]);
    // The result counts bytes, so an invalid handle gives 0 here, where FILE_Read gives -1.
    EXPECT_EQ(0, FILE_ReadUpTo(FILE_INVALID_HANDLE, ac, 8));
}

// A write that stops part-way (a full pipe that will not wait) reports the bytes that went out, so
// a caller that needs them all can tell; an open reader gets every byte of a long write.
TEST_F(File, WriteAllReportsTheBytesThatWentOut) {
    int anPipe[2];
    ASSERT_EQ(0, pipe(anPipe));
    // Longer than a pipe holds by default on Linux (65536 bytes), so the write needs a reader
    // running beside it.
    const std::string sLong(300000, 'x');
    std::string sGot;
    std::thread oReader([&] {
        char ac[4096];
        for (int n; (n = static_cast<int>(read(anPipe[0], ac, sizeof ac))) > 0;)
            sGot.append(ac, static_cast<size_t>(n));
    });
    EXPECT_EQ(static_cast<int>(sLong.size()),
              FILE_WriteAll(anPipe[1], sLong.data(), static_cast<int>(sLong.size())));
    // The reader's loop ends only when the write end is closed; joining first would wait forever.
    close(anPipe[1]);
    oReader.join();
    close(anPipe[0]);
    EXPECT_EQ(sLong, sGot);

    ASSERT_EQ(0, pipe(anPipe));
    // Only the write end stops waiting. Nobody reads now, so the pipe fills and the write ends
    // part-way.
    ASSERT_EQ(0, fcntl(anPipe[1], F_SETFL, O_NONBLOCK));
    const int nOut = FILE_WriteAll(anPipe[1], sLong.data(), static_cast<int>(sLong.size()));
    EXPECT_GT(nOut, 0);
    EXPECT_LT(nOut, static_cast<int>(sLong.size()));
    close(anPipe[1]);
    // sGot still has its 300000 bytes from the first half and serves as the buffer. The write end
    // is closed already, so the read ends after nOut bytes.
    EXPECT_EQ(nOut, FILE_ReadUpTo(anPipe[0], &sGot[0], static_cast<int>(sLong.size())));
    close(anPipe[0]);
    EXPECT_EQ(0, FILE_WriteAll(FILE_INVALID_HANDLE, "a", 1));
}

TEST_F(File, InvalidHandlesAndNullArguments) {
    char ac[4];
    EXPECT_EQ(FILE_INVALID_HANDLE, FILE_Open(nullptr, eFILE_READ));
    EXPECT_EQ(FILE_INVALID_HANDLE, FILE_Open(Robot("missing").c_str(), eFILE_READ));
    EXPECT_EQ(-1, FILE_Read(FILE_INVALID_HANDLE, ac, 1));
    EXPECT_EQ(-1, FILE_Write(FILE_INVALID_HANDLE, ac, 1));
    EXPECT_EQ(-1, FILE_Seek(FILE_INVALID_HANDLE, 0, eFILE_SEEK_SET));
    EXPECT_EQ(-1, FILE_Tell(FILE_INVALID_HANDLE));
    EXPECT_EQ(-1, FILE_Flush(FILE_INVALID_HANDLE));
    EXPECT_EQ(-1, FILE_Close(FILE_INVALID_HANDLE));
    EXPECT_EQ(-1, FILE_Control_Copy(nullptr, "/x"));
    EXPECT_EQ(-1, FILE_Control_Remove(nullptr));
    EXPECT_EQ(-1, FILE_Control_MakeDirectory(nullptr));
    EXPECT_EQ(-1, FILE_Control_RemoveDirectory(nullptr));
}

// A file this open creates gets exactly the asked bits, whatever the umask; a file that exists
// keeps its own, also behind a symbolic link.
TEST_F(File, PermissionBitsOnlyForAFileItCreates) {
    // This mask would cut 0666 to 0644 and 0776 to 0754, so the full bits expected below show that
    // it has no effect.
    const mode_t oldMask = umask(022);
    Put("existing", "old contents");
    chmod(Host("existing").c_str(), 0640);
    Put("target", "kept");
    chmod(Host("target").c_str(), 0600);
    // The link holds a host path because the system follows it, without the robot path resolution.
    symlink(Host("target").c_str(), Host("link").c_str());

    struct Case {
        const char* pcName;
        int nMode;
        bool bOpens;
        mode_t expectedBits;
        const char* pcContents;
    };
    // 0x31 is read with create-truncate: the file is emptied but keeps 0640. 0x121 is read,
    // create-new and executable, hence 0776. The link row expects the link's own 0777; its target
    // is checked by the later rows. Create-new refuses an existing name, and a null pcContents
    // skips the contents check.
    const Case cases[] = {
        {"existing", 0x31, true, 0640, ""},
        {"fresh", 0x121, true, 0776, ""},
        {"plain", eFILE_READWRITE | eFILE_CREATE, true, 0666, ""},
        {"link", eFILE_WRITE | eFILE_CREATE, true, 0777, nullptr},
        {"target", eFILE_WRITE | eFILE_CREATE | eFILE_EXECUTABLE, true, 0600, "kept"},
        {"target", eFILE_WRITE | eFILE_CREATE_NEW, false, 0600, "kept"},
        {"absent", eFILE_READ, false, 0, nullptr},
    };
    for (const Case& c : cases) {
        const FILE_HANDLE h = FILE_Open(Robot(c.pcName).c_str(), c.nMode);
        EXPECT_EQ(c.bOpens, h != FILE_INVALID_HANDLE) << c.pcName << " " << std::hex << c.nMode;
        if (h != FILE_INVALID_HANDLE)
            FILE_Close(h);
        EXPECT_EQ(c.expectedBits, Bits(c.pcName)) << c.pcName << " " << std::hex << c.nMode;
        if (c.pcContents != nullptr) {
            EXPECT_EQ(c.pcContents, Get(c.pcName)) << c.pcName;
        }
    }
    EXPECT_EQ(0600u, Bits("target"));
    // The mask belongs to the whole process, so later tests would inherit it.
    umask(oldMask);
}

TEST_F(File, FlushEmptiesTheFile) {
    Put("log", "some lines\n");
    const FILE_HANDLE h = FILE_Open(Robot("log").c_str(), eFILE_READWRITE);
    ASSERT_NE(FILE_INVALID_HANDLE, h);
    // Moves to 11, the end. The final "ab" shows that the flush also returns the position to 0;
    // otherwise the write would leave 11 zero bytes in front.
    FILE_Seek(h, 0, eFILE_SEEK_END);
    EXPECT_EQ(0, FILE_Flush(h));
    EXPECT_EQ(0, FILE_Tell(h));
    EXPECT_EQ(2, FILE_Write(h, "ab", 2));
    EXPECT_EQ(0, FILE_Close(h));
    EXPECT_EQ("ab", Get("log"));
}

TEST_F(File, DirectoriesAndAttributes) {
    Put("file", "xyz");
    symlink(Host("file").c_str(), Host("link").c_str());
    EXPECT_EQ(0, FILE_Control_MakeDirectory(Robot("dir").c_str()));

    struct Case {
        const char* pcName;
        int nMake;
        uint32_t nAttributes;
    };
    // "dir" was made just above, so making it again gives 1 rather than 0; a name taken by
    // something else, or a missing parent, gives -1. The link's attributes are 0, so it is not
    // followed to its regular file.
    const Case cases[] = {
        {"dir", 1, eFILE_ATTR_DIRECTORY},
        {"file", -1, eFILE_ATTR_REGULAR},
        {"link", -1, 0},
        {"missing/below", -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.nMake, FILE_Control_MakeDirectory(Robot(c.pcName).c_str())) << c.pcName;
        EXPECT_EQ(c.nAttributes, FILE_Control_GetAttributes(Robot(c.pcName).c_str())) << c.pcName;
    }
    EXPECT_EQ(0u, FILE_Control_GetAttributes(nullptr));
    EXPECT_EQ(0, FILE_Control_RemoveDirectory(Robot("dir").c_str()));
    EXPECT_EQ(-1, FILE_Control_RemoveDirectory(Robot("dir").c_str()));
    EXPECT_EQ(0, FILE_Control_Remove(Robot("file").c_str()));
    EXPECT_EQ(-1, FILE_Control_Remove(Robot("file").c_str()));
}

TEST_F(File, CopyLinksOnOneFileSystemAndCopiesAcross) {
    Put("source", "payload");
    EXPECT_EQ(0, FILE_Control_Copy(Robot("source").c_str(), Robot("linked").c_str()));
    EXPECT_EQ("payload", Get("linked"));
    // Two names for one inode: the copy was a hard link, so no bytes were duplicated.
    EXPECT_EQ(2u, fs::hard_link_count(Host("source")));
    EXPECT_EQ(-1, FILE_Control_Copy(Robot("source").c_str(), Robot("linked").c_str()));
    EXPECT_EQ(-1, FILE_Control_Copy(Robot("missing").c_str(), Robot("other").c_str()));

    // Another file system inside the root: a folder of /dev/shm reached through a link.
    const std::string elsewhere = "/dev/shm/osal_copy_" + std::to_string(getpid());
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, Host("shm"));
    struct stat here, there;
    stat(Host("source").c_str(), &here);
    stat(elsewhere.c_str(), &there);
    // With /dev/shm on the root's own device the copy would link again, so these checks would not
    // reach the byte copy.
    if (here.st_dev != there.st_dev) {
        EXPECT_EQ(0, FILE_Control_Copy(Robot("source").c_str(), Robot("shm/new").c_str()));
        EXPECT_EQ("payload", Get("shm/new"));
        EXPECT_EQ(-1, FILE_Control_Copy(Robot("source").c_str(), Robot("shm/no/such/folder").c_str()));
        // The link is refused for an existing name before the file systems are compared.
        Put("shm/stale", "stale");
        EXPECT_EQ(-1, FILE_Control_Copy(Robot("source").c_str(), Robot("shm/stale").c_str()));
        EXPECT_EQ("stale", Get("shm/stale"));
    }
    // TearDown removes only the link to this folder, not what is behind it. This also comes before
    // GTEST_SKIP, which returns from the test.
    fs::remove_all(elsewhere);
    if (here.st_dev == there.st_dev)
        GTEST_SKIP() << "/dev/shm is on the root's file system here";
}

TEST_F(File, FindListsDirectoriesAndRegularFiles) {
    Put("a", "123");
    fs::create_directory(Host("sub"));
    symlink(Host("a").c_str(), Host("link").c_str());
    // Neither the pipe nor the link may appear in the listing.
    mkfifo(Host("pipe").c_str(), 0600);

    for (const std::string& path : {m_oFolder, m_oFolder + "/"}) {
        std::set<std::string> seen;
        FILE_FIND_T find;
        FILE_ENTRY_T entry;
        // FILE_Find_Start already delivers the first entry, so the body runs before the first
        // FILE_Find_Next.
        for (int result = FILE_Find_Start(&find, path.c_str(), &entry); result == 0;
             result = FILE_Find_Next(&find, &entry)) {
            seen.insert(entry.pcName);
            if (std::string(entry.pcName) == "a") {
                EXPECT_EQ(eFILE_ATTR_REGULAR, entry.nAttributes);
                EXPECT_EQ(3u, entry.nSize);
            } else {
                EXPECT_EQ(eFILE_ATTR_DIRECTORY, entry.nAttributes) << entry.pcName;
            }
        }
        // Running out of entries does not end the search: a further call still gives -1, and
        // FILE_Find_End is still due and succeeds.
        EXPECT_EQ(-1, FILE_Find_Next(&find, &entry));
        EXPECT_EQ(0, FILE_Find_End(&find));
        EXPECT_EQ((std::set<std::string>{".", "..", "a", "sub"}), seen) << path;
    }

    FILE_FIND_T find;
    FILE_ENTRY_T entry;
    // 259 characters; with the added "/" and the terminator it needs 261 bytes, one more than
    // acPath has.
    const std::string tooLong = "/" + std::string(258, 'x');
    EXPECT_EQ(-1, FILE_Find_Start(&find, tooLong.c_str(), &entry));
    EXPECT_EQ(-1, FILE_Find_Start(&find, Robot("missing").c_str(), &entry));
    EXPECT_EQ(-1, FILE_Find_Start(nullptr, m_oFolder.c_str(), &entry));
    EXPECT_EQ(-1, FILE_Find_Start(&find, m_oFolder.c_str(), nullptr));
}

TEST_F(File, FindOfAnEmptyFolderGivesTheDotEntries) {
    FILE_FIND_T find;
    FILE_ENTRY_T entry;
    int count = 0;
    for (int result = FILE_Find_Start(&find, m_oFolder.c_str(), &entry); result == 0;
         result = FILE_Find_Next(&find, &entry)) {
        ++count;
    }
    // The two are "." and "..", so a caller cannot take a successful start as a sign of contents.
    EXPECT_EQ(2, count);
    EXPECT_EQ(0, FILE_Find_End(&find));
}

}  // namespace
