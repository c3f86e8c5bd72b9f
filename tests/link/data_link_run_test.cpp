// The black box and the data link end to end: "/BlackBox", "/SmartData", "/SmartControl" and
// "/time" run in a process of their own, as the supervisor runs them, with their files under the
// test's root; this test process is the phone (a client of ports 4000 and 4005 over loopback, in
// a network namespace of its own), the application that sends the black box its records, and a
// recording "/Event".
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "catalog/black_box_service_message.h"
#include "catalog/smart_control_manager_service_message.h"
#include "config/parameter_files.h"
#include "link/link_client.h"
#include "link/link_run_support.h"
#include "support/poll_for.h"
#include "support/port_map_fixture.h"
#include "support/received_frame.h"
#include "support/send_message.h"
#include "support/service_process.h"
#include "support/update_key.h"

namespace {

namespace fs = std::filesystem;
using link_test::ReadFile;
using link_test::Root;
using link_test::WriteFile;
using test_support::ReceivedFrame_t;

constexpr int kControlPort = 4000;
constexpr int kDataPort = 4005;
// The same figure as MAXSIZE_LOGFILE in kBlackBoxParameters; the rotation test measures the folder
// against it, so the two change together.
constexpr long long kMaxFolder = 60000;

const char kPortMap[] = R"(<QVRP>
  <nodeTable><node name="/L" id="1"/></nodeTable>
  <serviceTable>
    <service name="/time" class="CTimeService" node="/L" id="11" mail_size="512" mailbox_size="16384">
      <parameterFile file="time.xml"/>
    </service>
    <service name="/App" class="CLinkTestPeer" id="13" mail_size="4096" mailbox_size="65536"/>
    <service name="/Event" class="CLinkTestPeer" id="14" mail_size="4096" mailbox_size="262144"/>
    <service name="/SmartControl" class="CSmartControlManagerService" id="19" priority="20" mail_size="4096"
             mailbox_size="65536">
      <parameterFile file="SmartControl.xml"/>
    </service>
    <service name="/SmartData" class="CSmartDataManagerService" id="20" priority="15" mail_size="266240"
             mailbox_size="800000">
      <parameterFile file="SmartData.xml"/>
    </service>
    <service name="/BlackBox" class="CBlackBoxService" id="21" priority="15" mail_size="266240"
             mailbox_size="800000">
      <parameterFile file="BlackBox.xml"/>
    </service>
  </serviceTable>
  <topicTable>
    <topic name="Timer" id="1" publisher="/time"/>
    <topic name="SmartControlMessage" id="29" publisher="/SmartControl"/>
    <topic name="SmartDataMessage" id="31" publisher="/SmartData"/>
    <topic name="BlackboxMessage" id="32" publisher="/BlackBox"/>
  </topicTable>
</QVRP>)";

const char kSmartControlParameters[] = R"(<QVRP><parameterTable>
  <parameter name="ALIVE_MODE" value="0"/>
  <parameter name="NICKNAME_SAVE_PATH" value="/usr/data/nickname.txt"/>
  <parameter name="DIAGNOSISFILE_SAVE_PATH" value="/usr/data/diagnosis.txt"/>
  <parameter name="DIARY_SAVE_PATH" value="/usr/data/blackbox/"/>
  <parameter name="USR_DATA_PATH" value="/usr/data/"/>
  <parameter name="UPDATE_FLAGFILE_NAME" value="update.flag"/>
</parameterTable></QVRP>)";
const char kSmartDataParameters[] = R"(<QVRP><parameterTable>
  <parameter name="DIARY_SAVE_PATH" value="/usr/data/blackbox/"/>
  <parameter name="FILE_DOWNLOAD_PATH" value="/usr/data/download/"/>
  <parameter name="SAVE_PATH" value="/usr/data/blackbox/"/>
  <parameter name="BLACKBOX_ARCHIVE_FILE_NAME" value="blackbox.tar"/>
