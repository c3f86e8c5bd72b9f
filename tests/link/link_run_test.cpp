// The phone link end to end: the smart-control service and the time service run in a process of
// their own, as the supervisor runs them; this test process is the phone (a client on the real
// ports over loopback, in a network namespace of the test's own), the application "/App" that
// reports to the link, and a recording "/Event" that takes what the link publishes.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "catalog/smart_control_manager_service_message.h"
#include "catalog/smart_data_manager_service_message.h"
#include "config/parameter_files.h"
#include "link/link_client.h"
#include "link/link_run_support.h"
#include "support/port_map_fixture.h"
#include "support/received_frame.h"
#include "support/service_process.h"

namespace {

namespace fs = std::filesystem;
using link_test::ReadFile;
using link_test::Root;
using link_test::WriteFile;
using test_support::ReceivedFrame_t;

constexpr int kControlPort = 4000;
constexpr int kRegistrationPort = 4001;
constexpr int kHandshakePort = 4002;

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
    <service name="/SmartData" class="CLinkTestPeer" id="20" mail_size="4096" mailbox_size="65536"/>
  </serviceTable>
  <topicTable>
    <topic name="Timer" id="1" publisher="/time"/>
    <topic name="SmartControlMessage" id="29" publisher="/SmartControl"/>
    <topic name="SmartDataMessage" id="31" publisher="/SmartData"/>
  </topicTable>
</QVRP>)";

const char kSmartControlParameters[] = R"(<QVRP><parameterTable>
  <parameter name="ALIVE_MODE" value="1"/>
  <parameter name="NICKNAME_SAVE_PATH" value="/usr/data/nickname.txt"/>
  <parameter name="DIAGNOSISFILE_SAVE_PATH" value="/usr/data/diagnosis.txt"/>
  <parameter name="USR_DATA_PATH" value="/usr/data/"/>
  <parameter name="UPDATE_FLAGFILE_NAME" value="update.flag"/>
</parameterTable></QVRP>)";
// Ticks of one second, as on the robot: the alive time-out (7 ticks) comes before the link's
// 10-second receive time-out.
const char kTimeParameters[] =
    R"(<QVRP><parameterTable><parameter name="frequence" value="10"/></parameterTable></QVRP>)";

// An access point whose name and pass phrase are not the 16 and 8 characters of the robot's own.
const char kApConfig[] =
    "interface=wlan0\nignore_broadcast_ssid=0\nssid=QV_DUSTRELL_Kitchen42\nwpa=2\n"
    "wpa_passphrase=dust-1234-xyz\n";

