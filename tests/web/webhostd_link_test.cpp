#include <sys/time.h>
#include <time.h>

#include <gtest/gtest.h>

#include <string>

#include "osal/host.h"
#include "web/fake_robot.h"
#include "web/webhostd_run.h"

namespace web_test {
namespace {

std::string Body(const std::string& response) {
    const size_t end = response.find("\r\n\r\n");
    return end == std::string::npos ? response : response.substr(end + 4);
}

class WebLink : public ::testing::Test {
protected:
    // Where no namespace can be had, the robot ports of the machine's loopback are used.
    static void SetUpTestSuite() { PrivateNetwork(); }
    void SetUp() override {
        m_oRun.WriteFile("/usr/data/htdocs/status.html",
                         "${JSON:ROBOT_STATE}|${JSON:MODE}|${JSON:BATT}|${JSON:BATTPERC}%|${JSON:NICKNAME}|"
                         "${JSON:TURBO}|${JSON:CONNTIME}");
    }
    void StartServer() {
        m_oRun.Start({"-fg"});
        ASSERT_TRUE(m_oRun.WaitServing());
    }
    std::string Status() { return Body(Curl({"-i", m_oRun.Url("/status.html")})); }
    // The server has taken the command connection (the robot may see it a moment earlier).
    bool WaitLinked() {
        return PollFor(
            [&] {
                const std::string status = Status();
                return status.substr(status.rfind('|')) == "|0";
            },
            15000);
    }
    std::string Command(const std::string& query) {
        return Body(Curl({"-i", m_oRun.Url("/json.cgi?" + query)}));
    }