</parameterTable></QVRP>)";
// The tests depend on these values: BBL and DRY begin the file names they search for, 4 and 60000
// are the limits of the rotation test, and CleanCount and CleanTime are the names LogRun passes
// and the elements looked for in statistic.xml.
const char kBlackBoxParameters[] = R"(<QVRP><parameterTable>
  <parameter name="SAVE_PATH" value="/usr/data/blackbox/"/>
  <parameter name="STATISTIC_FILENAME" value="statistic.xml"/>
  <parameter name="LOGFILE_PREFIX" value="BBL"/>
  <parameter name="MAXCOUNT_LOGFILE" value="4"/>
  <parameter name="MAXSIZE_LOGFILE" value="60000"/>
  <parameter name="DIARY_FILE_PATH" value="/usr/data/blackbox/"/>
  <parameter name="DIARY_FILE_PREFIX" value="DRY"/>
  <parameter name="STATISTIC_COUNT1" value="CleanCount"/>
  <parameter name="STATISTIC_CUMTIME1" value="CleanTime"/>
  <parameter name="MODELNO_PATH" value="/usr/data/modelno.txt"/>
</parameterTable></QVRP>)";
const char kTimeParameters[] =
    R"(<QVRP><parameterTable><parameter name="frequence" value="10"/></parameterTable></QVRP>)";

bool Exists(const std::string& robotPath) {
    return fs::exists(Root() + robotPath);
}

