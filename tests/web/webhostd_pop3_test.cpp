/*
 * Tests how command mails are read over POP3, at two levels. Three tests call mail_pop3_check in
 * the test process against a local mail server and compare its result code. The other three run
 * webhostd and work through the mail page's form, watching the mailbox, the answers sent by SMTP
 * and the commands that reach a fake robot. Settings and Form describe the same account, once as
 * the mail.cfg file and once as form data, so a change to one usually needs the same change in the
 * other.
 */
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mail/mail.h"
#include "mail/mail_client.h"
#include "osal/host.h"
#include "web/fake_robot.h"
#include "web/mail/mail_peers.h"
#include "web/webhostd_run.h"

namespace web_test {
namespace {

namespace fs = std::filesystem;

const char* const kCleanStart = "{\"COMMAND\":\"CLEAN_START\"}";

class WebPop3 : public MailServersTest {
protected:
    // The settings of a robot whose owner commands it from owner@example.com.
    static std::string Settings(int pop3Port, int smtpPort, const std::string& extra = "") {
        // The extra lines come last, so a case can give a key a second time: P3PASS=guess follows
        // P3PASS=secret, and the tests count on the later line winning.
        return "RECEIVER=owner@example.com\r\nGATEWAY=localhost:" + std::to_string(smtpPort) +
               "\r\nUSER=robot@example.com\r\nPASS=secret\r\nP3SERVER=localhost:" + std::to_string(pop3Port) +
               "\r\nP3USER=robot\r\nP3PASS=secret\r\nP3SIGN=Dusty-7\r\nP3FROM=owner@example.com\r\n" + extra;
    }
    // The caller owns the new peer; StartRobot hands it to a unique_ptr.
    static CSmtpPeer* NewSmtpPeer(const std::string& name) {
        return new CSmtpPeer({"--mode", "smtps", "--cert", s_pCertificates->Path("server.pem"), "--key",
                              s_pCertificates->Path("server.key")},
                             Folder(name));
    }
    // The mail page's form as the browser sends it: every field, passwords left empty.
    static std::string Form(int pop3Port, int smtpPort, const std::string& action) {
        // The values are already URL-encoded (%40 for @, %3A for the colon), because curl's --data
        // sends them as they are. The action is either Recv, which reads the mailbox at once, or
        // Save, which stores the settings.
        return "RECEIVER=owner%40example.com&GATEWAY=localhost%3A" + std::to_string(smtpPort) +
               "&USER=robot%40example.com&PASS=&P3SERVER=localhost%3A" + std::to_string(pop3Port) +
               "&P3USER=robot&P3PASS=&P3SIGN=Dusty-7&P3FROM=owner%40example.com&P3CYCLE=1&P3ENABLE=yes"
               "&SLENABLE=yes&ACTION=" +
               action;
    }
    static std::string Recv(const CWebhostdRun& run, int pop3Port, int smtpPort) {
        // Curl puts its own limit of 10 seconds first and curl obeys the last one given, so 120
        // holds here. The request is answered only when the mail dialogue is over.
        return Curl({"--max-time", "120", "--data", Form(pop3Port, smtpPort, "Recv"),
                     run.Url("/sites/mailcfg.html")});
    }

    // dovecot, aiosmtpd, the robot and webhostd with the owner's settings.
    void StartRobot(const std::string& extraSettings, const std::vector<std::string>& options) {
        // Both mail servers start first because their ports go into mail.cfg, which is written
        // before webhostd starts. A failed ASSERT leaves only this function, so callers wrap the
        // call in ASSERT_NO_FATAL_FAILURE.
        m_pPop3.reset(new CPop3Peer(Folder("pop3"), *s_pCertificates));
        m_pSmtp.reset(NewSmtpPeer("smtp"));
        ASSERT_GT(m_pSmtp->Port(), 0);
        m_pRobot.reset(new CFakeRobot);
        m_pRun.reset(new CWebhostdRun);
        m_pRun->WriteFile("/usr/data/htdocs/mail.cfg",
                          Settings(m_pPop3->Port(), m_pSmtp->Port(), extraSettings));
        m_pRun->Start(options);
        ASSERT_TRUE(m_pRun->WaitServing());
        // Serving pages does not yet mean that the robot link is up, and the tests expect commands
        // to arrive over it.
        ASSERT_TRUE(PollFor([&] { return m_pRobot->CommandConnected(); }, 15000));
    }
    std::string RobotForm(const std::string& action) {
        return Curl({"--max-time", "120", "--data", Form(m_pPop3->Port(), m_pSmtp->Port(), action),
                     m_pRun->Url("/sites/mailcfg.html")});
    }

