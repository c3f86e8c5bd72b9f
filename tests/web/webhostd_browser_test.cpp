/*
 * Tests the web pages end to end, with a real browser loading them from a running server that is
 * linked to the fake robot. A page script does the clicking and leaves its findings as text in the
 * document, which the test searches after the browser has ended. What the page claims is then
 * compared with the commands the robot received, the files under the robot root and the server's
 * output. Files and the robot are set up before the server starts, and the browser runs only once
 * the command connection stands.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "web/browser_run.h"
#include "web/fake_robot.h"
#include "web/webhostd_run.h"

namespace web_test {
namespace {

// The parameter file that the harness page uploads. Its two entries serve different checks: the
// first is edited from 900 to 4242 afterwards, the second must still be 180.
const char kMotion[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QVRP>\n  <parameterTable>\n"
    "    <parameter name=\"MAX_TACC_VALUE\" value=\"900\"/>\n    <parameter name=\"MAX_RACC_VALUE\" "
    "value=\"180\"/>\n"
    "  </parameterTable>\n</QVRP>\n";

// A grid map buffer of one node of 10 x 10 one-byte cells, a few of them marked.
std::string SmallMap() {
    // The buffer is 11 and 8 four-byte integers in the machine's byte order followed by the cells:
    // 44 + 32 + 200 = 276 bytes.
    const int32_t header[11] = {1, 100, 10000, 50, 50000, 100, 1000, 2, 1, 10, 100};
    const int32_t nodes[8] = {0, 0, 5050, 0, 0, 0, -1, 0};
    std::string map(reinterpret_cast<const char*>(header), sizeof(header));
    map.append(reinterpret_cast<const char*>(nodes), sizeof(nodes));
    std::string cells(200, '\0');
    // A step of 11 in rows of 10 cells marks the diagonal: 0, 11, 22 and so on up to 99. The
    // second hundred bytes stay zero.
    for (int i = 0; i < 10; ++i)
        cells[i * 11] = 5;
    return map + cells;
}

// GoogleTest builds a new fixture object for each test, so each one gets its own server run.
class WebBrowser : public ::testing::Test {
protected:
    static void SetUpTestSuite() { PrivateNetwork(); }

    CWebhostdRun m_oRun;
};

// One long browser run covers all pages, because later steps build on earlier ones: the editor
// changes the file that the upload has just installed.
TEST_F(WebBrowser, APersonCanRunTheRobotFromEveryPage) {
    const std::string missing = BrowserMissing(m_oRun);
    if (!missing.empty())
        GTEST_SKIP() << missing;

    CFakeRobot robot;
    std::string harness = Contents(WEB_BROWSER_HARNESS);
    // 8 is the length of "@MOTION@". If the marker were absent from the harness, replace would
    // throw std::out_of_range and end the test there.
    harness.replace(harness.find("@MOTION@"), 8, kMotion);
    InstallTestPage(m_oRun, "walk.html", harness);
    // An empty parameter file stands in place first, so the values found at the end can only come
    // from the upload and the edit.
    m_oRun.WriteFile("/usr/rcfg/Motion.xml", "<QVRP/>");
    // One log record and one map are laid down, which the page must later count as "LOGS 1 MAPS
    // 1".
    m_oRun.WriteFile("/usr/data/blackbox/20261215080000.bbl",
                     "20261215080000.000001,LOGS,App,Start Cleaning\n");
    m_oRun.WriteFile("/usr/data/blackbox/MAPDATA20261215090000_000001_1.blk", SmallMap());
    m_oRun.Start({"-fg"});
    ASSERT_TRUE(m_oRun.WaitServing());
    // The frames go out on the command connection, so it has to exist before SendFrames is called.
    ASSERT_TRUE(PollFor([&] { return robot.CommandConnected(); }, 15000));
    robot.SendFrames({"{\"ROBOT_STATE\":\"WORKING\",\"MODE\":\"SB\"}", "{\"BATT\":\"3\"}",
                      "{\"NICKNAME\":\"Dusty\",\"TURBO\":\"TRUE\",\"VERSION\":\"11128\"}"});
    // The nickname travels in the last of the three frames. Once the server reports it, the state
    // and battery frames sent before it have arrived as well.
    ASSERT_TRUE(PollFor(
        [&] {
            return Curl({m_oRun.Url("/status.txt")}).find("JSON_NICKNAME=\"Dusty\"") != std::string::npos;
        },
        10000));

    const BrowserRun run = Browse(m_oRun, m_oRun.Url("/walk.html"), 300000);
    const std::string dom = HarnessOutput(run);
    // A fatal check, since a script that stopped early would make the later lookups fail for no
    // reason of their own. The line ends around DONE demand a line of its own.
    ASSERT_NE(dom.find("\nDONE\n"), std::string::npos) << run.dom << run.log;
    EXPECT_EQ(ConsoleLines(run.log), std::vector<std::string>()) << dom;
    for (const char* fault : {"PLACEHOLDER", "IMAGE", "TIMEOUT"})
        EXPECT_EQ(dom.find(fault), std::string::npos) << fault << "\n" << dom;
    // The nickname sent by the robot must show on all ten pages, together with the full menu.
    for (const char* page : {"sites/home.html", "sites/statistic.html", "sites/mailcfg.html",
                             "sites/schedule.html", "sites/xmledit.html", "sites/service.html",
                             "sites/date.html", "sites/maps.html", "sites/information.html", "index.html"})
        EXPECT_NE(dom.find(std::string("PAGE ") + page + " menu=9 nick=Dusty"), std::string::npos)
            << page << dom;
    // The robot sent "BATT" as 3, and the page is expected to show it as 60.
    EXPECT_NE(dom.find("STATUS state=WORKING mode=SB battery=60"), std::string::npos) << dom;
    EXPECT_NE(dom.find("HOME state=WORKING mode=SB turbo=TRUE"), std::string::npos) << dom;

    // The start button reaches the robot; the answer comes back to the page.
    EXPECT_TRUE(robot.WaitCommand("{\"COMMAND\":\"CLEAN_START\"}", 1000));
    EXPECT_NE(dom.find("{\"COMMAND\":\"CLEAN_START\"} inititiatedretcode : 0"), std::string::npos) << dom;
    // The timer form writes the week's file and shows it again.
    EXPECT_NE(dom.find("TIMER monday=8:30am,ZZ sunday=10:00+18:15,SB"), std::string::npos) << dom;
    // The file is read as well as the page, so a form that merely kept its input on screen would
    // not pass.
    const std::string timers = m_oRun.ReadFile("/usr/data/htdocs/timer.txt");
    EXPECT_NE(timers.find("MONDAY=8:30am,ZZ"), std::string::npos) << timers;
    EXPECT_NE(timers.find("SUNDAY=10:00+18:15,SB"), std::string::npos) << timers;
    // The service page's upload replaced the parameter file, and the editor changed it once more.
    EXPECT_NE(dom.find("SERVICE Installation successful"), std::string::npos) << dom;
    EXPECT_NE(dom.find("PARAMETERS 2 first=MAX_TACC_VALUE info=Highest forward acceleration"),
              std::string::npos)
        << dom;
    EXPECT_NE(dom.find("XMLEDIT saved"), std::string::npos) << dom;
    const std::string motion = m_oRun.ReadFile("/usr/rcfg/Motion.xml");
    EXPECT_NE(motion.find("name=\"MAX_TACC_VALUE\" value=\"4242\""), std::string::npos) << motion;
    EXPECT_NE(motion.find("name=\"MAX_RACC_VALUE\" value=\"180\""), std::string::npos) << motion;
    EXPECT_FALSE(m_oRun.Exists("/usr/rcfg/Motion.svd"));
    // Black-box records, the clock and the name.
    EXPECT_NE(dom.find("LOGS 1 MAPS 1"), std::string::npos) << dom;
    EXPECT_NE(dom.find("LOG 20261215080000.000001,LOGS,App,Start Cleaning"), std::string::npos) << dom;
    EXPECT_NE(dom.find("MAP 1 map nodes"), std::string::npos) << dom;
    // The time command carries the current date, so only its beginning and its fixed "00" seconds
    // are compared, with rfind at position 0 as a prefix test. The name command is known in full
    // and compared whole.
    bool bTimeSet = false, bNamed = false;
    for (const std::string& text : robot.CommandTexts()) {
        bTimeSet |= text.rfind("{\"TIME_SET\":{\"DATE\":\"", 0) == 0 &&
                    text.find("\"SECOND\":\"00\"}}") != std::string::npos;
        bNamed |= text == "{\"NICKNAME\":{\"SET\":\"Robo\"}}";
    }
    EXPECT_TRUE(bTimeSet);
    EXPECT_TRUE(bNamed);
}

// The same start command, sent by a page of another site and by a page of the robot's own: the
// first is refused by the server (its log says so), the second reaches the robot.
TEST_F(WebBrowser, AnotherSitesPageCannotStartTheRobotWhileItsOwnPageCan) {
    const std::string missing = BrowserMissing(m_oRun);
    if (!missing.empty())
        GTEST_SKIP() << missing;

    CFakeRobot robot;
    m_oRun.Start({"-fg", "-debug=8"});
    ASSERT_TRUE(m_oRun.WaitServing());
    ASSERT_TRUE(PollFor([&] { return robot.CommandConnected(); }, 15000));
    const std::string command = m_oRun.Url("/json.cgi?{%22COMMAND%22:%22CLEAN_START%22}");
    // The page sends the command twice, by fetch and as an image address, since a page can reach a
    // foreign server either way. In no-cors mode the fetch resolves even for a refused request, so
    // SENT proves only that the script got through; the log and the robot tell the outcome. The
    // second's delay gives the image request time to leave.
    const std::string page =
        "<html><body><p id=\"out\">waiting</p><script>\n"
        "fetch('" +
        command +
        "', {mode: 'no-cors'}).then(function () {\n"
        "    new Image().src = '" +
        command +
        "&image';\n"
        "    setTimeout(function () { document.getElementById('out').textContent = 'SENT'; }, 1000);\n"
        "}, function (e) { document.getElementById('out').textContent = 'ERROR ' + e; });\n"
        "</script></body></html>\n";
    m_oRun.WriteFile("/elsewhere/offer.html", page);
    // A page opened from a file has an opaque origin, so it counts as foreign to the server
    // without a second web server.
    const BrowserRun other = Browse(m_oRun, "file://" + m_oRun.OnHost("/elsewhere/offer.html"), 5000);
    ASSERT_NE(other.dom.find(">SENT<"), std::string::npos) << other.dom << other.log;
    EXPECT_TRUE(PollFor(
        [&] { return m_oRun.Output().find("command refused: sent by another site") != std::string::npos; },
        10000))
        << m_oRun.Output();
    // Checked after the refusal is in the log, so the silence of the robot is not just a request
    // still on its way.
    EXPECT_FALSE(robot.WaitCommand("{\"COMMAND\":\"CLEAN_START\"}", 1000));

    // The same bytes are now served from the server's own folder. Only the page's origin differs,
    // so the command arriving here shows that the refusal above was due to the origin.
    m_oRun.WriteFile("/usr/data/htdocs/own.html", page);
    const BrowserRun own = Browse(m_oRun, m_oRun.Url("/own.html"), 5000);
    ASSERT_NE(own.dom.find(">SENT<"), std::string::npos) << own.dom << own.log;
    EXPECT_TRUE(robot.WaitCommand("{\"COMMAND\":\"CLEAN_START\"}", 5000));
}

}  // namespace
}  // namespace web_test