// The names in the black-box folder that match the pattern, sorted.
std::vector<std::string> Files(const char* pattern, const char* folder = "/usr/data/blackbox") {
    std::vector<std::string> names;
    // The pattern has to match the whole name. A directory is listed in no fixed order, hence the
    // sort below.
    for (const auto& entry : fs::directory_iterator(Root() + folder))
        if (std::regex_match(entry.path().filename().string(), std::regex(pattern)))
            names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

long long FolderSize() {
    long long size = 0;
    for (const auto& entry : fs::directory_iterator(Root() + "/usr/data/blackbox"))
        size += static_cast<long long>(entry.file_size());
    return size;
}

bool PollFor(const std::function<bool()>& condition, int timeoutMs = 10000) {
    return test_support::PollFor(condition, timeoutMs);
}

// Runs once, before the first test. The parameter files lie in /params, outside the /usr tree that
// DataLinkRun::SetUp clears, so they last for all tests.
class CParameterFolder : public ::testing::Environment {
public:
    void SetUp() override {
        WriteFile("/params/SmartControl.xml", kSmartControlParameters);
        WriteFile("/params/SmartData.xml", kSmartDataParameters);
        WriteFile("/params/BlackBox.xml", kBlackBoxParameters);
        WriteFile("/params/time.xml", kTimeParameters);
        SetServiceIncludePath((Root() + "/params").c_str());
    }
};
// The constant is there for its initializer, which registers the environment before main runs;
// GoogleTest owns and deletes the object.
const bool g_bParameters = ::testing::AddGlobalTestEnvironment(new CParameterFolder()) != nullptr;
const bool g_bPortMap = test_support::BuildPortMapForAllTests(kPortMap, "/L");

CBlackBoxServiceMessage& Box() {
    static CBlackBoxServiceMessage oBox("/App", "/BlackBox");
    return oBox;
}

// Each test gets a cleared /usr tree and fresh service processes, so run numbers start at 1 again.
// SetUp connects the data client; a test opens its control client itself.
class DataLinkRun : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleared before the services start: a statistic.xml left by the test before would satisfy
        // the wait below at once.
        fs::remove_all(Root() + "/usr");
        fs::create_directories(Root() + "/usr/data/blackbox");
        fs::create_directories(Root() + "/usr/tmp");
        WriteFile("/usr/data/modelno.txt", "2 5 7001");
        // Drained first, so that an event of an earlier test is not taken for one of this test.
        test_support::DrainAllMailboxes();
        // Sent before the service starts, so the subscription waits in its mailbox ahead of
        // whatever the test sends later.
        test_support::Subscribe("/SmartControl", "SmartControlMessage", "/Event");
        // Stored before the first ASSERT: GoogleTest calls TearDown even after a fatal failure in
        // SetUp, and TearDown finds the processes to stop in this vector.
        m_vecProcesses.push_back(
            test_support::StartServiceProcess({"/time", "/BlackBox", "/SmartData", "/SmartControl"}));
        // The black box writes its statistics file when it starts; the data port opens with the
        // data link. The data client stays: its leaving would drop the control client too.
        ASSERT_TRUE(PollFor([] { return Exists("/usr/data/blackbox/statistic.xml"); }));
        ASSERT_TRUE(m_oData.Connect(kDataPort));
        AwaitSubscriptions();
    }

    // The ports open before "/SmartControl" subscribes to the data link and the black box, and
    // a subscription holds only once its publisher has read it: a data link that dropped
    // earlier would never reach the control link. A call answers only after the service's start,
    // and each publisher reads its mailbox in order, so these calls return once both hold.
    static void AwaitSubscriptions() {
        // The order counts. The answer of "/SmartControl" shows that its subscriptions are sent;
        // the calls to the two publishers then queue behind these subscriptions, so their answers
        // show that they were read.
        for (const char* service : {"/SmartControl", "/SmartData", "/BlackBox"})
            test_support::CallService("/App", service, 0, 0);
    }

    void TearDown() override {
        for (const char* service : {"/SmartControl", "/SmartData", "/BlackBox", "/time"}) {
            AServiceMessage oFinalize("/App", service, 0);
            oFinalize.Finalize(0);
        }
        // Every service has been sent its Finalize by now. What is left over after the waits is
        // killed, and the mailboxes are drained last, when these services can no longer post to
        // them.
        for (pid_t pid : m_vecProcesses)
            test_support::AwaitExit(pid);
        test_support::KillLeftOver(&m_vecProcesses);
        test_support::DrainAllMailboxes();
    }

    static ReceivedFrame_t AwaitEvent(int id, int timeoutMs = 5000) {
        return link_test::AwaitIn("/Event", id, timeoutMs);
    }

    // A phone logged in on the control port.
    void LogIn(CLinkClient* phone) {
        ASSERT_TRUE(phone->Connect(kControlPort));
        // The event with 1 shows that "/SmartControl" has taken the connection in, so what the
        // test causes next finds a phone to send to.
        ASSERT_EQ(1, AwaitEvent(eSMARTCONTROLMANAGER_PUBLISH_NETWORK_CONNECTION).nParam);
    }

    // The next JSON text of the client that contains `part`; "" when none came.
    static std::string AwaitJSON(CLinkClient* client, const std::string& part, int timeoutMs = 10000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            // Read in slices of 200 ms, so the deadline is looked at even when nothing comes. A
            // text without `part` is dropped and no later call sees it.
            const std::string text = client->ReceiveJSON(200);
            if (text.find(part) != std::string::npos)
                return text;
        }
        return std::string();
    }

    // One cleaning run as the application logs it: mode, begin, end and the map snapshot.
    static void LogRun(const std::string& map, eDiaryReleaseOption release = eDIARY_RELEASE_KEEP) {
        // The first test matches the log line by line against the order of these calls. The
        // statistics calls leave no line there; they show in statistic.xml.
        Box().LogCreate(eDIARY_CREATE_NEW);
        Box().LogSimpleString("App", "App_ZZ");
        Box().LogSimpleString("App", "Begin");
        Box().WriteStatisticCummulateTimeStart("CleanTime");
        Box().LogString("Navi", "pose %d,%d", 120, -40);
        Box().LogSimpleString("App", "End Cleaning and Homing");
        Box().WriteStatisticCummulateTime("CleanTime");
        Box().WriteStatisticIncrementCount("CleanCount", 1);
        Box().LogBulkData("MAPDATA", reinterpret_cast<const signed char*>(map.data()),
                          static_cast<unsigned int>(map.size()));
        Box().LogRelease(release);
    }

    // Two runs of equal bytes, 700 and 300 long. Both are longer than 255, the highest count one
    // byte holds, so the run-length coding has to split them.
    static std::string Map() { return std::string(700, '\0') + std::string(300, '\x5A'); }

    std::vector<pid_t> m_vecProcesses;
    CLinkClient m_oData;
};