    // Members are destroyed in reverse order, so webhostd is stopped before the robot and the mail
    // servers it talks to go away.
    std::unique_ptr<CPop3Peer> m_pPop3;
    std::unique_ptr<CSmtpPeer> m_pSmtp;
    std::unique_ptr<CFakeRobot> m_pRobot;
    std::unique_ptr<CWebhostdRun> m_pRun;
};

TEST_F(WebPop3, FailuresAreReportedWithTheirCodes) {
    // Each case departs from the usual account in one point: the certificate, the host name, the
    // password or the signature. Both certificate cases end in the same code, -7.
    const struct {
        const char* name;
        const char* certificate;
        const char* host;
        const char* extra;
        int result;
    } kCases[] = {
        {"untrusted", "untrusted", "localhost", "", -7},
        {"wrong-name", "server", "127.0.0.1", "", -7},
        {"wrong-password", "server", "localhost", "P3PASS=guess\r\n", -17},
        {"no-signature", "server", "localhost", "P3SIGN=\r\n", -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CPop3Peer peer(Folder(std::string("pop3-") + c.name), *s_pCertificates, c.certificate);
        peer.Deliver("owner@example.com", "Dusty-7 command=START");
        std::string settings = Settings(peer.Port(), 1, c.extra);
        // 18 is the length of "P3SERVER=localhost", so only the host is exchanged and the port
        // after it stays.
        settings.replace(settings.find("P3SERVER=localhost"), 18, std::string("P3SERVER=") + c.host);
        LoadSettings(settings);
        const int result = mail_pop3_check();
        EXPECT_EQ(result, c.result) << mail_result_text(result);
        // A failed check must not delete anything: the command mail is still there.
        EXPECT_EQ(peer.Subjects(), std::vector<std::string>{"Dusty-7 command=START"});
    }
    EXPECT_STREQ(mail_result_text(-21), "err: too many mails");
}

// Deletions take effect only with the server's answer to QUIT: a dialogue cut before it fails.
TEST_F(WebPop3, ACutBeforeTheDeletionsTookEffectFails) {
    // The arguments go to the peer script as they are. All three cases must give -20, whether the
    // answer is missing or a refusal.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
    } kCases[] = {
        {"no answer to DELE", {"--cut", "DELE"}},
        {"no answer to QUIT", {"--cut", "QUIT"}},
        {"QUIT refused", {"--cut", "QUIT", "--refuse"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> words = {"/usr/bin/python3",
                                          POP3_CUT,
                                          "--cert",
                                          s_pCertificates->Path("server.pem"),
                                          "--key",
                                          s_pCertificates->Path("server.key")};
        words.insert(words.end(), c.arguments.begin(), c.arguments.end());
        std::string ready;
        pid_t pid = StartPeer(words, &ready);
        int port = 0;
        // The peer's first line carries the port it listens on, which the settings need.
        ASSERT_EQ(sscanf(ready.c_str(), "READY %d", &port), 1);
        LoadSettings(Settings(port, 1));
        const int result = mail_pop3_check();
        EXPECT_EQ(result, -20) << mail_result_text(result);
        StopPeer(pid);
    }
}

// The newest 99 mails are read: a command that came last is carried out even in a full mailbox,
// which the result still reports.
TEST_F(WebPop3, AFullMailboxIsReadFromItsNewestEnd) {
    // With 99 mails, 98 are news and the last is the command, and all are read. With 101, the
    // newest 99 are numbers 3 to 101, so the command is still found but the result is -21.
    const struct {
        int mails;
        int result;
    } kCases[] = {{99, 0}, {101, -21}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mails);
        CPop3Peer peer(Folder("pop3-full" + std::to_string(c.mails)), *s_pCertificates);
        std::vector<std::string> kept;
        // Stops one short of the total, as the command mail delivered after the loop makes up the
        // number.
        for (int i = 1; i < c.mails; ++i) {
            kept.push_back("news " + std::to_string(i));
            peer.Deliver("owner@example.com", kept.back());
        }
        peer.Deliver("owner@example.com", "Dusty-7 command=START");
        LoadSettings(Settings(peer.Port(), 1, "SENDLOG=yes\r\n"));
        const int result = mail_pop3_check();
        EXPECT_EQ(result, c.result) << mail_result_text(result);
        // Only the command mail is deleted; the news mails stay, in their order.
        EXPECT_EQ(peer.Subjects(), kept);
        EXPECT_NE(
            std::string(mail_operation_log()).find("MAIL received\r\nSubject: Dusty-7 command=START\r\n"),
            std::string::npos);
        // The log belongs to the process and not to one check. Dropping its whole length keeps the
        // next case from finding this case's entry.
        mail_drop_operation_log(std::string(mail_operation_log()).size());
    }
}

TEST_F(WebPop3, CommandMailsFromTheOwnerStartCleaningAndAreAnswered) {
    // The debug output is switched on because the output is searched for the password further
    // down.
    ASSERT_NO_FATAL_FAILURE(StartRobot("", {"-fg", "-debug=2"}));
    CPop3Peer& pop3 = *m_pPop3;
    CFakeRobot& robot = *m_pRobot;
    // Only the owner's signed mails command the robot; every signed mail leaves the mailbox. A line
    // longer than the client's buffer is cut, and the mail after it read all the same.
    pop3.Deliver("owner@example.com", "weekly news", std::string(20000, 'x') + "\r\n");
    // The next three mails are signed but not from the owner, though two of them carry the owner's
    // address: one in the display name, one in a From line given as the third argument. They are
    // deleted without an answer.
    pop3.Deliver("Stranger <intruder@example.net>", "Dusty-7 command=START");
    pop3.Deliver("\"owner@example.com\" <intruder@example.net>", "Dusty-7 command=START");
    pop3.Deliver("intruder@example.net", "Dusty-7 command=START", "From: owner@example.com\r\n");
    // Signed and from the owner, but without a command: it is deleted and gets no answer either.
    pop3.Deliver("owner@example.com", "Dusty-7 hello");
    // The "Re: " in front and the small letters do not matter, and the 5 is the delay in minutes.
    pop3.Deliver("Owner <owner@example.com>", "Re: Dusty-7 command=start,5");
    EXPECT_NE(RobotForm("Recv").find("read mails : rc = 0  (successful)"), std::string::npos);
    EXPECT_EQ(pop3.Subjects(), std::vector<std::string>{"weekly news"});
    std::vector<std::string> mails = m_pSmtp->Mails();
    // Six mails were delivered, but only the one with a valid command from the owner is answered.
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_NE(mails[0].find("Subject: Dustrell: START command response\r\n"), std::string::npos) << mails[0];
    EXPECT_NE(mails[0].find("cleaning initiated via email\r\nSubject: Re: Dusty-7 command=start,5\r\nFrom: "
                            "Owner <owner@example.com>\r\n"),
              std::string::npos)
        << mails[0];
    // That one starts cleaning in five minutes, so not yet.
    for (const std::string& command : robot.CommandTexts())
        EXPECT_NE(command, kCleanStart);

    pop3.Deliver("owner@example.com", "Dusty-7 command=START");
    EXPECT_NE(RobotForm("Recv").find("read mails : rc = 0  (successful)"), std::string::npos);
    EXPECT_TRUE(robot.WaitCommand(kCleanStart));
    EXPECT_EQ(pop3.Subjects(), std::vector<std::string>{"weekly news"});
    // The peer keeps all mails it received, so this counts the earlier answer as well.
    EXPECT_EQ(m_pSmtp->Mails().size(), 2u);
    EXPECT_EQ(m_pRun->Output().find("secret"), std::string::npos);
    // Another server named in the form never gets the stored password.
    std::string elsewhere = Form(pop3.Port(), m_pSmtp->Port(), "Recv");
    // The address leads to the same server, but it differs from the stored name. With the password
    // field empty that leaves no password to use, hence the invalid config.
    elsewhere.replace(elsewhere.find("P3SERVER=localhost"), 18, "P3SERVER=127.0.0.1");
    EXPECT_NE(Curl({"--data", elsewhere, m_pRun->Url("/sites/mailcfg.html")})
                  .find("read mails : rc = -1  (err: invalid config)"),
              std::string::npos);
}

// A mail server that accepts and then says nothing holds neither the pages nor a second mail
// action, which is refused while the first one waits.
TEST_F(WebPop3, ASilentServerLeavesThePagesServed) {
    // Non-blocking, so that accept returns at once while no connection is waiting and PollFor can
    // try again.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(bind(listener, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    // The socket was bound to port 0; this reads back the port the system chose.
    getsockname(listener, reinterpret_cast<struct sockaddr*>(&address), &length);
    const int port = ntohs(address.sin_port);
    CWebhostdRun run;
    run.WriteFile("/usr/data/htdocs/mail.cfg", Settings(port, 1));
    run.Start({"-fg"});
    ASSERT_TRUE(run.WaitServing());

    std::string first;
    // The first request stays unanswered while the server is silent, so it needs a thread of its
    // own.
    std::thread reader([&] { first = Recv(run, port, 1); });
    int silent = -1;
    // An accepted connection proves that the first mail action is under way; only then does the
    // busy answer below mean anything.
    EXPECT_TRUE(PollFor([&] { return (silent = accept(listener, nullptr, nullptr)) >= 0; }, 20000));
    EXPECT_NE(Curl({run.Url("/sites/home.html")}).find("</html>"), std::string::npos);
    EXPECT_NE(Recv(run, port, 1).find("read mails : busy with another mail, try again"), std::string::npos);
    // Closing the connection ends the waiting TLS setup with -7 and lets the first request finish,
    // so it has to come before the join.
    close(silent);
    reader.join();
    close(listener);
    EXPECT_NE(first.find("read mails : rc = -7  (err: setup ssl on socket)"), std::string::npos) << first;
}

// Polling switched on again with the period it had: the mailbox is read once that period is over.
TEST_F(WebPop3, ThePollTimerReadsTheMailboxAfterItsPeriod) {
    // Polling starts switched off here; the form sent with Save turns it on.
    ASSERT_NO_FATAL_FAILURE(StartRobot("P3ENABLE=no\r\nP3CYCLE=1\r\nSENDLOG=yes\r\n", {"-fg"}));
    CPop3Peer& pop3 = *m_pPop3;
    pop3.Deliver("owner@example.com", "Dusty-7 command=START");
    RobotForm("Save");
    const std::string saved = m_pRun->ReadFile("/usr/data/htdocs/mail.cfg");
    // The form's password field was empty, yet the stored password must still be in the file.
    EXPECT_NE(saved.find("P3PASS=secret\r\nP3SIGN=Dusty-7\r\nP3FROM=owner@example.com\r\nP3ENABLE=yes\r\n"
                         "P3CYCLE=1\r\n"),
              std::string::npos)
        << saved;
    // No Recv is sent in this test, so only the timer can have read the mail.
    EXPECT_TRUE(m_pRobot->WaitCommand(kCleanStart, 120000));
    // The deletion and the answer may come after the command, so both are waited for.
    EXPECT_TRUE(PollFor([&] { return pop3.Subjects().empty() && m_pSmtp->Mails().size() == 1; }, 20000));
}

}  // namespace
}  // namespace web_test
