// Diaries: a complete run kept with its abstract and summaries, incomplete and untrusted runs,
// the table of ten, run kinds, the head and tail of a long diary, and the removal of every
// diary file, which leaves the rest of the folder alone.
#include "BlackBox/diary_manager.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "BlackBox/black_box_files.h"
#include "BlackBox/black_box_test_support.h"
#include "osal/osal_test_util.h"

namespace {

using namespace blackbox_test;

// Ends in "/" because the manager appends file names directly.
const char kFolder[] = "/usr/data/diary/";
const char kLogFolder[] = "/usr/data/logs/";
const char kPrefix[] = "DRY";

struct Record {
    const char* pcName;
    const char* pcText;
};

// Gives each test empty folders and a manager whose clock counts as trusted. The message pointer
// is null, so nothing is published and the tests look at files and getters instead.
class Diary : public ::testing::Test {
protected:
    void SetUp() override {
        // The folders are emptied before the manager is made, since its constructor reads the
        // diary folder and would take over what an earlier test left.
        Fresh(kFolder);
        Fresh(kLogFolder);
        m_poManager.reset(new CDiaryManager(kFolder, kPrefix, nullptr, kLogFolder));
        // Without this StartLoggingDiary would return before it makes a file.
        m_poManager->SetIdentified(true);
    }

    void Send(const char* name, const char* text) {
        const OSAC::CTimeStamp oNow = OSAC::CTimeStamp::GetDateTime();
        m_poManager->WriteDiary(&oNow, name, "STRN", text, nullptr);
    }
    // Only `name` decides what the manager does: "MAPDATA" makes it store the bytes and put its
    // own path in the line, while another name leaves just a line with `path`. The header says
    // "MAPDATA" in both cases.
    void SendMap(int bytes, const char* name = "MAPDATA", const char* path = "/usr/data/logs/MAPDATA_x.blk") {
        std::unique_ptr<BlackBoxLogBulk_t> poBulk(new BlackBoxLogBulk_t());
        memcpy(poBulk->m_stHeader.m_acTag, "BULK", 4);
        strcpy(poBulk->m_stHeader.m_acName, "MAPDATA");
        poBulk->m_nSize = static_cast<uint32_t>(bytes);
        memset(poBulk->m_acData, 7, static_cast<size_t>(bytes));
        const OSAC::CTimeStamp oNow = OSAC::CTimeStamp::GetDateTime();
        m_poManager->WriteDiary(&oNow, name, "BULK", path, poBulk.get());
    }
    // One run from start to release.
    void Run(const std::vector<Record>& records, bool withMap = true, int release = eDIARY_RELEASE_KEEP) {
        m_poManager->StartLoggingDiary(eDIARY_CREATE_NEW);
        // A bulk record of the log keeps the log's path; the snapshot gets the diary's own.
        if (withMap)
            SendMap(10, "SLAMMAP", "/usr/data/logs/SLAMMAP_x.blk");
        for (const Record& r : records)
            Send(r.pcName, r.pcText);
        // The snapshot comes after the records because WriteDiary adds "Certified Clean" only at a
        // map record that follows the end record, and because the last "BULK" line gives the
        // abstract its end time.
        if (withMap)
            SendMap(1000);
        m_poManager->ReleaseLoggingDiary(release);
    }
    // Supplies the mode, the begin and an end option that the completeness check asks for; the
    // "BULK" line comes from the map that Run sends. An empty `extra` still makes a record, just
    // without text.
    static std::vector<Record> Complete(const char* mode = "App_ZZ", const char* extra = "") {
        return {{"App", mode}, {"App", extra}, {"App", "Begin"}, {"App", "End Cleaning and Homing"}};
    }
    static std::vector<std::string> Diaries() {
        std::vector<std::string> names;
        for (const auto& entry : blackbox::ListFolder(kFolder))
            if (entry.name.size() > 4 && entry.name.compare(entry.name.size() - 4, 4, ".dry") == 0)
                names.push_back(entry.name);
        return names;
    }