TEST_F(DataLinkRun, ARunLeavesItsLogBulkDiarySummariesAndStatistics) {
    CLinkClient oPhone;
    LogIn(&oPhone);
    Box().NotifyConnectionState(1);
    LogRun(Map());
    // This file is the signal that the run is written out: the files below are read without
    // further polling.
    ASSERT_TRUE(PollFor([] { return Exists("/usr/data/blackbox/RecentAbsFile.txt"); }));

    const std::vector<std::string> logs = Files("BBL[0-9]{14}_C_1\\.bbl");
    ASSERT_EQ(1u, logs.size());
    const std::string log = ReadFile("/usr/data/blackbox/" + logs[0]);
    const std::string stamp = "[0-9]{14}\\.[0-9]{6},";
    // The log's first line repeats its name without prefix and extension: substr(3, 18) skips
    // "BBL" and takes 14 digits and "_C_1", 18 characters. None of them is special in a regex.
    EXPECT_TRUE(std::regex_match(
        log,
        std::regex(logs[0].substr(3, 18) + "\n" + stamp + "STRN,App,App_ZZ\n" + stamp + "STRN,App,Begin\n" +
                   stamp + "STRN,Navi,pose 120,-40\n" + stamp + "STRN,App,End Cleaning and Homing\n" + stamp +
                   "BULK,MAPDATA,/usr/data/blackbox/MAPDATA[0-9]{14}_[0-9]{6}_1\\.blk\n")))
        << log;
    const std::vector<std::string> bulk = Files("MAPDATA[0-9]{14}_[0-9]{6}_1\\.blk");
    ASSERT_EQ(1u, bulk.size());
    EXPECT_EQ(Map(), ReadFile("/usr/data/blackbox/" + bulk[0]));

    const std::vector<std::string> diaries = Files("DRY[0-9]{14}_1\\.dry");
    ASSERT_EQ(1u, diaries.size());
    const std::string diary = ReadFile("/usr/data/blackbox/" + diaries[0]);
    EXPECT_NE(std::string::npos, diary.find(",STRN,App,End Cleaning and Homing, Certified Clean\n")) << diary;
    // The diary names its own copy of the snapshot, with the run number in place of the time
    // stamp; the log's bulk file and this copy hold the same bytes.
    EXPECT_NE(std::string::npos, diary.find(",BULK,MAPDATA,/usr/data/blackbox/MAPDATA_1.blk\n")) << diary;
    EXPECT_EQ(Map(), ReadFile("/usr/data/blackbox/MAPDATA_1.blk"));
    const std::string abstract = ReadFile("/usr/data/blackbox/AbstractFile.txt");
    const std::string time = "[0-9]{4}\\.[0-9]{2}\\.[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}";
    EXPECT_TRUE(std::regex_match(abstract, std::regex(time + " 1 0 1 1 1\n" + time + " 1 1 1 1 1\n")))
        << abstract;
    std::string recent = abstract;
    recent[recent.find('\n')] = ',';
    recent.pop_back();
    EXPECT_EQ(recent, ReadFile("/usr/data/blackbox/RecentAbsFile.txt"));
    // The finished diary reaches the phone.
    EXPECT_EQ("{\"BLACKBOX\":{\"RECENT_ABS\":[\"" + recent + "\"]}}", AwaitJSON(&oPhone, "RECENT_ABS\":["));

    const std::string statistics = ReadFile("/usr/data/blackbox/statistic.xml");
    EXPECT_EQ(0u, statistics.find("<BlackBox>")) << statistics;
    EXPECT_TRUE(std::regex_search(statistics, std::regex("<CleanCount count=\"1\"\\s*/>"))) << statistics;
    EXPECT_TRUE(std::regex_search(statistics,
                                  std::regex("<CleanTime Sec=\"[0-9]+\" uSec=\"[0-9]+\" DateTime=\"0/00/00/"
                                             "[0-9]{2}\\.[0-9]{6}\"\\s*/>")))
        << statistics;
    EXPECT_TRUE(std::regex_search(statistics, std::regex("<MODEL_NO value=\"7001\"\\s*/>"))) << statistics;

    // Without the phone the clock of the next run is trusted only from the last one: "I".
    Box().NotifyConnectionState(0);
    LogRun(Map());
    ASSERT_TRUE(PollFor([] { return Files("BBL[0-9]{14}_I_2\\.bbl").size() == 1; }));
}