    CWebhostdRun m_oRun;
};

TEST_F(WebLink, TheHandshakeOpensTheCommandPortAndPagesSendFramedCommands) {
    CFakeRobot robot;
    StartServer();
    ASSERT_TRUE(WaitLinked());
    EXPECT_EQ(robot.HandshakeTexts(), std::vector<std::string>{"{\"CONNECT\":\"REQUEST\"}"});

    EXPECT_NE(Command("%7B%22COMMAND%22%3A%22PAUSE%22%7D%7Dtrailing").find("retcode : 0"), std::string::npos);
    ASSERT_TRUE(robot.WaitCommand("{\"COMMAND\":\"PAUSE\"}"));
    const LinkFrame frame = robot.CommandFrames().back();
    const std::string expectedHeader = {13, 4, static_cast<char>(frame.header[2]), 0, 0, 0, 1, 0, 19, 0,
                                        0,  0};
    EXPECT_EQ(frame.header, expectedHeader);
    // One more than the handshake's frame, whatever keep-alives went in between.
    EXPECT_EQ(static_cast<int>(frame.header[2]), static_cast<int>(robot.CommandFrames().size()));

    EXPECT_TRUE(robot.WaitCommand("{\"SESSION\":\"ALIVE\"}", 10000));
}

TEST_F(WebLink, StatusFramesCutByAReadOrSharingOneAreAllTaken) {
    CFakeRobot robot;
    StartServer();
    ASSERT_TRUE(WaitLinked());
    // Two frames in one piece, the second cut in the middle of its header.
    robot.SendFrames({"{\"ROBOT_STATE\":\"WORKING\",\"MODE\":\"SB\"}", "{\"BATT\":\"3\"}",
                      "{\"NICKNAME\":\"<b>Dusty</b>\",\"TURBO\":\"TRUE\"}"},
                     12 + 38 + 12 + 13 + 5);
    std::string status;
    EXPECT_TRUE(PollFor(
        [&] {
            status = Status();
            return status.find("&lt;b&gt;Dusty") != std::string::npos;
        },
        10000))
        << status;
    EXPECT_EQ(status.substr(0, status.rfind('|')), "WORKING|SB|3|60%|&lt;b&gt;Dusty&lt;/b&gt;|TRUE");

    // The mode button walks on from the robot's mode; turbo switches the robot's value over.
    for (const char* mode : {"SPOT", "ZZ", "SB"}) {
        Command("mode");
        EXPECT_TRUE(robot.WaitCommand(std::string("{\"COMMAND\":{\"CLEAN_MODE\":\"CLEAN_") + mode + "\"}}"))
            << mode;
    }
    Command("turbo");
    EXPECT_TRUE(robot.WaitCommand("{\"COMMAND\":{\"TURBO\":\"false\"}}"));
    robot.SendFrames({"{\"SESSION\":\"CHECK_POSITIVE\"}"});
    EXPECT_TRUE(robot.WaitCommand("{\"DIAGNOSIS\":{\"RECENT\":\"REQUEST\"}}"));
}

TEST_F(WebLink, ARefusedOrLostLinkIsAskedForAgain) {
    CFakeRobot robot(1);  // DISABLE first: another control client holds the port
    StartServer();
    ASSERT_TRUE(PollFor([&] { return robot.CommandConnected(); }, 15000));
    EXPECT_EQ(robot.HandshakeTexts().size(), 2u);

    robot.CloseCommand();
    EXPECT_TRUE(PollFor([&] { return robot.HandshakeTexts().size() == 3; }, 10000));
    EXPECT_TRUE(PollFor([&] { return robot.CommandConnected(); }, 10000));
}

TEST_F(WebLink, TheRobotsMessagesAreReadAsJsonAndTheNewNameShowsOnEveryPage) {
    CFakeRobot robot;
    StartServer();
    ASSERT_TRUE(WaitLinked());
    struct Case {
        const char* pcMessage;
        const char* pcStatus;  // state|mode|battery|percent|name|turbo
    };
    const Case cases[] = {
        // The summary a control client gets first: the later structured state keeps the text one.
        {"{\"CONNECT_INIT\":[{\"ROBOT_STATE\":\"STANDBY\"},{\"TURBO\":\"false\"},{\"BATT\":\"5\"},"
         "{\"MODE\":\"ZZ\"},{\"NICKNAME\":\"DUSTRELL\"},"
         "{\"ROBOT_STATE\":{\"BLACKBOX\":{\"RECENT_ABS\":\"false\"}}}]}",
         "STANDBY|ZZ|5|100%|DUSTRELL|false"},
        // The answer to a rename.
        {"{\"NICKNAME\":{\"RESPONSE\":\"Robbie\"}}", "STANDBY|ZZ|5|100%|Robbie|false"},
        {"{\"ROBOT_STATE\":{\"EMERGENCY\":\"DUSTBIN_FULL\"},\"TURBO\":\"true\"}",
         "EMERGENCY|ZZ|5|100%|Robbie|true"},
        {"{\"NICKNAME\":{\"RESPONSE\":\"Dust \\\"R\\\" \\\\ 1\"}}",
         "EMERGENCY|ZZ|5|100%|Dust &quot;R&quot; \\ 1|true"},
        // Not JSON: nothing changes.
        {"{\"NICKNAME\":\"cut", "EMERGENCY|ZZ|5|100%|Dust &quot;R&quot; \\ 1|true"},
        {"{\"NICKNAME\":{\"RESPONSE\":\"Robbie\"},\"BATT\":\"3\"}", "EMERGENCY|ZZ|3|60%|Robbie|true"},
    };
    for (const Case& c : cases) {
        robot.SendFrames({c.pcMessage});
        std::string status;
        EXPECT_TRUE(PollFor(
            [&] {
                status = Status();
                return status.substr(0, status.rfind('|')) == c.pcStatus;
            },
            5000))
            << c.pcMessage << " gave " << status;
    }
    for (const char* page : {"index.html", "sites/home.html", "sites/statistic.html", "sites/mailcfg.html",
                             "sites/schedule.html", "sites/xmledit.html", "sites/service.html",
                             "sites/date.html", "sites/maps.html", "sites/information.html"}) {
        const std::string body = Body(Curl({"-i", m_oRun.Url(std::string("/") + page)}));
        EXPECT_NE(body.find("<span class=\"nick\">Robbie</span>"), std::string::npos) << page;
    }
}

TEST_F(WebLink, ACommandThatCannotReachTheRobotIsAnsweredAsFailed) {
    StartServer();
    EXPECT_NE(Command("%7B%22COMMAND%22%3A%22CLEAN_START%22%7D").find("retcode : -1"), std::string::npos);
    CFakeRobot robot;
    ASSERT_TRUE(WaitLinked());
    EXPECT_NE(Command("%7B%22COMMAND%22%3A%22CLEAN_START%22%7D").find("retcode : 0"), std::string::npos);
    EXPECT_TRUE(robot.WaitCommand("{\"COMMAND\":\"CLEAN_START\"}"));
}

// The robot drops a client that stays silent for a few of its link ticks; on a robot clock sped
// up a hundredfold, the keep-alives (every 5 s of that clock) come a hundred times as often.
TEST_F(WebLink, TheKeepAliveFollowsTheRobotsClock) {
    CFakeRobot robot;
    m_oRun.Start({"CLEANER_TIME_SCALE=100", WEBHOSTD_PROGRAM, "-port", std::to_string(m_oRun.Port()), "-fg"},
                 false, "/usr/bin/env");
    ASSERT_TRUE(m_oRun.WaitServing());
    // 20 keep-alives: 2 s of the machine's clock here, 97 s on an unscaled one.
    const auto alives = [&] {
        int count = 0;
        for (const std::string& text : robot.CommandTexts())
            count += text == "{\"SESSION\":\"ALIVE\"}" ? 1 : 0;
        return count;
    };
    EXPECT_TRUE(PollFor([&] { return alives() >= 20; }, 30000)) << alives();
}

TEST_F(WebLink, AWeeklyTimerSendsItsModesAndTheStartOnceItsMinuteComes) {
    // The robot's clock a few seconds before 10:00 of today.
    struct timeval now;
    HOST_GetTimeOfDay(&now);
    const time_t seconds = now.tv_sec;
    struct tm local;
    localtime_r(&seconds, &local);
    local.tm_hour = 9;
    local.tm_min = 59;
    local.tm_sec = 54;
    struct timeval when = {mktime(&local), 0};
    ASSERT_EQ(HOST_SetTimeOfDay(&when), 0);
    static const char* const kDays[] = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                        "THURSDAY", "FRIDAY", "SATURDAY"};
    m_oRun.WriteFile("/usr/data/htdocs/timer.txt",
                     std::string("# robot plan\r\n") + kDays[local.tm_wday] + "=7:00+10:00am,spot+11:00\r\n");
    CFakeRobot robot;
    StartServer();
    ASSERT_TRUE(robot.WaitCommand("{\"COMMAND\":\"CLEAN_START\"}", 20000));
    const std::vector<std::string> expected = {"{\"COMMAND\":{\"CLEAN_MODE\":\"CLEAN_spot\"}}",
                                               "{\"COMMAND\":\"CLEAN_START\"}"};
    std::vector<std::string> commands;
    for (const std::string& text : robot.CommandTexts()) {
        if (text.find("COMMAND") != std::string::npos)
            commands.push_back(text);
    }
    EXPECT_EQ(commands, expected);
}

}  // namespace
}  // namespace web_test