    std::unique_ptr<CDiaryManager> m_poManager;
};

TEST_F(Diary, ACompleteRunIsKeptWithItsMapAbstractAndSummaries) {
    Run(Complete());
    const std::vector<std::string> diaries = Diaries();
    ASSERT_EQ(1u, diaries.size());
    EXPECT_TRUE(std::regex_match(diaries[0], std::regex("DRY[0-9]{14}_1\\.dry")));
    const std::string text = Read(kFolder + diaries[0]);
    EXPECT_TRUE(
        std::regex_search(text, std::regex("^[0-9]{14}_1\n[0-9]{14}\\.[0-9]{6},BULK,SLAMMAP,/usr/data/logs/"
                                           "SLAMMAP_x.blk\n[0-9]{14}\\.[0-9]{6},STRN,App,App_ZZ\n")));
    // The mark stands on the line of the end record, as it was written over that line's newline
    // when the map arrived.
    EXPECT_NE(std::string::npos, text.find(",STRN,App,End Cleaning and Homing, Certified Clean\n"));
    EXPECT_NE(std::string::npos, text.find(",BULK,MAPDATA,/usr/data/diary/MAPDATA_1.blk\n"));
    EXPECT_EQ(std::string(1000, '\7'), Read("/usr/data/diary/MAPDATA_1.blk"));

    const std::string abstract = Read("/usr/data/diary/AbstractFile.txt");
    // The numbers are the kind (1 for App_ZZ), the result (0 on the start line, 1 on the end
    // line), a fixed 1 and the diary's number twice.
    EXPECT_TRUE(std::regex_match(
        abstract, std::regex("[0-9]{4}\\.[0-9]{2}\\.[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} 1 0 1 1 1\n"
                             "[0-9]{4}\\.[0-9]{2}\\.[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} 1 1 1 1 1\n")))
        << abstract;
    // With a single diary the recent abstract is the whole abstract file with its lines joined by
    // a comma and the last newline dropped.
    std::string recent = abstract;
    recent[recent.find('\n')] = ',';
    recent.pop_back();
    EXPECT_EQ(recent, Read("/usr/data/diary/RecentAbsFile.txt"));
    EXPECT_EQ(recent, m_poManager->GetRecentAbstract());

    // A restart finds the same table.
    CDiaryManager oAgain(kFolder, kPrefix, nullptr, kLogFolder);
    EXPECT_EQ(recent, oAgain.GetRecentAbstract());
    EXPECT_EQ(1, oAgain.GetTableElement(0).nNumber);
}

// A full data folder left the run's map snapshot as a 0-byte file without an error line. The
// folder here is a small tmpfs, mounted in a mount namespace of the test's own child process
// (gone with it); without the right to make one the test is skipped.
TEST(DiaryFull, AFullFolderLeavesAnErrorLineForTheSnapshotAndTheDiaryGoesOn) {
    const ChildRun_t run = RunTestInChild("DiaryFullChild.DISABLED_Full", {});
    // The child's skip shows only in its output, so it is looked for there and passed on before
    // the result is checked.
    if (run.output.find("[  SKIPPED ] 1 test") != std::string::npos)
        GTEST_SKIP() << run.output;
    EXPECT_TRUE(ChildPassed(run));
    // The open succeeds and the write does not, hence 0 of 1000 bytes together with the system's
    // own reason.
    EXPECT_NE(std::string::npos, run.output.find("CDiaryManager::BulkDiaryMapFile - blk file write failed "
                                                 "(/usr/data/diary/MAPDATA_1.blk): 0 of 1000 bytes: No space "
                                                 "left on device\n"))
        << run.output;
}

// The DISABLED_ prefix keeps GoogleTest from running this on its own; the test above starts it in
// a child process.
TEST(DiaryFullChild, DISABLED_Full) {
    Fresh(kFolder);
    Fresh(kLogFolder);
    // The process first gets its own mount namespace and then makes every mount private. Without
    // the second step the tmpfs could spread back to the namespace it came from.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no mount namespace of its own: " << strerror(errno);
    ASSERT_EQ(0, mount("tmpfs", Host(kFolder).c_str(), "tmpfs", 0, "size=64k")) << strerror(errno);
    CDiaryManager oManager(kFolder, kPrefix, nullptr, kLogFolder);
    oManager.SetIdentified(true);
    oManager.StartLoggingDiary(eDIARY_CREATE_NEW);
    const OSAC::CTimeStamp oNow = OSAC::CTimeStamp::GetDateTime();
    oManager.WriteDiary(&oNow, "App", "STRN", "App_ZZ", nullptr);
    // The rest of the folder fills up; the diary keeps the room left in its last block.
    {
        std::ofstream filler(Host(std::string(kFolder) + "filler"), std::ios::binary);
        const std::string block(4096, 'f');
        // 64 blocks of 4096 bytes are 256 KiB, four times the size of the tmpfs, so the loop ends
        // on a failed write. Flushing after each block makes that failure show in the stream's
        // state at once.
        for (int i = 0; i < 64 && filler.write(block.data(), block.size()).flush(); ++i) {
        }
    }
    std::unique_ptr<BlackBoxLogBulk_t> poBulk(new BlackBoxLogBulk_t());
    memcpy(poBulk->m_stHeader.m_acTag, "BULK", 4);
    strcpy(poBulk->m_stHeader.m_acName, "MAPDATA");
    poBulk->m_nSize = 1000;
    memset(poBulk->m_acData, 7, 1000);
    oManager.WriteDiary(&oNow, "MAPDATA", "BULK", "/usr/data/logs/MAPDATA_x.blk", poBulk.get());
    oManager.WriteDiary(&oNow, "App", "STRN", "Begin", nullptr);
    // Leaves the diary open and unjudged. This run has no end record, so eDIARY_RELEASE_KEEP would
    // delete the very file that is read below.
    oManager.ReleaseLoggingDiary(eDIARY_RELEASE_NONE);
    EXPECT_EQ("", Read("/usr/data/diary/MAPDATA_1.blk"));
    std::string diary;
    for (const auto& entry : blackbox::ListFolder(kFolder))
        if (entry.name.rfind(kPrefix, 0) == 0)
            diary = Read(kFolder + entry.name);
    // The line naming the snapshot is written although the snapshot failed, and the record after
    // it still arrives.
    EXPECT_NE(std::string::npos, diary.find(",BULK,MAPDATA,/usr/data/diary/MAPDATA_1.blk\n")) << diary;
    EXPECT_NE(std::string::npos, diary.find(",STRN,App,Begin\n")) << diary;
    // The tmpfs goes with this process's mount namespace.
}

TEST_F(Diary, IncompleteAndUntrustedRunsLeaveNoDiary) {
    // Stands in the log folder under the path that Run puts into its first bulk record, to show
    // that deleting a diary reaches into that folder too.
    Write("/usr/data/logs/SLAMMAP_x.blk", "log bulk");
    struct Case {
        const char* pcWhat;
        std::vector<Record> records;
        bool bMap;
        int nRelease;
    };
    // Each case but the last leaves out one thing the check needs. "End Cleaning" without "and
    // Homing" also earns no "Certified Clean" mark, so it has no end option; without a map neither
    // bulk record is sent, so "BULK" is missing. The last run is complete and goes only because of
    // its release option.
    const Case cases[] = {
        {"no mode", {{"App", "Begin"}, {"App", "End Cleaning and Homing"}}, true, eDIARY_RELEASE_KEEP},
        {"no begin", {{"App", "App_SB"}, {"App", "End Cleaning and Homing"}}, true, eDIARY_RELEASE_KEEP},
        {"no end", {{"App", "App_SB"}, {"App", "Begin"}}, true, eDIARY_RELEASE_KEEP},
        {"no map", Complete(), false, eDIARY_RELEASE_KEEP},
        {"no end option",
         {{"App", "App_SB"}, {"App", "Begin"}, {"App", "End Cleaning"}},
         true,
         eDIARY_RELEASE_KEEP},
        {"discarded", Complete(), true, eDIARY_RELEASE_DISCARD},
    };
    for (const Case& c : cases) {
        Run(c.records, c.bMap, c.nRelease);
        EXPECT_TRUE(Diaries().empty()) << c.pcWhat;
        // The number stays 1 in every round, because a rejected run never enters the table from
        // which the next number is counted.
        EXPECT_FALSE(Exists("/usr/data/diary/MAPDATA_1.blk")) << c.pcWhat;
        EXPECT_FALSE(Exists("/usr/data/diary/RecentAbsFile.txt")) << c.pcWhat;
    }
    // The log's bulk file that the diaries named was removed with the first of them.
    EXPECT_FALSE(Exists("/usr/data/logs/SLAMMAP_x.blk"));

    // With the clock untrusted no diary is opened, so the records and the release that follow have
    // no effect.
    m_poManager->SetIdentified(false);
    Run(Complete());
    EXPECT_TRUE(Diaries().empty());
    EXPECT_EQ("false", m_poManager->GetRecentAbstract());
}

TEST_F(Diary, RunKindsAndResultsFollowTheRecords) {
    struct Case {
        const char* pcMode;
        const char* pcExtra;
        int nRecleanOption;
        const char* pcKindAndResult;
    };
    // The expected text is the kind, the result and the fixed 1 of the end line. A reservation
    // adds 2 to the kind, and a re-cleaning turns the result from 1 into 2.
    const Case cases[] = {
        {"App_ZZ", "", eDIARY_CREATE_KEEP, " 1 1 1 "},
        {"App_SB", "", eDIARY_CREATE_KEEP, " 0 1 1 "},
        {"App_ZZ", "RESERV", eDIARY_CREATE_KEEP, " 3 1 1 "},
        {"App_SB", "Reservation Clean", eDIARY_CREATE_KEEP, " 2 1 1 "},
        {"App_ZZ", "", eDIARY_CREATE_RECLEAN, " 1 2 1 "},
    };
    for (const Case& c : cases) {
        m_poManager->StartLoggingDiary(eDIARY_CREATE_NEW);
        for (const Record& r : Complete(c.pcMode, c.pcExtra))
            Send(r.pcName, r.pcText);
        // This second start comes in the middle of the run: eDIARY_CREATE_KEEP leaves the diary as
        // it is, eDIARY_CREATE_RECLEAN keeps it open and sets the mark for the map record that
        // follows.
        m_poManager->StartLoggingDiary(c.nRecleanOption);
        SendMap(10);
        m_poManager->ReleaseLoggingDiary(eDIARY_RELEASE_KEEP);
        const std::string abstract = m_poManager->GetTableElement(0).strAbstract;
        EXPECT_NE(std::string::npos, abstract.find('\n')) << c.pcMode << c.pcExtra;
        // Adding 20 steps over the newline and the 19 characters of date and time, and lands on
        // the space before the kind.
        EXPECT_EQ(0u, abstract.substr(abstract.find('\n') + 20).find(c.pcKindAndResult)) << abstract;
    }
    // Slot 0 holds the diary of the last case, the re-cleaned one. Both marks share the end
    // record's line, each written over the newline before it.
    EXPECT_NE(std::string::npos, Read(kFolder + m_poManager->GetTableElement(0).strFileName)
                                     .find("End Cleaning and Homing, Re-cleaned, Certified Clean\n"));
}

TEST_F(Diary, TheTableKeepsTheTenNewestDiaries) {
    // The eleventh run finds all ten slots taken, so diary 1 is deleted together with the snapshot
    // it names.
    for (int i = 1; i <= 11; ++i)
        Run(Complete());
    EXPECT_EQ(10u, Diaries().size());
    EXPECT_FALSE(Exists("/usr/data/diary/MAPDATA_1.blk"));
    EXPECT_TRUE(Exists("/usr/data/diary/MAPDATA_2.blk"));
    // The newest comes first: slot 0 holds 11 and slot 9 holds 2.
    for (int i = 0; i < CDiaryManager::TABLE_SIZE; ++i)
        EXPECT_EQ(11 - i, m_poManager->GetTableElement(i).nNumber);
    // Oldest first: the first abstract line ends in diary 2's numbers, the last in 11's.
    const std::string abstract = Read("/usr/data/diary/AbstractFile.txt");
    EXPECT_EQ(" 2 2\n", abstract.substr(abstract.find('\n') - 4, 5));
    EXPECT_EQ(" 11 11\n", abstract.substr(abstract.size() - 7));
}

TEST_F(Diary, ALongDiaryIsExaminedByItsHeadAndTail) {
    std::string text = "20140516103744_7\n20140516103745.000000,STRN,App,App_ZZ Begin\n";
    // Leaves 60 bytes for the tail line, which has 59; the resize below adds one newline to make
    // exactly 4096.
    text += std::string(4096 - text.size() - 60, 'x');
    const std::string tail = "20140516113744.000000,BULK,MAPDATA,End Cleaning and Homing\n";
    text += tail;
    text.resize(4096, '\n');
    Write("/usr/data/diary/DRY20140516103744_7.dry", text);
    std::string examined;
    ASSERT_TRUE(CDiaryManager::ReadExaminedText("/usr/data/diary/DRY20140516103744_7.dry", &examined));
    // At 4096 bytes the tail is 2048 long, so head and tail meet and the examined text equals the
    // file.
    EXPECT_EQ(text.substr(0, 2048) + text.substr(2048), examined);
    std::string abstract;
    ASSERT_TRUE(CDiaryManager::MakeAbstractDryData(examined, &abstract));
    // The start is the stamp of the first line, not that of the first record one second later; the
    // end is the stamp of the "BULK" line.
    EXPECT_EQ("2014.05.16 10:37:44 1 0 1 7 7\n2014.05.16 11:37:44 1 1 1 7 7\n", abstract);

    text.insert(2048, 100, 'y');  // 4196 bytes: the first 2048 and the last 1124
    Write("/usr/data/diary/DRY20140516103744_7.dry", text);
    ASSERT_TRUE(CDiaryManager::ReadExaminedText("/usr/data/diary/DRY20140516103744_7.dry", &examined));
    // The tail begins at 4196 - 1124 = 3072, so the 1024 bytes after the head, including the
    // inserted ones, are left out.
    EXPECT_EQ(text.substr(0, 2048) + text.substr(text.size() - 1124), examined);
}

TEST_F(Diary, RemovingEveryDiaryLeavesTheOtherFilesOfTheFolder) {
    Run(Complete());
    Run(Complete());
    Write("/usr/data/diary/BBL20140516103744_U_1.bbl", "a log file");
    Write("/usr/data/diary/statistic.xml", "<BlackBox/>");
    // A diary line naming a file outside the folder never deletes it.
    Write("/usr/data/keep.blk", "keep");
    // Written after the manager was built, so its table does not know this diary and only the
    // folder listing can find it. The path begins with the diary folder but leads out of it
    // through "..".
    Write("/usr/data/diary/DRY20140516103744_9.dry",
          "20140516103744_9\n20140516103745.000000,BULK,MAPDATA,/usr/data/diary/../keep.blk\n");
    // No diary is open here, so the release itself does nothing and the removal follows at once.
    m_poManager->ReleaseLoggingDiary(eDIARY_RELEASE_REMOVE_ALL);
    EXPECT_TRUE(Diaries().empty());
    EXPECT_FALSE(Exists("/usr/data/diary/MAPDATA_1.blk"));
    EXPECT_FALSE(Exists("/usr/data/diary/AbstractFile.txt"));
    EXPECT_FALSE(Exists("/usr/data/diary/RecentAbsFile.txt"));
    EXPECT_TRUE(Exists("/usr/data/diary/BBL20140516103744_U_1.bbl"));
    EXPECT_TRUE(Exists("/usr/data/diary/statistic.xml"));
    EXPECT_TRUE(Exists("/usr/data/keep.blk"));
    EXPECT_EQ(-1, m_poManager->GetTableElement(0).nNumber);
    Run(Complete());
    // Numbering starts again at 1 because the emptied table has no largest number to count on
    // from.
    EXPECT_EQ(1, m_poManager->GetTableElement(0).nNumber);
}

TEST(DiaryStart, IncompleteDiariesFoundAtStartAreDeleted) {
    Fresh(kFolder);
    // Has neither a mode nor an end nor a "BULK" line, so the constructor deletes it.
    Write("/usr/data/diary/DRY20140516103744_3.dry",
          "20140516103744_3\n20140516103745.000000,STRN,App,Begin\n");
    Write("/usr/data/diary/MAPDATA_3.blk", "map");
    Write("/usr/data/diary/DRY20140516103744_4.dry",
          "20140516103744_4\n20140516103745.000000,STRN,App,App_ZZ Begin\n"
          "20140516103745.000000,STRN,App,End Cleaning and Homing\n"
          "20140516103746.000000,BULK,MAPDATA,/usr/data/diary/MAPDATA_4.blk\n");
    // No log folder is passed, so bulk files are looked for in the diary folder alone.
    CDiaryManager oManager(kFolder, kPrefix, nullptr);
    EXPECT_FALSE(Exists("/usr/data/diary/DRY20140516103744_3.dry"));
    EXPECT_TRUE(Exists("/usr/data/diary/MAPDATA_3.blk"));  // not named by the broken diary
    // The snapshot that diary 4 names does not exist, yet the diary is kept: completeness is
    // judged by the text alone.
    EXPECT_EQ(4, oManager.GetTableElement(0).nNumber);
    EXPECT_EQ("2014.05.16 10:37:44 1 0 1 4 4,2014.05.16 10:37:46 1 1 1 4 4", oManager.GetRecentAbstract());
}

TEST(BlackBoxFiles, RecordLinesHaveTheirExactForm) {
    // 1400236664 is 10:37:44 UTC on that day, and the 123 microseconds are padded to six digits.
    EXPECT_EQ("20140516103744.000123,STRN,App,Begin\n",
              blackbox::RecordLine(OSAC::CTimeStamp(1400236664, 123), "STRN", "App", "Begin", 1022));
    // A text longer than the limit gives no line at all instead of a shortened one; WriteDiary
    // treats the empty string as a failure.
    EXPECT_EQ("",
              blackbox::RecordLine(OSAC::CTimeStamp(), "STRN", "App", std::string(1100, 'x').c_str(), 1022));
    struct Case {
        const char* pcName;
        long long nNumber;
    };
    // The number must fill the space between the last "_" and the extension. The others yield -1:
    // no digits, no extension, no underscore, and a letter before the digit.
    for (const Case& c : {Case{"BBL20140516_U_12.bbl", 12}, Case{"x_.bbl", -1}, Case{"x_3", -1},
                          Case{"nounder.bbl", -1}, Case{"a_b_x1.bbl", -1}})
        EXPECT_EQ(c.nNumber, blackbox::NumberBeforeExtension(c.pcName)) << c.pcName;
}

}  // namespace