TEST_F(DataLinkRun, RotationKeepsTheFolderWithinItsLimits) {
    Box().NotifyConnectionState(1);
    // A bulk record of the log (not the diary's snapshot) of 20000 bytes per run.
    const std::string slam(20000, 's');
    // Three runs bring 3 * 20000 = 60000 bytes of bulk data, and with the logs and statistic.xml
    // that is over kMaxFolder. From the fourth run on, older files have to go.
    for (int run = 1; run <= 6; ++run) {
        Box().LogCreate(eDIARY_CREATE_KEEP);
        Box().LogBulkData("SLAMMAP", reinterpret_cast<const signed char*>(slam.data()), 20000);
        Box().LogRelease(eDIARY_RELEASE_NONE);
        const std::string last = "BBL[0-9]{14}_C_" + std::to_string(run) + "\\.bbl";
        ASSERT_TRUE(
            PollFor([&] { return Files(last.c_str()).size() == 1 && Files("SLAMMAP.*").size() >= 1; }));
        // The wait above is met by a bulk file of any run. This one asks for this run's number, so
        // the size is taken after that file has appeared; the 1000 bytes allowed below are for
        // logs and statistics.
        ASSERT_TRUE(PollFor([&] {
            return !Files(("SLAMMAP[0-9]{14}_[0-9]{6}_" + std::to_string(run) + "\\.blk").c_str()).empty();
        }));
        // What was there when the run began was within the limit; the run adds its own.
        EXPECT_LE(FolderSize(), kMaxFolder + 20000 + 1000) << run;
        EXPECT_LE(Files("BBL.*\\.bbl").size(), 4u);
    }
    // Every bulk file left belongs to a log file left: removed logs took theirs with them.
    for (const std::string& name : Files("SLAMMAP.*\\.blk")) {
        // Cuts out the run number: from the last underscore on, "_3.blk" has 6 characters, and 6 -
        // 5 leaves 1, the "3". The 5 stands for the underscore and ".blk".
        const std::string number = name.substr(name.rfind('_') + 1, name.size() - name.rfind('_') - 5);
        EXPECT_EQ(1u, Files(("BBL[0-9]{14}_C_" + number + "\\.bbl").c_str()).size()) << name;
    }

    // A folder kept full by other files: the black box removes every log file, then stops and
    // goes on logging.
    WriteFile("/usr/data/blackbox/other.dat", std::string(kMaxFolder + 1, 'o'));
    // other.dat alone has 60001 bytes, one over the limit, so no number of removed logs brings the
    // folder within it.
    Box().LogCreate(eDIARY_CREATE_KEEP);
    Box().LogSimpleString("App", "after");
    ASSERT_TRUE(PollFor([] { return Files("BBL[0-9]{14}_C_7\\.bbl").size() == 1; }));
    EXPECT_EQ(1u, Files("BBL.*\\.bbl").size());
    EXPECT_TRUE(Exists("/usr/data/blackbox/other.dat"));
    // The file can exist before the line is in it, so the content is polled too. The test does not
    // release run 7: the line has to reach the file while the log is still open.
    ASSERT_TRUE(PollFor([] {
        return ReadFile("/usr/data/blackbox/" + Files("BBL.*_7\\.bbl")[0]).find(",STRN,App,after\n") !=
               std::string::npos;
    }));
}

