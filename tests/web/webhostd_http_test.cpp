#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "web/webhostd_run.h"

namespace fs = std::filesystem;

namespace web_test {
namespace {

// Cuts at the first blank line, so a blank line inside the body stays part of it. A response
// without one gives an empty string, which fails a comparison with expected text but would satisfy
// a check that something is absent.
std::string Body(const std::string& response) {
    const size_t end = response.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : response.substr(end + 4);
}

// The search is case-sensitive and takes the first match. For "Content-Length" (14 characters) the
// value starts 16 past the match, after the colon and space, and runs to the next CRLF. A missing
// header gives an empty string.
std::string HeaderValue(const std::string& response, const std::string& name) {
    const size_t at = response.find(name + ": ");
    return at == std::string::npos
               ? std::string()
               : response.substr(at + name.size() + 2, response.find("\r\n", at) - at - name.size() - 2);
}

class WebServer : public ::testing::Test {
protected:
    // Passing arguments replaces the default "-fg" instead of adding to it. A failed ASSERT in a
    // helper marks the test as failed but returns only from the helper.
    void StartServer(std::vector<std::string> arguments = {"-fg"}) {
        m_oRun.Start(arguments);
        ASSERT_TRUE(m_oRun.WaitServing());
    }
    // The -i option puts the status line and headers in front of the body, which Body and
    // HeaderValue rely on to split the reply.
    std::string Get(const std::string& path) { return Curl({"-i", m_oRun.Url(path)}); }

