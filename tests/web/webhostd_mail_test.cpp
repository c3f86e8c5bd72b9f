#include <signal.h>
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
#include "web/webhostd_run.h"

namespace web_test {
namespace {

namespace fs = std::filesystem;

std::string Contents(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A certificate authority and server certificates made with openssl for the test's own use.
class CTestCertificates {
public:
    explicit CTestCertificates(const std::string& folder) : m_strFolder(folder) {
        fs::create_directories(folder);
        MakeAuthority("ca");
        MakeAuthority("stranger");
        MakeServer("server", "ca", "localhost");
        MakeServer("untrusted", "stranger", "localhost");
    }
    std::string Path(const std::string& name) const { return m_strFolder + "/" + name; }

private:
    void Run(const std::string& line) const {
        ASSERT_EQ(system(("cd '" + m_strFolder + "' && " + line + " >/dev/null 2>&1").c_str()), 0) << line;
    }
    void MakeAuthority(const std::string& name) const {
        Run("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + name + ".key -out " + name +
            ".pem -days 2 -subj '/CN=" + name + " test authority'");
    }
    void MakeServer(const std::string& name, const std::string& authority, const std::string& host) const {
        Run("openssl req -newkey rsa:2048 -nodes -keyout " + name + ".key -out " + name +
            ".csr -subj '/CN=" + host + "' && printf 'subjectAltName=DNS:" + host + "\\n' > " + name +
            ".ext && openssl x509 -req -in " + name + ".csr -CA " + authority + ".pem -CAkey " + authority +
            ".key -CAcreateserial -out " + name + ".pem -days 2 -extfile " + name + ".ext");
    }

    std::string m_strFolder;
};

// Debian's aiosmtpd as the mail server (mail/smtp_peer.py); stopped with the test.
class CSmtpPeer {
public:
    CSmtpPeer(const std::vector<std::string>& arguments, const std::string& folder) : m_strFolder(folder) {
        fs::create_directories(folder);
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return;
        m_iPid = fork();
        if (m_iPid == 0) {
            dup2(pipeEnds[1], STDOUT_FILENO);
            close(pipeEnds[0]);
            std::vector<std::string> words = {"/usr/bin/python3",  SMTP_PEER,    "--folder", folder, "--user",
                                              "robot@example.com", "--password", "secret"};
            words.insert(words.end(), arguments.begin(), arguments.end());
            std::vector<char*> argv;
            for (std::string& word : words)
                argv.push_back(&word[0]);
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(pipeEnds[1]);
        FILE* out = fdopen(pipeEnds[0], "r");
        char acLine[64] = "";
        if (out != nullptr && fgets(acLine, sizeof(acLine), out) != nullptr)
            sscanf(acLine, "READY %d", &m_iPort);
        if (out != nullptr)
            fclose(out);
    }
    ~CSmtpPeer() {
        if (m_iPid > 0) {
            kill(m_iPid, SIGTERM);
            waitpid(m_iPid, nullptr, 0);
        }
    }
    int Port() const { return m_iPort; }
    std::vector<std::string> Mails() const {
        std::vector<std::string> mails;
        for (int i = 1; fs::exists(m_strFolder + "/mail" + std::to_string(i) + ".txt"); ++i)
            mails.push_back(Contents(m_strFolder + "/mail" + std::to_string(i) + ".txt"));
        return mails;
    }

private:
    std::string m_strFolder;
    pid_t m_iPid = -1;
    int m_iPort = 0;
};

class WebMail : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        PrivateNetwork();
        s_pCertificates = new CTestCertificates(std::string(HOST_GetRoot()) + "/certificates");
        // The system's trusted certificates, as the mail clients read them, are the test authority's.
        setenv("SSL_CERT_FILE", s_pCertificates->Path("ca.pem").c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete s_pCertificates;
        fs::remove_all(std::string(HOST_GetRoot()) + "/certificates");
    }
    void TearDown() override { fs::remove_all(std::string(HOST_GetRoot()) + "/usr"); }

    static std::vector<std::string> Tls(const std::string& server) {
        return {"--cert", s_pCertificates->Path(server + ".pem"), "--key",
                s_pCertificates->Path(server + ".key")};
    }
    void Configure(const std::string& gateway, const std::string& user = "robot@example.com",
                   const std::string& password = "secret") {
        const std::string file = std::string(HOST_GetRoot()) + "/usr/data/htdocs/mail.cfg";
        fs::create_directories(fs::path(file).parent_path());
        std::ofstream(file) << "RECEIVER=owner@example.com,second@example.com\r\nGATEWAY=" << gateway
                            << "\r\nUSER=" << user << "\r\nPASS=" << password << "\r\n";
        mail_load_config();
    }
    std::string Folder(const char* name) { return std::string(HOST_GetRoot()) + "/mails-" + name; }

    static CTestCertificates* s_pCertificates;
};

CTestCertificates* WebMail::s_pCertificates = nullptr;

TEST_F(WebMail, MailsAreDeliveredOverImplicitTlsAndStartTls) {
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
        CSmtpPeer peer(arguments, Folder(c.name));
        ASSERT_GT(peer.Port(), 0);
        Configure("localhost:" + std::to_string(peer.Port()) + c.gatewaySuffix, c.user);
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
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments;
        for (size_t i = 0; i < c.peer.size(); ++i) {
            if (c.peer[i] == "--cert") {
                for (const std::string& word : Tls(c.peer[++i]))
                    arguments.push_back(word);
            } else {
                arguments.push_back(c.peer[i]);
            }
        }
        CSmtpPeer peer(arguments, Folder(c.name));
        ASSERT_GT(peer.Port(), 0);
        Configure(c.host + ":" + std::to_string(peer.Port()) + c.gatewaySuffix, "robot@example.com",
                  c.password);
        const int result = mail_send_all("subject", "body");
        EXPECT_EQ(result, c.result) << mail_result_text(result);
        EXPECT_TRUE(peer.Mails().empty());
    }
    Configure("localhost:1", "no-at-sign");
    EXPECT_EQ(mail_send_all("subject", "body"), -1);
    EXPECT_STREQ(mail_result_text(-7), "err: setup ssl on socket");
    EXPECT_STREQ(mail_result_text(-22), "?");
}

}  // namespace
}  // namespace web_test