TEST_F(DataLinkRun, BlackBoxRequestsOfTheControlPortArriveOnTheDataPort) {
    CLinkClient oPhone;
    LogIn(&oPhone);
    CLinkClient& oData = m_oData;
    Box().NotifyConnectionState(1);
    LogRun(Map());
    ASSERT_TRUE(PollFor([] { return Exists("/usr/data/blackbox/RecentAbsFile.txt"); }));
    const std::string diary = Files("DRY[0-9]{14}_1\\.dry")[0];

    int type = 0;
    std::string name, data;
    // REQUEST_BBL with run number 1 brings the diary of that run, the DRY file, not the BBL log.
    ASSERT_TRUE(oPhone.SendJSON("{\"BLACKBOX\":{\"REQUEST_BBL\":\"1\"}}"));
    ASSERT_TRUE(oData.ReceiveFile(&type, &name, &data));
    EXPECT_EQ(1, type);
    EXPECT_EQ(diary, name);
    EXPECT_EQ(ReadFile("/usr/data/blackbox/" + diary), data);

    // The diary, then its snapshot run-length coded.
    ASSERT_TRUE(oPhone.SendJSON("{\"BLACKBOX\":{\"REQUEST_BLK\":\"1\"}}"));
    ASSERT_TRUE(oData.ReceiveFile(&type, &name, &data));
    EXPECT_EQ(diary, name);
    ASSERT_TRUE(oData.ReceiveFile(&type, &name, &data));
    EXPECT_EQ(1, type);
    EXPECT_EQ("MAPDATA_1.blk", name);
    // Pairs of a byte and its count: 0 with 255, 255 and 190 makes 700, and 0x5A with 255 and 45
    // makes 300, which is Map() in 10 bytes. The length is given because the text holds zero
    // bytes.
    EXPECT_EQ(std::string("\0\xFF\0\xFF\0\xBE\x5A\xFF\x5A\x2D", 10), data);

    ASSERT_TRUE(oPhone.SendJSON("{\"BLACKBOX\":\"REQUEST_ABSTRACT\"}"));
    ASSERT_TRUE(oData.ReceiveFile(&type, &name, &data));
    EXPECT_EQ(3, type);
    EXPECT_EQ("AbstractFile.txt", name);
    EXPECT_EQ(ReadFile("/usr/data/blackbox/AbstractFile.txt"), data);

    // A diary that does not exist sends nothing.
    ASSERT_TRUE(oPhone.SendJSON("{\"BLACKBOX\":{\"REQUEST_BBL\":\"9\"}}"));
    // ReceiveJSON returns the body of whatever frame comes next, so a file would show here as well
    // as a text.
    EXPECT_EQ("", oData.ReceiveJSON(500));

    // The archive holds every file of the folder and is built outside it.
    ASSERT_TRUE(oPhone.SendJSON("{\"BLACKBOX\":\"REQUEST_ARCHIVE\"}"));
    ASSERT_TRUE(oData.ReceiveFile(&type, &name, &data));
    EXPECT_EQ(7, type);
    EXPECT_EQ("blackbox.tar", name);
    EXPECT_EQ("{\"BLACKBOX\":\"ARCHIVE_SUCCESS\"}", oData.ReceiveJSON());
    EXPECT_FALSE(Exists("/usr/data/blackbox/blackbox.tar"));
    const std::string archive = Root() + "/received.tar";
    // The unnamed stream is destroyed at the end of the statement, which writes out and closes the
    // file before tar opens it.
    std::ofstream(archive, std::ios::binary) << data;
    FILE* pList = popen(("tar -tf " + archive).c_str(), "r");
    ASSERT_NE(nullptr, pList);
    std::vector<std::string> listed;
    char acLine[256];
    while (fgets(acLine, sizeof(acLine), pList) != nullptr)
        listed.emplace_back(acLine, strcspn(acLine, "\n"));
    EXPECT_EQ(0, pclose(pList));
    fs::remove(archive);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(Files(".*"), listed);
}

// Adds a signing key to the set-up of DataLinkRun. An upload is two files on the data port, the
// md5 line as type 5 and then the program as type 2; the result comes as JSON on the control port.
class Upload : public DataLinkRun {
protected:
    static void SendFile(CLinkClient* client, int type, const std::string& name, const std::string& data) {
        for (const auto& frame : CLinkClient::FileFrames(type, name, data))
            ASSERT_TRUE(client->SendRaw(frame));
    }
    static std::string Md5Line(const std::string& data) {
        return test_support::Md5SumLine(data, "update.axf", Root() + "/md5.in");
    }
    void SetUp() override {
        // The base goes first, since it clears /usr under the same root.
        DataLinkRun::SetUp();
        m_oKey.InstallUnder(Root());
    }
    test_support::CUpdateKey m_oKey;
};

