/*
 * Checks webhostd's mailing against scripted SMTP servers, with real TLS connections on the local
 * machine. The first two tests call the mail client directly: settings are loaded, a mail is sent,
 * and the return code is compared with what the server recorded. The last one runs the whole
 * server with a simulated robot, so that the mail page, the settings file and the robot's state
 * changes lead to mails. Its steps build on each other: the stored password and the number of
 * mails received carry over from one step to the next.
 */
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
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

// The base fixture supplies the certificates, the folders for received mails and the loading of
// settings.
class WebMail : public MailServersTest {
protected:
    static std::vector<std::string> Tls(const std::string& server) {
        return {"--cert", s_pCertificates->Path(server + ".pem"), "--key",
                s_pCertificates->Path(server + ".key")};
    }
    // Names two receivers, so one successful send leaves two mails on the server. The gateway may
    // carry a suffix such as "#starttls" behind its port.
    void Configure(const std::string& gateway, const std::string& user = "robot@example.com",
                   const std::string& password = "secret") {
        LoadSettings("RECEIVER=owner@example.com,second@example.com\r\nGATEWAY=" + gateway +
                     "\r\nUSER=" + user + "\r\nPASS=" + password + "\r\n");
    }
};

TEST_F(WebMail, MailsAreDeliveredOverImplicitTlsAndStartTls) {
    // An empty suffix means TLS from the first byte, "#starttls" an upgrade on a plain connection.
    // The plain-only server leaves the client no LOGIN, so the recorded method must change to
    // PLAIN.
    const struct {
        const char* name;
        std::vector<std::string> mode;
        std::string gatewaySuffix;
        const char* user;
        const char* auth;
    } kCases[] = {
        {"smtps", {"--mode", "smtps"}, "", "robot@example.com", "LOGIN robot@example.com"},
        {"starttls", {"--mode", "starttls"}, "#starttls", "robot@example.com", "LOGIN robot@example.com"},
        {"plain-only",
         {"--mode", "smtps", "--plain-only"},
         "",
         "robot@example.com",
         "PLAIN robot@example.com"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = c.mode;
        for (const std::string& word : Tls("server"))
            arguments.push_back(word);
        CSmtpPeer peer(arguments, Folder(std::string("mails-") + c.name));
        ASSERT_GT(peer.Port(), 0);
        Configure("localhost:" + std::to_string(peer.Port()) + c.gatewaySuffix, c.user);
        // In SMTP a line with a single dot ends the text, so a leading dot is doubled on the way
        // and removed by the receiver. The second body line starts with one to show that it
        // arrives unchanged.
        EXPECT_EQ(mail_send_all("webhostd control-center : Testmail", "successful\r\n.hidden dot\r\n"), 0);
        const std::vector<std::string> mails = peer.Mails();
        ASSERT_EQ(mails.size(), 2u);
        EXPECT_NE(mails[0].find("FROM robot@example.com\nTO owner@example.com\nAUTH " + std::string(c.auth)),
                  std::string::npos)
            << mails[0];
        EXPECT_NE(mails[1].find("TO second@example.com"), std::string::npos) << mails[1];
        EXPECT_NE(mails[0].find("Subject: webhostd control-center : Testmail"), std::string::npos)
            << mails[0];
        EXPECT_NE(mails[0].find("successful\r\n.hidden dot"), std::string::npos) << mails[0];
    }
}

TEST_F(WebMail, FailuresAreReportedWithTheirCodes) {
    const struct {
        const char* name;
        std::vector<std::string> peer;
        std::string host;
        std::string gatewaySuffix;
        const char* password;
        int result;
    } kCases[] = {
        {"untrusted", {"--mode", "smtps", "--cert", "untrusted"}, "localhost", "", "secret", -7},
        {"wrong-name", {"--mode", "smtps", "--cert", "server"}, "127.0.0.1", "", "secret", -7},
        {"wrong-password", {"--mode", "smtps", "--cert", "server"}, "localhost", "", "guess", -10},
        {"no-starttls", {"--mode", "plain"}, "localhost", "#STARTTLS", "secret", -15},
        {"hang-up-on-text",
         {"--mode", "smtps", "--cert", "server", "--drop-data"},
         "localhost",
         "",
         "secret",
         -8},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments;
        for (size_t i = 0; i < c.peer.size(); ++i) {
            // The word after --cert is a certificate's name, taken by the inner ++i and spelled
            // out as file paths. "--cert server" becomes --cert with server.pem and --key with
            // server.key.
            if (c.peer[i] == "--cert") {
                for (const std::string& word : Tls(c.peer[++i]))
                    arguments.push_back(word);
            } else {
                arguments.push_back(c.peer[i]);
            }
        }
        CSmtpPeer peer(arguments, Folder(std::string("mails-") + c.name));
        ASSERT_GT(peer.Port(), 0);
        Configure(c.host + ":" + std::to_string(peer.Port()) + c.gatewaySuffix, "robot@example.com",
                  c.password);
        const int result = mail_send_all("subject", "body");
        EXPECT_EQ(result, c.result) << mail_result_text(result);
        // A failure must leave no mail behind, even when the server hangs up only during the text.
        EXPECT_TRUE(peer.Mails().empty());
    }
    // A user without an @ makes the settings invalid, reported as -1. Codes without a text of
    // their own, such as -22, give "?".
    Configure("localhost:1", "no-at-sign");
    EXPECT_EQ(mail_send_all("subject", "body"), -1);
    EXPECT_STREQ(mail_result_text(-7), "err: setup ssl on socket");
    EXPECT_STREQ(mail_result_text(-22), "?");
}

TEST_F(WebMail, TheMailPageTestsAndSavesAndTheEndOfARunMailsTheLog) {
    std::vector<std::string> arguments = {"--mode", "starttls"};
    for (const std::string& word : Tls("server"))
        arguments.push_back(word);
    CSmtpPeer peer(arguments, Folder("mails-server"));
    ASSERT_GT(peer.Port(), 0);
    // The robot is there before the server starts, so it can answer the server's handshake. As the
    // last one declared, the server's run is destroyed first, ahead of both peers.
    CFakeRobot robot;
    CWebhostdRun run;
    const std::string gateway = "localhost%3A" + std::to_string(peer.Port()) + "%23STARTTLS";
    run.WriteFile("/usr/data/htdocs/mail.cfg",
                  "PASS=secret\r\nGATEWAY=localhost:" + std::to_string(peer.Port()) + "#STARTTLS\r\n");
    run.Start({"-fg", "-debug=2"});
    ASSERT_TRUE(run.WaitServing());
    // The page posts its fields as a urlencoded body, as curl's --data does.
    const auto form = [&](const std::string& fields) {
        return Curl({"--data", fields, run.Url("/sites/mailcfg.html")});
    };
    // Test with the stored password: the page shows the result.
    const std::string fields =
        "RECEIVER=owner%40example.com&GATEWAY=" + gateway + "&USER=robot%40example.com";
    EXPECT_NE(form(fields + "&SLENABLE=yes&ACTION=Test").find("send test : rc = 0  (successful)"),
              std::string::npos);
    ASSERT_EQ(peer.Mails().size(), 1u);
    EXPECT_NE(peer.Mails()[0].find("Subject: webhostd control-center : Testmail"), std::string::npos);
    // Another server named in the form never gets the stored password.
    EXPECT_NE(form("RECEIVER=owner%40example.com&GATEWAY=elsewhere.example%3A465&USER=a%40b&ACTION=Test")
                  .find("send test : rc = -1  (err: invalid config)"),
              std::string::npos);
    // Saving writes the settings for the owner's eyes only.
    form(fields + "&SLENABLE=yes&P3CYCLE=0&ACTION=Save");
    // The form sent no password, so the stored one has to survive the save. P3ENABLE was not sent
    // either and is written as "no".
    const std::string saved = run.ReadFile("/usr/data/htdocs/mail.cfg");
    EXPECT_NE(saved.find("PASS=secret\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("SENDLOG=yes\r\nP3ENABLE=no\r\nP3CYCLE=0\r\n"), std::string::npos) << saved;
    struct stat status;
    ASSERT_EQ(stat(run.OnHost("/usr/data/htdocs/mail.cfg").c_str(), &status), 0);
    // The mask 0777 strips the file type from the mode and leaves the permission bits: read and
    // write for the owner, nothing for others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // A password in a query is refused and changes nothing, however its name is written.
    for (const char* password : {"&PASS=leak", "&P3PASS=leak", "&P%41SS=leak", "&PASS="}) {
        const std::string answer =
            Curl({"-i", run.Url("/sites/mailcfg.html?" + fields + password + "&P3CYCLE=5&ACTION=Save")});
        EXPECT_NE(answer.find("HTTP/1.1 405 Method Not Allowed\r\n"), std::string::npos) << password;
        EXPECT_NE(answer.find("only in a POST body"), std::string::npos) << answer;
        // Comparing the whole file also shows that P3CYCLE=5 from the same query was not applied:
        // it still says 0.
        EXPECT_EQ(run.ReadFile("/usr/data/htdocs/mail.cfg"), saved) << password;
    }
    EXPECT_EQ(run.Output().find("leak"), std::string::npos);
    // A query without passwords still works, keeping the stored one.
    EXPECT_NE(Curl({run.Url("/sites/mailcfg.html?" + fields + "&ACTION=Recv")}).find("read mails : rc = -1"),
              std::string::npos);

    // A run that ends on the dock mails the operation log; a log that could not be mailed goes with
    // the next one.
    ASSERT_TRUE(PollFor([&] { return robot.CommandConnected(); }, 15000));
    // A wrong password is stored on purpose, so that the mail at the end of the first run fails
    // with the login code -10 and its log stays unsent.
    form(fields + "&PASS=wrong&SLENABLE=yes&ACTION=Save");
    robot.SendFrames(
        {"{\"NICKNAME\":\"Dusty\"}", "{\"ROBOT_STATE\":\"WORKING\"}", "{\"ROBOT_STATE\":\"CHARGING\"}"});
    ASSERT_TRUE(
        PollFor([&] { return run.Output().find("sendMail: return code -10") != std::string::npos; }, 20000));
    form(fields + "&PASS=secret&SLENABLE=yes&ACTION=Save");
    // Reaching the dock a second time ends another run, now with the right password stored.
    robot.SendFrames({"{\"ROBOT_STATE\":\"HOMING\"}", "{\"ROBOT_STATE\":\"CHARGING\"}"});
    // One mail is the earlier test mail, the other this log. The failed attempt was never
    // accepted, so it does not count.
    ASSERT_TRUE(PollFor([&] { return peer.Mails().size() == 2; }, 20000));
    const std::string notice = peer.Mails()[1];
    EXPECT_NE(notice.find("Subject: Dusty: operation log"), std::string::npos) << notice;
    // WORKING belongs to the first run and HOMING to the second, so finding both proves that the
    // unsent log was carried over. rfind takes the last CHARGING, since the first run ended with
    // one as well.
    const size_t working = notice.find(" : WORKING"), homing = notice.find(" : HOMING"),
                 charging = notice.rfind(" : CHARGING");
    // npos is the largest value, so a missing HOMING already fails the comparison with CHARGING. A
    // missing CHARGING would pass it and needs its own check.
    EXPECT_TRUE(working != std::string::npos && working < homing && homing < charging &&
                charging != std::string::npos)
        << notice;
    EXPECT_EQ(run.Output().find("PASS=secret"), std::string::npos);
}

}  // namespace
}  // namespace web_test