std::string SimFile(const char* name) {
    std::ifstream in(std::string(SIM_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The parameter files, before the port map that reads them is built.
class CParameterFolder : public ::testing::Environment {
public:
    void SetUp() override {
        WriteFile("/params/SmartControl.xml", kSmartControlParameters);
        WriteFile("/params/time.xml", kTimeParameters);
        SetServiceIncludePath((Root() + "/params").c_str());
    }
};
const bool g_bParameters = ::testing::AddGlobalTestEnvironment(new CParameterFolder()) != nullptr;
const bool g_bPortMap = test_support::BuildPortMapForAllTests(kPortMap, "/L");

std::vector<std::string> Commands() {
    std::vector<std::string> lines;
    std::ifstream in(Root() + "/usr/data/log/commands.log");
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool IsJSON(const std::string& text) {
    cJSON* pstRoot = cJSON_Parse(text.c_str());
    cJSON_Delete(pstRoot);
    return pstRoot != nullptr;
}

// The string at the path of keys, "" when missing.
std::string StringAt(const std::string& text, const std::vector<const char*>& keys) {
    cJSON* pstRoot = cJSON_Parse(text.c_str());
    cJSON* pstItem = pstRoot;
    for (const char* key : keys)
        pstItem = pstItem != nullptr ? cJSON_GetObjectItem(pstItem, key) : nullptr;
    const std::string value = cJSON_IsString(pstItem) ? pstItem->valuestring : "";
    cJSON_Delete(pstRoot);
    return value;
}

class LinkRun : public ::testing::Test {
protected:
    // The services of the service process; a derived fixture may leave "/time" out.
    virtual std::vector<std::string> Services() const { return {"/time", "/SmartControl"}; }

    void SetUp() override {
        fs::remove_all(Root() + "/usr");
        fs::remove_all(Root() + "/proc");
        fs::remove_all(Root() + "/dev");
        WriteFile("/proc/net/wireless", SimFile("net/wireless"));
        WriteFile("/proc/net/if_answers/wlan0", SimFile("net/wlan0"));
        WriteFile("/usr/rcfg/apStarter.conf", kApConfig);
        WriteFile("/dev/i2c-1", "");
        fs::create_directories(Root() + "/usr/data");
        WriteFile("/usr/rscript/setAPmode.sh", SimFile("bin/setAPmode.sh"));
        fs::permissions(Root() + "/usr/rscript/setAPmode.sh", fs::perms::owner_all);
        test_support::DrainAllMailboxes();
        test_support::Subscribe("/SmartControl", "SmartControlMessage", "/Event");
        m_vecProcesses.push_back(test_support::StartServiceProcess(Services()));
        // The handshake port opens last: once it answers, every port is up.
        CLinkClient oProbe;
        ASSERT_TRUE(oProbe.Connect(kHandshakePort));
    }

    void TearDown() override {
        std::vector<std::string> services = Services();
        for (auto service = services.rbegin(); service != services.rend(); ++service) {
            AServiceMessage oFinalize("/App", service->c_str(), 0);
            oFinalize.Finalize(0);
        }
        for (pid_t pid : m_vecProcesses)
            test_support::AwaitExit(pid);
        test_support::KillLeftOver(&m_vecProcesses);
        test_support::DrainAllMailboxes();
    }

    // The next publication of `id` on "SmartControlMessage" (others are skipped); nId 0 when none.
    static ReceivedFrame_t AwaitEvent(int id, int timeoutMs = 5000) {
        return AwaitIn("/Event", id, timeoutMs);
    }
    static ReceivedFrame_t AwaitIn(const char* service, int id, int timeoutMs) {
        return link_test::AwaitIn(service, id, timeoutMs);
    }

    // A client logged in on the control port, its CONNECT_INIT request taken from "/Event".
    void LogIn(CLinkClient* client) {
        ASSERT_TRUE(client->Connect(kControlPort));
        ASSERT_EQ(eSMARTCONTROLMANAGER_PUBLISH_REQUEST_TOTAL_ROBOT_STATE,
                  AwaitEvent(eSMARTCONTROLMANAGER_PUBLISH_REQUEST_TOTAL_ROBOT_STATE).nId);
        const ReceivedFrame_t connected = AwaitEvent(eSMARTCONTROLMANAGER_PUBLISH_NETWORK_CONNECTION);
        ASSERT_EQ(1, connected.nParam);
    }

    // The answer to one request, checked to be JSON.
    static std::string Ask(CLinkClient* client, const std::string& request) {
        EXPECT_TRUE(client->SendJSON(request));
        const std::string answer = client->ReceiveJSON();
        EXPECT_TRUE(IsJSON(answer)) << request << " -> " << answer;
        return answer;
    }

    std::vector<pid_t> m_vecProcesses;
};

CSmartControlManagerServiceMessage& App() {
    static CSmartControlManagerServiceMessage oApp("/App", "/SmartControl");
    return oApp;
}

TEST_F(LinkRun, TheHandshakeEnablesOneControlClientAtATime) {
    CLinkClient oFirst;
    ASSERT_TRUE(oFirst.Connect(kHandshakePort));
    EXPECT_EQ("{\"CONNECT\":\"ENABLE\"}", Ask(&oFirst, "{\"CONNECT\":\"REQUEST\"}"));
    // Anything but CONNECT gets no answer on this port; BYE ends the connection.
    ASSERT_TRUE(oFirst.SendJSON("{\"COMMAND\":\"CLEAN_START\"}"));
    EXPECT_EQ("", oFirst.ReceiveJSON(300));
    ASSERT_TRUE(oFirst.SendJSON("{\"CONNECT\":\"BYE\"}"));
    EXPECT_TRUE(oFirst.WaitClosed(3000));

    CLinkClient oPhone;
    LogIn(&oPhone);
    CLinkClient oSecond;
    ASSERT_TRUE(oSecond.Connect(kHandshakePort));
    EXPECT_EQ("{\"CONNECT\":\"DISABLE\"}", Ask(&oSecond, "{\"CONNECT\":\"REQUEST\"}"));
    // Silence on the handshake port drops its client after two link ticks.
    EXPECT_TRUE(oSecond.WaitClosed(5000));
}

TEST_F(LinkRun, AControlClientGetsItsSummaryCommandsAndTheRobotsReports) {
    CLinkClient oPhone;
    LogIn(&oPhone);
    App().SendResponseTotalRobotState(1, 2, 1, 2, 7, 0, 0, 0, 0, 1, "STANDBY");
    EXPECT_EQ(
        "{\"CONNECT_INIT\":[{\"ROBOT_STATE\":\"STANDBY\"},{\"TURBO\":\"false\"},{\"REPEAT\":\"true\"},"
        "{\"BATT\":\"5\"},{\"MODE\":\"ZZ\"},{\"RESERVATION\":{\"RESP_RSVSTATE\":\"false\"}},"
        "{\"NICKNAME\":\"DUSTRELL\"},{\"VERSION\":\"11128\"},"
        "{\"ROBOT_STATE\":{\"BLACKBOX\":{\"RECENT_ABS\":\"false\"}}},{\"DIAGNOSIS\":{\"RECENT\":\"false\"}},"
        "{\"VOICEMODE\":\"MALE\"}]}",
        oPhone.ReceiveJSON());

    ASSERT_TRUE(oPhone.SendJSON("{\"COMMAND\":\"CLEAN_START\"}"));
    const ReceivedFrame_t command = AwaitEvent(eSMARTCONTROLMANAGER_PUBLISH_COMMAND);
    EXPECT_EQ(eSMARTCONTROLMANAGER_COMMAND_CLEAN_START, command.nParam);

    struct Report {
        int (*send)();
        const char* pcText;
    };
    const Report reports[] = {
        {[] { return App().SendResponseRobotState(3, 0, "WORKING"); }, "{\"ROBOT_STATE\":\"WORKING\"}"},
        {[] { return App().SendResponseRobotState(9, 5, "EMERGENCY"); },
         "{\"ROBOT_STATE\":{\"EMERGENCY\":\"DUSTBIN_FULL\"}}"},
        {[] { return App().SendResponseCleanMode(3); }, "{\"MODE\":\"SPOT\"}"},
        {[] { return App().SendResponseCleanMode(9); }, "{\"MODE\":\"SPOT\"}"},
        {[] { return App().SendResponseTurboMode(2); }, "{\"TURBO\":\"true\"}"},
        {[] { return App().SendResponseRepeatMode(1); }, "{\"REPEAT\":\"false\"}"},
        {[] { return App().SendResponseBatteryLevel(2); }, "{\"BATT\":\"0\"}"},
        {[] { return App().SendResponseBatteryLevel(8); }, "{\"BATT\":\"UNKNOWN\"}"},
        {[] { return App().SendResponseVoiceMode(2); }, "{\"VOICEMODE\":\"FEMALE\"}"},
        {[] { return App().SendResponse(1); }, "{\"RESPONSE\":\"POS\"}"},
        {[] { return App().SendResponseCleaningTime(42); }, "{\"CLEAN_TIME\":\"42\"}"},
        {[] { return App().SendResponseReservationData(0xC91E, "SB"); },
         "{\"RESERVATION\":{\"RESP_RSVSTATE\":[\"0\",\"9\",\"30\",\"OOOOOOO\",\"SB\",\"true\",\"true\"]}}"},
        {[] { return App().SendReservationResponseData(0, nullptr, ""); },
         "{\"RESERVATION\":{\"RESP_RSVSTATE\":false}}"},
    };
    for (const Report& report : reports) {
        ASSERT_EQ(0, report.send()) << report.pcText;
        EXPECT_EQ(report.pcText, oPhone.ReceiveJSON());
    }
}

TEST_F(LinkRun, EveryRequestKeyIsHandledAndMalformedFramesLeaveTheLinkUp) {
    CLinkClient oPhone;
    LogIn(&oPhone);
    struct Published {
        const char* pcRequest;
        int nId;
        int nParam;
    };
    const Published published[] = {
        {"{\"COMMAND\":{\"TURBO\":\"true\"}}", eSMARTCONTROLMANAGER_PUBLISH_COMMAND, 0x1726},
        {"{\"JOY\":\"LEFT\"}", eSMARTCONTROLMANAGER_PUBLISH_JOY, 0},
        {"{\"RESERVATION\":{\"REMOVE\":{\"REMOVENUM\":\"2\",\"ARR_INDEX\":[\"1\",\"3\"]}}}",
         eSMARTCONTROLMANAGER_PUBLISH_RESERVATION, eSMARTCONTROLMANAGER_RESERVATION_REMOVE},
        {"{\"TIME_SET\":{\"DATE\":\"20151231\",\"HOUR\":\"23\"}}", eSMARTCONTROLMANAGER_PUBLISH_TIMESET,
         eSMARTCONTROLMANAGER_TIMESET},
        {"{\"DIAGNOSIS\":\"STOP\"}", eSMARTCONTROLMANAGER_PUBLISH_SYSTEM,
         eSMARTCONTROLMANAGER_SYSTEM_DIAGNOSIS_STOP},
        {"{\"JIG\":\"SET_BIRTH\"}", eSMARTCONTROLMANAGER_PUBLISH_JIG_INFO, 0},
        {"{\"CLEANING_TIME\":\"REQUEST\"}", eSMARTCONTROLMANAGER_PUBLISH_SYSTEM,
         eSMARTCONTROLMANAGER_SYSTEM_REQUEST_CLEANING_TIME},
        {"{\"COMMUNICATIONWORKER\":\"DISCONNECT\"}", eSMARTCONTROLMANAGER_PUBLISH_NETWORK_CONNECTION, 0},
        {"{\"COMMUNICATIONWORKER\":\"CONNECT\"}", eSMARTCONTROLMANAGER_PUBLISH_NETWORK_CONNECTION, 1},
    };
    for (const Published& request : published) {
        ASSERT_TRUE(oPhone.SendJSON(request.pcRequest));
        const ReceivedFrame_t frame = AwaitEvent(request.nId);
        EXPECT_EQ(request.nId, frame.nId) << request.pcRequest;
        EXPECT_EQ(request.nParam, frame.nParam) << request.pcRequest;
    }
    ASSERT_TRUE(oPhone.SendJSON("{\"BLACKBOX\":\"REQUEST_ARCHIVE\"}"));
    EXPECT_EQ(eSMARTDATAMANAGER_REQUEST_ARCHIVE,
              AwaitIn("/SmartData", eSMARTDATAMANAGER_REQUEST_ARCHIVE, 5000).nId);

    struct Answered {
        const char* pcRequest;
        const char* pcAnswer;
    };
    const Answered answered[] = {
        {"{\"VERSION\":\"REQUEST\"}", "{\"VERSION\":{\"RESPONSE\":{\"NOW\":\"11128\"}}}"},
        {"{\"SESSION\":\"ALIVE\"}", "{\"SESSION\":\"CHECK_POSITIVE\"}"},
        {"{\"NICKNAME\":\"REQUEST\"}", "{\"NICKNAME\":{\"RESPONSE\":\"DUSTRELL\"}}"},
        {"{\"DIAGNOSIS\":{\"RECENT\":\"REQUEST\"}}", "{\"DIAGNOSIS\":{\"RECENT\":\"false\"}}"},
        {"{\"DIAGNOSIS\":\"REQUEST\"}",
         "{\"DIAGNOSIS\":{\"RESPONSE\":{\"TIME\":\"0\",\"TOTAL_NUM\":\"0\",\"RESULT_LIST\":[]}}}"},
    };
    for (const Answered& request : answered)
        EXPECT_EQ(request.pcAnswer, Ask(&oPhone, request.pcRequest));
    EXPECT_EQ("DUSTRELL", ReadFile("/usr/data/nickname.txt"));

    // Requests that the control port leaves alone, and frames that are dropped: no answer, and
    // the link stays up for the next request.
    std::vector<std::vector<unsigned char>> ignored = {
        CLinkClient::Frame("{\"REGISTER\":\"REQUEST\"}"), CLinkClient::Frame("{\"CONNECT\":\"REQUEST\"}"),
        CLinkClient::Frame("{\"ROBOT_STATE\":\"REQUEST\"}"), CLinkClient::Frame("{\"SESSION\":\"CHECK\""),
        CLinkClient::Frame("{\"SESSION\":\"CHECK\"}", 1)};
    // Headers that cannot be right cost the 12 bytes of the header alone.
    std::vector<unsigned char> wrongMark = CLinkClient::Frame("");
    wrongMark[0] = 12;
    std::vector<unsigned char> oversize(12, 0);
    oversize[0] = 13;
    oversize[1] = 4;
    oversize[8] = 0x01;
    oversize[9] = 0x10;  // 4097
    ignored.push_back(wrongMark);
    ignored.push_back(oversize);
    for (const auto& frame : ignored) {
        ASSERT_TRUE(oPhone.SendRaw(frame));
        EXPECT_EQ("", oPhone.ReceiveJSON(300));
    }
    EXPECT_EQ("{\"SESSION\":\"CHECK_POSITIVE\"}", Ask(&oPhone, "{\"SESSION\":\"CHECK\"}"));
}

// SESSION CHECK keeps the connection from the receive time-out but is no ALIVE: the client is
// dropped by the alive time-out alone.
TEST_F(LinkRun, AClientWithoutAliveIsDroppedAfterTheAliveTimeOut) {
    CLinkClient oPhone;
    LogIn(&oPhone);
    bool bClosed = false;
    for (int i = 0; i < 20 && !bClosed; ++i) {
        oPhone.SendJSON("{\"SESSION\":\"CHECK\"}");
        bClosed = oPhone.WaitClosed(1000);
    }
    EXPECT_TRUE(bClosed);
    EXPECT_EQ(0, AwaitEvent(eSMARTCONTROLMANAGER_PUBLISH_NETWORK_CONNECTION).nParam);
}

TEST_F(LinkRun, ANicknameWithQuotesAndBackslashesStaysValidJSONOnTheLinkAndTheTag) {
    CLinkClient oPhone;
    LogIn(&oPhone);
    const std::string nickname = "Dust \"R\" \\ 1";
    const std::string answer = Ask(&oPhone, "{\"NICKNAME\":{\"SET\":\"Dust \\\"R\\\" \\\\ 1\"}}");
    EXPECT_EQ(nickname, StringAt(answer, {"NICKNAME", "RESPONSE"}));
    EXPECT_EQ(nickname, ReadFile("/usr/data/nickname.txt"));
    EXPECT_EQ(eSMARTCONTROLMANAGER_SYSTEM_NICKNAME_CHANGED,
              AwaitEvent(eSMARTCONTROLMANAGER_PUBLISH_SYSTEM).nParam);

    // The tag: the NDEF header, the connection flag, one text record, the terminator.
    const std::string tag = ReadFile("/dev/i2c-1");
    ASSERT_GT(tag.size(), 15u);
    const std::string header = "\xE1\x40\xFF\x05\x03";
    EXPECT_EQ(header, tag.substr(0, 5));
    const size_t length = static_cast<unsigned char>(tag[5]) - 7u;  // text + FE
    ASSERT_EQ(14 + length, tag.size());
    EXPECT_EQ(std::string("\xD1\x01", 2), tag.substr(6, 2));
    EXPECT_EQ(length + 3, static_cast<unsigned char>(tag[8]));
    EXPECT_EQ(std::string("\x54\x02\x65\x6E", 4), tag.substr(9, 4));
    EXPECT_EQ('\xFE', tag.back());
    const std::string record = tag.substr(14, length - 1);
    ASSERT_TRUE(IsJSON(record)) << record;
    EXPECT_EQ(nickname, StringAt(record, {"NFC", "NICKNAME"}));
    EXPECT_EQ("QV_DUSTRELL_0001", StringAt(record, {"NFC", "SSID"}));
    EXPECT_EQ("00:1a:2b:3c:4d:5e", StringAt(record, {"NFC", "MACADDRESS"}));
    EXPECT_EQ("dust-1234-xyz", StringAt(record, {"NFC", "PASSWORD"}));
    // A write from scratch leaves the flag 0; the next login sets it without touching the record.
    EXPECT_EQ('\0', tag[13]);
    ASSERT_TRUE(oPhone.SendJSON("{\"COMMUNICATIONWORKER\":\"DISCONNECT\"}"));
    ASSERT_EQ(0, AwaitEvent(eSMARTCONTROLMANAGER_PUBLISH_NETWORK_CONNECTION).nParam);
    ASSERT_TRUE(oPhone.SendJSON("{\"COMMUNICATIONWORKER\":\"CONNECT\"}"));
    ASSERT_EQ(1, AwaitEvent(eSMARTCONTROLMANAGER_PUBLISH_NETWORK_CONNECTION).nParam);
    // The flag follows the login's publications.
    std::string flagged = ReadFile("/dev/i2c-1");
    for (int i = 0; i < 100 && flagged[13] != '\x01'; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        flagged = ReadFile("/dev/i2c-1");
    }
    EXPECT_EQ('\x01', flagged[13]);
    EXPECT_EQ(tag.substr(14), flagged.substr(14));
}

TEST_F(LinkRun, SeveralReservationsMakeValidJSON) {
    CLinkClient oPhone;
    LogIn(&oPhone);
    SmartControlManagerPublishReservationData_t entries[2] = {};
    entries[0].m_nHour = 7;
    entries[0].m_nMinute = 30;
    entries[0].m_nWeekdays = 0x41;
    entries[0].m_nRepeat = 1;
    entries[1].m_nHour = 21;
    entries[1].m_nEnable = 1;
    ASSERT_EQ(0, App().SendReservationResponseData(2, entries, "ZZ"));
    const std::string text = oPhone.ReceiveJSON();
    EXPECT_EQ(
        "{\"RESERVATION\":{\"RESP_RSVSTATE\":[[\"0\",\"7\",\"30\",\"OXXXXXO\",\"ZZ\",\"true\",\"false\"],"
        "[\"1\",\"21\",\"0\",\"XXXXXXX\",\"ZZ\",\"false\",\"true\"]]}}",
        text);
    EXPECT_TRUE(IsJSON(text));
}

TEST_F(LinkRun, ALoggedInClientRegistersThePhoneOnTheRegistrationPort) {
    CLinkClient oRegistration;
    ASSERT_TRUE(oRegistration.Connect(kRegistrationPort));
    // Not registering: the port answers nothing.
    ASSERT_TRUE(oRegistration.SendJSON("{\"REGISTER\":\"REQUEST\"}"));
    EXPECT_EQ("", oRegistration.ReceiveJSON(300));

    CLinkClient oPhone;
    LogIn(&oPhone);
    // The application's register key is refused while a phone is logged in.
    ASSERT_EQ(0, App().SendRequestDummy(0));
    EXPECT_EQ(5, AwaitEvent(eSMARTCONTROLMANAGER_PUBLISH_REGISTER_MODE).nParam);
    ASSERT_TRUE(oPhone.SendJSON("{\"COMMAND\":\"ROBO_REG\"}"));
    EXPECT_EQ(1, AwaitEvent(eSMARTCONTROLMANAGER_PUBLISH_REGISTER_MODE).nParam);
    EXPECT_TRUE(oPhone.WaitClosed(3000));
    EXPECT_EQ(std::vector<std::string>{"setAPmode.sh REG"}, Commands());

    const std::string answer = Ask(&oRegistration, "{\"REGISTER\":\"REQUEST\"}");
    EXPECT_EQ(
        "{\"REGISTER\":{\"RESPONSE\":{\"SSID\":\"QV_DUSTRELL_Kitchen42\",\"MACADDRESS\":\"00:1a:2b:3c:4d:"
        "5e\","
        "\"NICKNAME\":\"DUSTRELL\",\"PASSWORD\":\"dust-1234-xyz\"}}}",
        answer);
    // Asked again while registering: said so, nothing else changes.
    ASSERT_EQ(0, App().SendRequestDummy(0));
    EXPECT_EQ(6, AwaitEvent(eSMARTCONTROLMANAGER_PUBLISH_REGISTER_MODE).nParam);
    // While registering, the control port ignores its requests.
    CLinkClient oOther;
    ASSERT_TRUE(oOther.Connect(kControlPort));
    ASSERT_TRUE(oOther.SendJSON("{\"SESSION\":\"CHECK\"}"));
    EXPECT_EQ("", oOther.ReceiveJSON(300));
    oOther.Close();

    ASSERT_TRUE(oRegistration.SendJSON("{\"REGISTER\":\"COMPLETE\"}"));
    EXPECT_EQ(0, AwaitEvent(eSMARTCONTROLMANAGER_PUBLISH_REGISTER_MODE).nParam);
    EXPECT_TRUE(oRegistration.WaitClosed(3000));
    EXPECT_EQ((std::vector<std::string>{"setAPmode.sh REG", "setAPmode.sh"}), Commands());
}

TEST_F(LinkRun, AClientThatIsNotLoggedInCannotStartRegistration) {
    CLinkClient oPhone;
    LogIn(&oPhone);
    ASSERT_TRUE(oPhone.SendJSON("{\"COMMUNICATIONWORKER\":\"DISCONNECT\"}"));
    ASSERT_EQ(0, AwaitEvent(eSMARTCONTROLMANAGER_PUBLISH_NETWORK_CONNECTION).nParam);
    ASSERT_TRUE(oPhone.SendJSON("{\"COMMAND\":\"ROBO_REG\"}"));
    EXPECT_EQ(5, AwaitEvent(eSMARTCONTROLMANAGER_PUBLISH_REGISTER_MODE).nParam);
    EXPECT_TRUE(Commands().empty());
    CLinkClient oRegistration;
    ASSERT_TRUE(oRegistration.Connect(kRegistrationPort));
    ASSERT_TRUE(oRegistration.SendJSON("{\"REGISTER\":\"REQUEST\"}"));
    EXPECT_EQ("", oRegistration.ReceiveJSON(300));
}

// The link without "/time" (a node that does not run it): every ALIVE sends the time service a
// timer request, and once its mailbox is full nobody empties it. The link worker gives up on
// each such request instead of waiting for ever, and keeps answering.
class LinkRunWithoutTime : public LinkRun {
protected:
    std::vector<std::string> Services() const override { return {"/SmartControl"}; }
};

TEST_F(LinkRunWithoutTime, TenThousandTimerRequestsToAnAbsentTimeServiceLeaveTheLinkAnswering) {
    CLinkClient oPhone;
    LogIn(&oPhone);
    int answered = 0;
    for (int i = 0; i < 10000; ++i) {
        if (Ask(&oPhone, "{\"SESSION\":\"ALIVE\"}") != "{\"SESSION\":\"CHECK_POSITIVE\"}")
            break;
        ++answered;
    }
    EXPECT_EQ(10000, answered);
    // The service thread still reports to the phone.
    ASSERT_EQ(0, App().SendResponseRobotState(3, 0, "WORKING"));
    EXPECT_EQ("{\"ROBOT_STATE\":\"WORKING\"}", oPhone.ReceiveJSON());
    // The phone leaves; the next client is let in and logs in again.
    ASSERT_TRUE(oPhone.SendJSON("{\"SESSION\":\"BYE\"}"));
    EXPECT_TRUE(oPhone.WaitClosed(5000));
    CLinkClient oNext;
    ASSERT_TRUE(oNext.Connect(kHandshakePort));
    EXPECT_EQ("{\"CONNECT\":\"ENABLE\"}", Ask(&oNext, "{\"CONNECT\":\"REQUEST\"}"));
    CLinkClient oPhoneAgain;
    LogIn(&oPhoneAgain);
    EXPECT_EQ("{\"SESSION\":\"CHECK_POSITIVE\"}", Ask(&oPhoneAgain, "{\"SESSION\":\"ALIVE\"}"));
}

}  // namespace