TEST_F(Upload, ASignedMatchingUpdateIsInstalledBeforeTheClientHearsOfIt) {
    CLinkClient oPhone;
    LogIn(&oPhone);
    CLinkClient& oData = m_oData;
    std::string content(10000, '\0');
    // 7 is odd, so the bytes run through all 256 values, zero among them, before they repeat; a
    // transfer that stops at a zero byte or alters high ones shows.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    const std::string program = m_oKey.Sign(content);
    // The md5 line covers the signed program, the bytes that are sent, not the bare content.
    SendFile(&oData, 5, "update.md5", Md5Line(program));
    SendFile(&oData, 2, "update.axf", program);
    EXPECT_EQ("{\"UPDATE\":\"COMPLETE\"}", AwaitJSON(&oPhone, "UPDATE"));
    // Read without polling: the files have to be in place when COMPLETE arrives.
    EXPECT_EQ(program, ReadFile("/usr/rbin/update.axf"));
    EXPECT_EQ(program, ReadFile("/usr/data/update.axf"));
    EXPECT_TRUE(Exists("/usr/data/update.flag"));
    EXPECT_EQ("update.axf: OK\n", ReadFile("/usr/data/md5check.txt"));
    struct stat status;
    ASSERT_EQ(0, stat((Root() + "/usr/rbin/update.axf").c_str(), &status));
    // The mask drops the file type from st_mode and keeps the permission and set-id bits, so
    // exactly 0755 passes.
    EXPECT_EQ(0755u, status.st_mode & 07777);
    EXPECT_EQ(eSMARTCONTROLMANAGER_SYSTEM_SHUTDOWN, AwaitEvent(eSMARTCONTROLMANAGER_PUBLISH_SYSTEM).nParam);
}

// The robot powers off only for an update it installed.
TEST_F(Upload, AnUnsignedOrWronglySignedUpdateInstallsNothingAndKeepsTheRobotRunning) {
    CLinkClient oPhone;
    LogIn(&oPhone);
    CLinkClient& oData = m_oData;
    const std::string content(7000, 'U');
    const test_support::CUpdateKey oOther;
    // One program has no signature, the other is signed with a key that is not installed. The md5
    // line matches in both, so it is the signature that has to stop them, though the answer reads
    // MD5_FAILED.
    for (const std::string& program : {content, oOther.Sign(content)}) {
        SendFile(&oData, 5, "update.md5", Md5Line(program));
        SendFile(&oData, 2, "update.axf", program);
        EXPECT_EQ("{\"UPDATE\":\"MD5_FAILED\"}", AwaitJSON(&oPhone, "UPDATE"));
        EXPECT_FALSE(Exists("/usr/rbin/update.axf"));
        EXPECT_FALSE(Exists("/usr/data/update.flag"));
    }
    EXPECT_NE(eSMARTCONTROLMANAGER_SYSTEM_SHUTDOWN,
              AwaitEvent(eSMARTCONTROLMANAGER_PUBLISH_SYSTEM, 2000).nParam);
}

TEST_F(Upload, ACorruptedUpdateInstallsNothing) {
    CLinkClient oPhone;
    LogIn(&oPhone);
    CLinkClient& oData = m_oData;
    const std::string program = m_oKey.Sign(std::string(6000, 'P'));
    SendFile(&oData, 5, "update.md5", Md5Line(program));
    std::string corrupted = program;
    // The md5 line belongs to the intact program. The changed byte travels in the second frame:
    // the first has room for 4084 bytes, 10 of name and 4074 of data, and 4321 lies beyond that.
    corrupted[4321] = 'Q';
    SendFile(&oData, 2, "update.axf", corrupted);
    EXPECT_EQ("{\"UPDATE\":\"MD5_FAILED\"}", AwaitJSON(&oPhone, "UPDATE"));
    EXPECT_FALSE(Exists("/usr/rbin/update.axf"));
    EXPECT_FALSE(Exists("/usr/data/update.flag"));
}

TEST_F(Upload, AClientThatGoesAwayMidUploadLeavesNoPartialFile) {
    CLinkClient oPhone;
    LogIn(&oPhone);
    CLinkClient& oData = m_oData;
    // 10 bytes of name and 10000 of data make three frames: 10010 / 4084 is 2, plus 1. Two are
    // sent, so the upload has begun but cannot be complete.
    const auto frames = CLinkClient::FileFrames(2, "update.axf", std::string(10000, 'P'));
    ASSERT_TRUE(oData.SendRaw(frames[0]));
    ASSERT_TRUE(oData.SendRaw(frames[1]));
    oData.Close();
    // The data link's disconnect drops the control client too, once the partial file is gone.
    EXPECT_TRUE(oPhone.WaitClosed(10000));
    // SetUp does not create this folder, and Files throws when it is missing, so it has to have
    // been made on the services' side.
    EXPECT_TRUE(Files(".*", "/usr/data/download").empty());
    EXPECT_FALSE(Exists("/usr/rbin/update.axf"));
}

}  // namespace
