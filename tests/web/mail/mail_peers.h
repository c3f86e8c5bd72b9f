#pragma once
// Real mail servers for the mail tests, started on loopback inside the test's robot root: a
// certificate authority and server certificates made with openssl, Debian's aiosmtpd as the SMTP
// server (smtp_peer.py) and Debian's dovecot as the POP3S server with its own configuration, user
// and mailbox. Each server is stopped with its object.
#include <sys/types.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace web_test {

std::string FileContents(const std::string& name);

class CTestCertificates {
public:
    // Authorities "ca" (the trusted one) and "stranger"; "server" signed by "ca" and "untrusted"
    // signed by "stranger", both for the name "localhost".
    explicit CTestCertificates(const std::string& folder);
    std::string Path(const std::string& name) const { return m_strFolder + "/" + name; }

private:
    void Run(const std::string& line) const;
    void MakeAuthority(const std::string& name) const;
    void MakeServer(const std::string& name, const std::string& authority, const std::string& host) const;

    std::string m_strFolder;
};

// Runs `words`; with `line` the first line it writes to its standard output comes back there.
pid_t StartPeer(const std::vector<std::string>& words, std::string* line);
void StopPeer(pid_t& pid);

class CSmtpPeer {
public:
    // Delivered mails land in `folder`; the login is robot@example.com with the password "secret".
    CSmtpPeer(const std::vector<std::string>& arguments, const std::string& folder);
    ~CSmtpPeer();
    int Port() const { return m_iPort; }
    std::vector<std::string> Mails() const;

private:
    std::string m_strFolder;
    pid_t m_iPid = -1;
    int m_iPort = 0;
};

class CPop3Peer {
public:
    // POP3 over implicit TLS on a free loopback port with the certificate `certificate` (a name
    // of `certificates`); the user "robot" with the password "secret".
    CPop3Peer(const std::string& folder, const CTestCertificates& certificates,
              const std::string& certificate = "server");
    ~CPop3Peer();
    int Port() const { return m_iPort; }
    // Puts a mail into the mailbox; they are listed in the order they were put.
    void Deliver(const std::string& from, const std::string& subject, const std::string& body = "hello\r\n");
    // The Subject lines of the mails in the mailbox, in the order they were put.
    std::vector<std::string> Subjects() const;

private:
    void Start(const CTestCertificates& certificates, const std::string& certificate);

    std::string m_strFolder;
    pid_t m_iPid = -1;
    int m_iPort = 0;
    int m_iDelivered = 0;
};

// Certificates made once for a suite, trusted by the mail clients as the system's own; the robot
// root's "/usr" is emptied after each test.
class MailServersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;
    static std::string Folder(const std::string& name);
    // Writes "mail.cfg" into the root and has the mail settings read from it.
    static void LoadSettings(const std::string& settings);

    static CTestCertificates* s_pCertificates;
};

}  // namespace web_test