    CWebhostdRun m_oRun;
};

TEST_F(WebServer, PagesComeFromTheWebFolderWithTheirPlaceholdersReplaced) {
    // The page mixes known keys with an unknown one, a bare $x, file indexes out of range and an
    // unclosed placeholder. The bars keep the values apart, so an empty replacement shows up as
    // two bars side by side.
    m_oRun.WriteFile(
        "/usr/data/htdocs/index.html",
        "<p>${WEBHOSTD:VERSION}|${NOPE:KEY}|$x|${BLKFILE:0}|${BLKFILE:64}|${BBLFILE:-1}|"
        "${CLREC:LAST_CLEAN.DateTime}|${CLREC:CURRENTBUMPING.count}|${TIMER:MONDAY}|${TIMER:TUESDAY}|"
        "${MAIL:RECEIVER}|${MAIL:PASS}|${MAIL:P3ENABLE}|${MAIL:P3CYCLE}|${CPU:USAGE}|${WEBHOSTD:PID}|"
        "${WEBHOSTD:MEMUSAGE}|${SYS:DATE-Y/M/D} ${unclosed</p>");
    m_oRun.WriteFile("/usr/data/htdocs/plain.js", "var a = '${WEBHOSTD:VERSION}';");
    // Two maps, so that index 0 has a choice to make: the page must show the later one,
    // 20261215_0800.blk.
    m_oRun.WriteFile("/usr/data/blackbox/20261201_0900.blk", "map");
    m_oRun.WriteFile("/usr/data/blackbox/20261215_0800.blk", "map");
    // The black box's statistics file where its parameters (none here: its defaults) put it.
    m_oRun.WriteFile(
        "/usr/data/blackbox/BlackBoxStatistic.xml",
        "<BlackBox>\n  <StatisticTime>\n    <LAST_CLEAN DateTime=\"2026/12/15 08:00\" />\n"
        "  </StatisticTime>\n  <StatisticCount>\n"
        "    <CURRENTBUMPING count=\"12\" other=\"a\\\"b\">\n  </StatisticCount>\n</BlackBox>\n");
    // TUESDAY is left out on purpose: its placeholder must become empty, while the comment line
    // and the unknown BOGUS key must not disturb MONDAY.
    m_oRun.WriteFile("/usr/data/htdocs/timer.txt", "# weekly\r\nMONDAY=8:30pm,ZZ+9:00\r\nBOGUS=1\r\n");
    m_oRun.WriteFile("/usr/data/htdocs/mail.cfg",
                     "RECEIVER=a@b.c\r\nPASS=hidden\r\nP3ENABLE=YES\r\nP3CYCLE=15\r\n");
    StartServer();

    const std::string response = Get("/");
    const std::string body = Body(response);
    EXPECT_NE(response.find("HTTP/1.1 200 OK\r\nServer: Dustrell internal V1.0 (Linux)\r\n"),
              std::string::npos);
    EXPECT_EQ(HeaderValue(response, "Content-Type"), "text/html");
    // The length has to be that of the page after replacement, since the body measured here
    // already holds the values.
    EXPECT_EQ(HeaderValue(response, "Content-Length"), std::to_string(body.size()));
    EXPECT_NE(body.find("<p>webhostd V1.0"), std::string::npos) << body;
    // Read from the left: the unknown key is empty, $x is untouched, BLKFILE:0 is the newer map,
    // and the indexes 64 and -1 each give one space. Further on, TUESDAY and PASS are empty, and
    // P3ENABLE=YES turns into "checked" for a form's check box.
    EXPECT_NE(body.find("||$x|20261215_0800.blk| | |2026/12/15 08:00|12|8:30pm,ZZ+9:00||a@b.c||checked|15|"),
              std::string::npos)
        << body;
    EXPECT_NE(body.find(" MB|"), std::string::npos);
    EXPECT_NE(body.find("${unclosed</p>"), std::string::npos);
    EXPECT_EQ(body.find("hidden"), std::string::npos);
    // No placeholders outside pages.
    EXPECT_EQ(Body(Get("/plain.js")), "var a = '${WEBHOSTD:VERSION}';");
}

TEST_F(WebServer, TheStartPageAndIndexHtmlAreOneFileOnAKeptConnection) {
    m_oRun.WriteFile("/usr/data/htdocs/index.html", "start page");
    StartServer();
    // Both addresses go to a single curl run, because only then can curl reuse the connection of
    // the first request for the second.
    const std::string verbose = Curl({"-v", m_oRun.Url("/"), m_oRun.Url("/index.html")}, true);
    // The first and last match differ only if the text occurs at least twice, once for each
    // address. If it were missing, both would be npos and the check would fail as well.
    EXPECT_NE(verbose.find("start page"), verbose.rfind("start page")) << verbose;
    EXPECT_NE(verbose.find("Re-using existing connection"), std::string::npos) << verbose;
}

// A path after "/..." names a file from the robot's root instead of the web folder. Files that
// must stay hidden contain SECRET, and they really exist, so a not-found answer for them is a
// refusal and not a missing file.
TEST_F(WebServer, AbsolutePathsServeOnlyThePlacesThePagesRead) {
    m_oRun.WriteFile("/usr/rcfg/Motion.xml", "<motion/>");
    m_oRun.WriteFile("/usr/rcfg/apStarter.conf", "wpa_passphrase=SECRET");
    m_oRun.WriteFile("/usr/data/blackbox/run.bbl", "log");
    m_oRun.WriteFile("/usr/data/MapReuseNavi", "navimap");
    m_oRun.WriteFile("/usr/data/htdocs/mail.cfg", "PASS=SECRET\r\n");
    m_oRun.WriteFile("/usr/data/other.txt", "SECRET");
    StartServer();
    struct Case {
        const char* path;
        const char* body;  // null: the not-found page
        const char* type;
    } const cases[] = {
        {"/.../usr/rcfg/Motion.xml", "<motion/>", "application/octet-stream"},
        {"/.../usr/data/blackbox/run.bbl", "log", "application/octet-stream"},
        {"/.../usr/data/MapReuseNavi", "navimap", "application/octet-stream"},
        {"/.../usr/rcfg/apStarter.conf", nullptr, "text/html"},
        {"/.../usr/data/other.txt", nullptr, "text/html"},
        {"/.../usr/data/blackbox/../other.txt", nullptr, "text/html"},
        {"/mail.cfg", nullptr, "text/html"},
        {"/sites/../mail.cfg", nullptr, "text/html"},
        {"/missing.html", nullptr, "text/html"},
    };
    for (const Case& c : cases) {
        // Without --path-as-is curl would resolve the ".." parts itself, and the server would
        // never see the paths that try to climb out of a permitted folder.
        const std::string response = Curl({"-i", "--path-as-is", m_oRun.Url(c.path)});
        EXPECT_EQ(HeaderValue(response, "Content-Type"), c.type) << c.path;
        if (c.body != nullptr)
            EXPECT_EQ(Body(response), c.body) << c.path;
        else
            EXPECT_NE(Body(response).find("file not found : 401"), std::string::npos) << c.path;
        // Looks through the headers too, and through the replies of the permitted files.
        EXPECT_EQ(response.find("SECRET"), std::string::npos) << c.path;
    }
}

TEST_F(WebServer, EchoedTextIsEscaped) {
    m_oRun.WriteFile("/usr/data/htdocs/index.html", "x");
    StartServer();
    // The command is decoded before it is shown, so %3C comes back as &lt; and not as a tag.
    const std::string command = Body(Get("/json.cgi?%3Cscript%3Ealert(1)%3C/script%3E"));
    EXPECT_EQ(command.find("<script>"), std::string::npos) << command;
    EXPECT_NE(command.find("&lt;script&gt;"), std::string::npos) << command;
    // A second request on a kept connection that is no GET gets the unknown-request page.
    CConsoleClient client(m_oRun.Port());
    // The page is the single letter x, so finding it right behind the blank line shows that the
    // first request was served before the connection is used for the second.
    EXPECT_NE(client.Command("GET /index.html HTTP/1.1\r\n").find("\r\n\r\nx"), std::string::npos);
    const std::string unknown = client.Command("PUT /<b>x</b> HTTP/1.1\r\n");
    EXPECT_NE(unknown.find("unknown REQUEST!</body></html>PUT /&lt;b&gt;x&lt;/b&gt; HTTP/1.1"),
              std::string::npos)
        << unknown;
    EXPECT_TRUE(client.ClosedWithin(2000));
    // Unlike json.cgi, the restart page shows its argument undecoded. A literal angle bracket
    // therefore has to be sent over a raw socket, as the next request does, to test the escaping.
    const std::string restart = Body(Get("/restart?%3Cb%3E"));
    EXPECT_NE(restart.find("restart of %3Cb%3E refused"), std::string::npos) << restart;
    const std::string raw = Exchange(m_oRun.Port(), "GET /restart?<i>x HTTP/1.1\r\n\r\n", 500);
    EXPECT_NE(raw.find("restart of &lt;i&gt;x refused"), std::string::npos) << raw;
}

TEST_F(WebServer, RestartAndRebootRunOnlyStandInsOfTheNamedPrograms) {
    for (const char* name : {"killall", "dropbearmulti", "reboot", "rm"})
        m_oRun.AddRecordingStandIn(name);
    StartServer();
    EXPECT_NE(Body(Get("/restart?dropbearmulti")).find("restart of dropbearmulti inititiated"),
              std::string::npos);
    EXPECT_NE(Body(Get("/restart?rm")).find("refused"), std::string::npos);
    // Starts with a plausible program name and adds a shell separator: the argument has to match
    // as a whole, not by its beginning.
    EXPECT_NE(Body(Get("/restart?cleanerd;rm")).find("refused"), std::string::npos);
    EXPECT_NE(Body(Get("/reboot?")).find("reboot of dustrell inititiated"), std::string::npos);
    // Three calls are expected: killall, the restarted program and reboot. They run after the page
    // has been answered, hence the wait.
    EXPECT_TRUE(PollFor([&] { return m_oRun.RanCommands().size() >= 3; }, 5000));
    // The restart runs beside the server: the reboot may come between its steps.
    std::vector<std::string> ran = m_oRun.RanCommands();
    // The order matters only within the restart, where the old program is killed before the new
    // one starts. Reboot is taken out for that check, then the whole list is sorted to compare its
    // content regardless of timing. An entry is the name, a space and the arguments, so a call
    // without arguments ends in a space.
    std::vector<std::string> restart;
    for (const std::string& command : ran) {
        if (command != "reboot ")
            restart.push_back(command);
    }
    EXPECT_EQ(restart, (std::vector<std::string>{"killall dropbearmulti", "dropbearmulti "}));
    std::sort(ran.begin(), ran.end());
    EXPECT_EQ(ran, (std::vector<std::string>{"dropbearmulti ", "killall dropbearmulti", "reboot "}));
}

TEST_F(WebServer, ARestartedProgramRunsBesideTheServingServer) {
    m_oRun.AddRecordingStandIn("killall");
    // Runs until the test lets it end (at most a minute).
    m_oRun.WriteFile(
        "/bin/dropbearmulti",
        "#!/bin/sh\necho running >\"$CLEANER_ROOT/running.txt\"\ni=0\n"
        "while [ ! -e \"$CLEANER_ROOT/release\" ] && [ $i -lt 600 ]; do /bin/sleep 0.1; i=$((i+1)); done\n"
        "echo ended >\"$CLEANER_ROOT/running.txt\"\n",
        0755);
    m_oRun.WriteFile("/usr/data/htdocs/page.html", "served");
    StartServer();
    EXPECT_NE(Body(Get("/restart?dropbearmulti")).find("restart of dropbearmulti inititiated"),
              std::string::npos);
    ASSERT_TRUE(PollFor([&] { return m_oRun.ReadFile("/running.txt") == "running\n"; }, 10000));
    EXPECT_EQ(Body(Get("/page.html")), "served");
    // The program must still be running after the page has arrived. Otherwise the server might
    // have answered only once the program had ended.
    EXPECT_EQ(m_oRun.ReadFile("/running.txt"), "running\n");
    m_oRun.WriteFile("/release", "");
    EXPECT_TRUE(PollFor([&] { return m_oRun.ReadFile("/running.txt") == "ended\n"; }, 10000));
}

TEST_F(WebServer, ARestartOfTheServerReplacesItsImageUnderTheSameProcess) {
    // The page shows the request counter and the process id, split by a slash: a new image starts
    // counting afresh, while the id tells whether the process stayed the same.
    m_oRun.WriteFile("/usr/data/htdocs/count.html", "${WEBHOSTD:NUMHTTP}/${WEBHOSTD:PID}");
    m_oRun.WriteFile("/usr/bin/webhostd", "");
    // overwrite_existing is needed because the line above has just created the target as an empty
    // file.
    std::filesystem::copy_file(WEBHOSTD_PROGRAM, m_oRun.OnHost("/usr/bin/webhostd"),
                               std::filesystem::copy_options::overwrite_existing);
    StartServer();
    // This extra request lifts the counter to 2 on the next one, so that the old image cannot be
    // mistaken for a fresh one, which answers 1.
    Get("/count.html");
    const std::string before = Body(Get("/count.html"));
    EXPECT_EQ(before.substr(0, 2), "2/");
    EXPECT_NE(Body(Get("/restart?webhostd")).find("restart of webhostd inititiated"), std::string::npos);
    std::string after;
    EXPECT_TRUE(PollFor(
        [&] {
            // While the image is being replaced a request may fail and leave an empty text, which
            // simply means another try. The first request the new image answers gives "1/".
            after = Body(Get("/count.html"));
            return after.substr(0, 2) == "1/";
        },
        10000))
        << after;
    // Behind the two characters of the counter and slash comes the process id, which must be
    // unchanged.
    EXPECT_EQ(after.substr(2), before.substr(2));
}

TEST_F(WebServer, CameraFrameAndBlackBoxArchiveStreamTheOutputOfTheirPrograms) {
    // Thin wrappers in the root's bin folder hand their arguments on to the machine's own
    // programs, so the real output is streamed.
    for (const char* program : {"dd", "tar", "gzip"})
        m_oRun.WriteFile(std::string("/bin/") + program,
                         std::string("#!/bin/sh\nexec /bin/") + program + " \"$@\"\n", 0755);
    // Longer than the 153600 bytes expected below, so the test also shows that the frame is cut to
    // its size and not sent to the end of the source.
    m_oRun.WriteFile("/dev/camclone", std::string(200000, 'y'));
    m_oRun.WriteFile("/usr/data/blackbox/20261215_0800.bbl", "log of a run");
    StartServer();
    const std::string frame = Get("/images/snapshot.yuv");
    EXPECT_EQ(HeaderValue(frame, "Content-Type"), "application/octet-stream");
    EXPECT_EQ(Body(frame), std::string(153600, 'y'));

    const std::string archive = m_oRun.OnHost("/archive.tgz");
    // The archive is binary, so curl writes it to a file and tar lists it from there.
    Curl({"-o", archive, m_oRun.Url("/blackbox.tgz")});
    const std::string listing = CommandOutput("tar tzf '" + archive + "'");
    EXPECT_NE(listing.find("usr/data/blackbox/20261215_0800.bbl"), std::string::npos) << listing;
}

// The simulation's stand-ins for the camera frame and the black-box archive read only inside the
// robot's root and take no option that would write or run anything.
TEST_F(WebServer, TheSimulationsCopyAndArchiveStandInsStayInsideTheRoot) {
    for (const fs::directory_entry& entry : fs::directory_iterator(SIM_BIN_DIR))
        fs::copy_file(entry.path(), m_oRun.OnHost("/bin/" + entry.path().filename().string()),
                      fs::copy_options::overwrite_existing);
    m_oRun.WriteFile("/dev/camclone", "frame-bytes");
    m_oRun.WriteFile("/usr/data/blackbox/20261215_0800.bbl", "log of a run");
    // A link inside a permitted folder that leads out of the root: reading through it must fail,
    // though the path itself looks harmless.
    fs::create_directory_symlink("/etc", m_oRun.OnHost("/usr/data/blackbox/outside"));
    const std::string root = m_oRun.OnHost("");
    struct Case {
        std::string line;  // run with the root's bin folder as the only PATH
        std::string output;
        int status;
    };
    // With "frame-bytes" as source, bs=5 count=1 gives "frame", and bs=6 skip=1 passes over
    // "frame-" to give "bytes". The refusals cover paths outside the root, output files,
    // unsupported options and sizes with a suffix. They leave no output and end with 1 for dd and
    // gzip, 2 for tar.
    const Case cases[] = {
        {"dd if=/dev/camclone bs=5 count=1", "frame", 0},
        {"dd if=" + root + "/dev/camclone bs=6 skip=1 count=1", "bytes", 0},
        {"dd if=/etc/passwd", "", 1},
        {"dd if=" + root + "/../../etc/passwd", "", 1},
        {"dd if=/dev/camclone of=" + root + "/written", "", 1},
        {"dd if=/dev/camclone bs=1k", "", 1},
        {"dd if=/usr/data/blackbox/outside/passwd", "", 1},
        {"tar cf - /etc/passwd", "", 2},
        {"tar cf - /usr/data/blackbox/outside", "", 2},
        {"tar cf - --to-command=/bin/touch" + root + "/written /usr/data/blackbox", "", 2},
        {"tar cf - /usr/data/blackbox --checkpoint-action=exec=/bin/touch" + root + "/written", "", 2},
        {"tar cf " + root + "/written /usr/data/blackbox", "", 2},
        {"tar xf - /usr/data/blackbox", "", 2},
        {"gzip " + root + "/dev/camclone", "", 1},
    };
    for (const Case& c : cases) {
        // The exit status is appended to the output, so one comparison covers both: the first case
        // must read "frame|0" and a newline. env -i drops the test's own environment, leaving the
        // root and its bin folder as the only settings.
        const std::string output =
            CommandOutput("cd '" + root + "' && env -i CLEANER_ROOT='" + root + "' PATH='" + root + "/bin' " +
                          c.line + " 2>/dev/null; echo \"|$?\"");
        EXPECT_EQ(output, c.output + "|" + std::to_string(c.status) + "\n") << c.line;
    }
    // Several refused commands above name this file as their target, so its absence shows that
    // none of them had an effect.
    EXPECT_FALSE(m_oRun.Exists("/written"));
    // The archive as webhostd asks for it: the folder, names as on the robot, the link kept a link.
    const std::string listing =
        CommandOutput("env -i CLEANER_ROOT='" + root + "' PATH='" + root + "/bin' /bin/sh -c 'tar cf - " +
                      root + "/usr/data/blackbox | gzip' | tar tvzf -");
    EXPECT_NE(listing.find(" usr/data/blackbox/20261215_0800.bbl"), std::string::npos) << listing;
    EXPECT_NE(listing.find(" usr/data/blackbox/outside -> /etc"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("passwd"), std::string::npos) << listing;
}

TEST_F(WebServer, TheScheduleFormRewritesTheTimerFileAndRefusesInjectedLines) {
    m_oRun.WriteFile("/usr/data/htdocs/sites/schedule.html", "MON=${TIMER:MONDAY};TUE=${TIMER:TUESDAY}");
    m_oRun.WriteFile("/usr/data/htdocs/timer.txt", "TUESDAY=7:00\r\n");
    StartServer();
    // The answer already shows the new plan. TUESDAY is sent empty, which removes its line from
    // the file, and the submit field is not stored.
    EXPECT_EQ(Body(Get("/sites/schedule.html?MONDAY=8%3A30pm%2CSB&TUESDAY=&submit=Save")),
              "MON=8:30pm,SB;TUE=");
    EXPECT_EQ(m_oRun.ReadFile("/usr/data/htdocs/timer.txt"), "MONDAY=8:30pm,SB\r\n");
    // %0D%0A decodes to a line break, which would turn one value into a MONDAY line and a SUNDAY
    // line. The whole change is dropped: MONDAY keeps 8:30pm and does not become 1:00.
    EXPECT_EQ(Body(Get("/sites/schedule.html?MONDAY=1%3A00%0D%0ASUNDAY%3D2%3A00")), "MON=8:30pm,SB;TUE=");
    EXPECT_EQ(m_oRun.ReadFile("/usr/data/htdocs/timer.txt"), "MONDAY=8:30pm,SB\r\n");
}

TEST_F(WebServer, CgiProgramsGetTheQueryAsOneArgument) {
    // The script prints its argument count and first argument. The query holds a separator, quotes
    // and a command substitution, and must arrive as one argument, still with %20 undecoded.
    m_oRun.WriteFile("/usr/data/cgi-bin/args.cgi",
                     "#!/bin/sh\nprintf 'HTTP/1.0 200 OK\\r\\n\\r\\n%s|%s' \"$#\" \"$1\"\n", 0755);
    StartServer();
    const std::string body = Body(Curl({"-i", m_oRun.Url("/args.cgi?a=1;touch%20x&b='q'$(id)")}));
    EXPECT_EQ(body, "1|a=1;touch%20x&b='q'$(id)");
    EXPECT_FALSE(m_oRun.Exists("/x"));
}

TEST_F(WebServer, TheHttpTraceHidesMailPasswords) {
    m_oRun.WriteFile("/usr/data/htdocs/sites/mailcfg.html", "mail");
    // 8 is the mask that the console test below sees for "log http".
    StartServer({"-debug=8"});
    Get("/sites/mailcfg.html?USER=me&PASS=topsecret&P3PASS=other&ACTION=Save");
    // The trace line may arrive in pieces: wait for the whole masked query.
    EXPECT_TRUE(PollFor(
        [&] { return m_oRun.Output().find("USER=me&PASS=***&P3PASS=***") != std::string::npos; }, 5000))
        << m_oRun.Output();
    EXPECT_EQ(m_oRun.Output().find("topsecret"), std::string::npos);
}

TEST_F(WebServer, TheConsoleSharesThePortAndSeesTheLogItAskedFor) {
    m_oRun.WriteFile("/usr/data/htdocs/index.html", "x");
    StartServer();
    CConsoleClient console(m_oRun.Port());
    EXPECT_NE(console.Command("help").find("log <mask>       : toggle logging"), std::string::npos);
    EXPECT_EQ(console.Command("version"), "webhostd V1.0 (Dustrell web control center)\r\n");
    EXPECT_EQ(console.Command("log"), "log on \r\n");
    EXPECT_EQ(console.Command("log"), "log off\r\n");
    // A mask can be given by name or number: json stands for 0x10, so "log 16" names the same bit
    // and switches it off again.
    EXPECT_EQ(console.Command("log json"), "log on : mask=0x10\r\n");
    EXPECT_EQ(console.Command("log 16"), "log off\r\n");
    EXPECT_EQ(console.Command("log http"), "log on : mask=0x08\r\n");
    // Goes over a connection of its own. The console must see its log line, whose size of 1 is the
    // one-letter page.
    Get("/index.html");
    EXPECT_NE(console.Read(300).find("> HTML : size= 1\r\n"), std::string::npos);
    EXPECT_EQ(console.Command("nonsense"), "");
    console.Command("quit now");
    EXPECT_TRUE(console.ClosedWithin(2000));
    // Lower-case or other methods make a console, never an HTTP answer.
    EXPECT_EQ(Exchange(m_oRun.Port(), "get / HTTP/1.1\r\n\r\n"), "");
    EXPECT_EQ(Exchange(m_oRun.Port(), "HEAD / HTTP/1.1\r\n\r\n"), "");
}

}  // namespace
}  // namespace web_test
