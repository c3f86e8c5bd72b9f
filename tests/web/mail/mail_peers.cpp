/*
 * Runs real mail servers as child processes for the tests and talks to them through the file
 * system. The certificates come first, because the POP3 server needs a key and certificate on disk
 * before it starts. Each peer object launches its server through StartPeer, learns or picks its
 * port, and ends it with StopPeer in its destructor. Mails are then put in or read back as plain
 * files in the peer's folder. The fixture at the end shares one set of certificates between tests
 * and points the TLS clients at their authority.
 */
#include "web/mail/mail_peers.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "mail/mail.h"
#include "osal/host.h"
#include "support/poll_for.h"
#include "web/webhostd_run.h"

namespace web_test {
namespace {

namespace fs = std::filesystem;

// Binding with port 0 makes the kernel pick an unused port, which getsockname then reads back. The
// socket is closed again so that the server can bind the same number.
int FreePort() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(probe, reinterpret_cast<struct sockaddr*>(&address), sizeof(address));
    getsockname(probe, reinterpret_cast<struct sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

// A completed TCP connect shows only that something listens on the port; no TLS or mail protocol
// is spoken. The POP3 peer polls this until its server is up.
bool Accepts(int port) {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool accepted = connect(probe, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) == 0;
    close(probe);
    return accepted;
}

}  // namespace

// Binary mode keeps the CRLF line ends that Subjects searches for. A file that cannot be opened
// gives an empty string.
std::string FileContents(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

CTestCertificates::CTestCertificates(const std::string& folder) : m_strFolder(folder) {
    fs::create_directories(folder);
    MakeAuthority("ca");
    MakeAuthority("stranger");
    MakeServer("server", "ca", "localhost");
    MakeServer("untrusted", "stranger", "localhost");
}

// The braces group the whole command line, so the redirection silences each command of an && chain
// and not just the last. The exit status is that of the group, and a failing line is printed in
// the assertion message.
void CTestCertificates::Run(const std::string& line) const {
    ASSERT_EQ(system(("cd '" + m_strFolder + "' && { " + line + "; } >/dev/null 2>&1").c_str()), 0) << line;
}

void CTestCertificates::MakeAuthority(const std::string& name) const {
    Run("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + name + ".key -out " + name +
        ".pem -days 2 -subj '/CN=" + name + " test authority'");
}

// Makes a key and a signing request, writes the host name into an extension file, then signs the
// request with the authority's key. The name goes into subjectAltName because TLS clients match
// the host against it. The doubled backslash leaves \n for the shell's printf to turn into a line
// end.
void CTestCertificates::MakeServer(const std::string& name, const std::string& authority,
                                   const std::string& host) const {
    Run("openssl req -newkey rsa:2048 -nodes -keyout " + name + ".key -out " + name +
        ".csr -subj '/CN=" + host + "' && printf 'subjectAltName=DNS:" + host + "\\n' > " + name +
        ".ext && openssl x509 -req -in " + name + ".csr -CA " + authority + ".pem -CAkey " + authority +
        ".key -CAcreateserial -out " + name + ".pem -days 2 -extfile " + name + ".ext");
}

// Returns the child's pid, or -1 when the pipe or the fork fails, which StopPeer accepts as
// nothing to stop. With `line` the call blocks until the child has written a line or closed its
// output, so a server that announces itself is ready on return.
pid_t StartPeer(const std::vector<std::string>& words, std::string* line) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(line != nullptr ? pipeEnds[1] : open("/dev/null", O_WRONLY), STDOUT_FILENO);
        close(pipeEnds[0]);
        // execv takes pointers to writable characters, so the words are copied and argv points
        // into the copies. They have to live until the exec replaces the process.
        std::vector<std::string> copies = words;
        std::vector<char*> argv;
        for (std::string& word : copies)
            argv.push_back(&word[0]);
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when the exec failed. _exit skips the exit handlers and the stdio buffers
        // inherited from the test process, which would otherwise run or be flushed twice.
        _exit(127);
    }
    // The parent has to drop its own write end, or fgets would wait forever for a child that died
    // without writing.
    close(pipeEnds[1]);
    FILE* out = fdopen(pipeEnds[0], "r");
    char acLine[256] = "";
    if (line != nullptr && out != nullptr && fgets(acLine, sizeof(acLine), out) != nullptr)
        *line = acLine;
    if (out != nullptr)
        fclose(out);
    return pid;
}

// Blocks until the child has ended, so its port and files are free afterwards. The check for a
// positive pid matters: kill with -1 would signal every process the caller may signal. Setting -1
// at the end makes a second call harmless.
void StopPeer(pid_t& pid) {
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

CSmtpPeer::CSmtpPeer(const std::vector<std::string>& arguments, const std::string& folder)
    : m_strFolder(folder) {
    fs::create_directories(folder);
    std::vector<std::string> words = {"/usr/bin/python3", SMTP_PEER,           "--folder",   folder,
                                      "--user",           "robot@example.com", "--password", "secret"};
    // The caller's arguments follow the fixed ones, so a test can add options to the folder and
    // login.
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::string line;
    m_iPid = StartPeer(words, &line);
    // A line such as "READY 2525" sets the port to 2525. Any other first line, or none, leaves it
    // at 0.
    sscanf(line.c_str(), "READY %d", &m_iPort);
}

CSmtpPeer::~CSmtpPeer() {
    StopPeer(m_iPid);
}

// Counts up from mail1.txt and stops at the first number without a file, so the result is in
// numbering order and empty before the first delivery.
std::vector<std::string> CSmtpPeer::Mails() const {
    std::vector<std::string> mails;
    for (int i = 1; fs::exists(m_strFolder + "/mail" + std::to_string(i) + ".txt"); ++i)
        mails.push_back(FileContents(m_strFolder + "/mail" + std::to_string(i) + ".txt"));
    return mails;
}

CPop3Peer::CPop3Peer(const std::string& folder, const CTestCertificates& certificates,
                     const std::string& certificate)
    : m_strFolder(folder) {
    // The work sits in a void method because the ASSERT macros return from the function they are
    // in, which a constructor does not allow.
    Start(certificates, certificate);
}

void CPop3Peer::Start(const CTestCertificates& certificates, const std::string& certificate) {
    const std::string& folder = m_strFolder;
    // The mailbox belongs to an ordinary user (dovecot serves no mail as root), who must be able
    // to walk down to it from the root.
    const struct passwd* owner = getpwnam("nobody");
    ASSERT_NE(owner, nullptr);
    // Mode 0711 lets other users pass through the root directory without being able to list it.
    chmod(HOST_GetRoot(), 0711);
    for (const char* sub : {"/run", "/state", "/mail/robot/new", "/mail/robot/cur", "/mail/robot/tmp"})
        fs::create_directories(folder + sub);
    // Changing the owner to another user needs root rights. The parent folders are included
    // because the mail user works in the whole tree below /mail.
    for (const char* sub : {"/mail", "/mail/robot", "/mail/robot/new", "/mail/robot/cur", "/mail/robot/tmp"})
        ASSERT_EQ(chown((folder + sub).c_str(), owner->pw_uid, owner->pw_gid), 0);
    m_iPort = FreePort();
    std::ofstream(folder + "/users") << "robot:{PLAIN}secret\n";
    // The configuration turns the plain POP3 listener off with port 0 and opens only the TLS one
    // on the chosen port. A "<" before a path makes dovecot read the value from that file. %u is
    // the login name, so "robot" gets the folder /mail/robot made above. The stream is a
    // temporary, closed at the end of the statement, so the file is complete before the server
    // starts.
    std::ofstream(folder + "/dovecot.conf")
        << "base_dir = " << folder << "/run\nstate_dir = " << folder << "/state\nlog_path = " << folder
        << "/dovecot.log\nprotocols = pop3\nlisten = 127.0.0.1\nssl = required\nssl_cert = <"
        << certificates.Path(certificate + ".pem") << "\nssl_key = <"
        << certificates.Path(certificate + ".key")
        << "\ndisable_plaintext_auth = yes\nmail_location = maildir:" << folder << "/mail/%u\n"
        << "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u " << folder
        << "/users\n}\nuserdb {\n  driver = static\n  args = uid=" << owner->pw_uid
        << " gid=" << owner->pw_gid << " home=" << folder << "/mail/%u\n}\n"
        << "service pop3-login {\n  inet_listener pop3 {\n    port = 0\n  }\n  inet_listener pop3s {\n"
        << "    port = " << m_iPort << "\n    ssl = yes\n  }\n}\n";
    // -F keeps dovecot in the foreground, so the pid is that of the server itself and StopPeer
    // reaches it. No ready line is read; the port is polled instead, and the server's log explains
    // a timeout.
    m_iPid = StartPeer({"/usr/sbin/dovecot", "-F", "-c", folder + "/dovecot.conf"}, nullptr);
    ASSERT_TRUE(test_support::PollFor([&] { return Accepts(m_iPort); }, 20000))
        << FileContents(folder + "/dovecot.log");
}

CPop3Peer::~CPop3Peer() {
    StopPeer(m_iPid);
}

void CPop3Peer::Deliver(const std::string& from, const std::string& subject, const std::string& body) {
    // Dovecot lists new mails in the order of the time stamps that begin their names.
    ++m_iDelivered;
    // The first mail is named 1000000001.M1P1.test and the second 1000000002.M2P1.test. The
    // leading number keeps its width, so sorting the names as text gives the order of delivery.
    const std::string name =
        std::to_string(1000000000 + m_iDelivered) + ".M" + std::to_string(m_iDelivered) + "P1.test";
    const std::string path = m_strFolder + "/mail/robot/new/" + name;
    std::ofstream(path, std::ios::binary)
        << "From: " << from << "\r\nTo: robot@example.com\r\nSubject: " << subject << "\r\n\r\n"
        << body;
    // The file was created by the test's user and is handed to the mail user, whose server process
    // has to read and move it.
    const struct passwd* owner = getpwnam("nobody");
    chown(path.c_str(), owner->pw_uid, owner->pw_gid);
}

std::vector<std::string> CPop3Peer::Subjects() const {
    std::vector<std::string> names;
    // A maildir server moves a mail from new to cur once it has seen it, so both folders hold
    // mails of the mailbox.
    for (const char* sub : {"/mail/robot/new", "/mail/robot/cur"}) {
        for (const auto& entry : fs::directory_iterator(m_strFolder + sub))
            names.push_back(entry.path().string());
    }
    // Compares file names only: with whole paths, the mails in cur would all come before those in
    // new, whatever their age.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return fs::path(a).filename() < fs::path(b).filename();
    });
    std::vector<std::string> subjects;
    for (const std::string& name : names) {
        const std::string text = FileContents(name);
        // "Subject: " is 9 characters long. For "Subject: Hi\r\n" at offset 0 the line end is at
        // 11, so 11 - 0 - 9 = 2 characters are taken, "Hi". A mail without the header still adds
        // an empty entry, which keeps the positions in step with the mails.
        const size_t at = text.find("Subject: ");
        subjects.push_back(at == std::string::npos ? ""
                                                   : text.substr(at + 9, text.find("\r\n", at) - at - 9));
    }
    return subjects;
}

CTestCertificates* MailServersTest::s_pCertificates = nullptr;

void MailServersTest::SetUpTestSuite() {
    // A mail server that hangs up on a write must not end the test process.
    signal(SIGPIPE, SIG_IGN);
    PrivateNetwork();
}

// A webhostd run empties the whole root when it ends: the certificates are made again after one.
void MailServersTest::SetUp() {
    if (s_pCertificates != nullptr && fs::exists(s_pCertificates->Path("ca.pem")))
        return;
    delete s_pCertificates;
    s_pCertificates = new CTestCertificates(Folder("certificates"));
    // OpenSSL takes its default trusted authorities from this variable. Only "ca" is in the file,
    // so the "untrusted" certificate, signed by "stranger", fails verification.
    setenv("SSL_CERT_FILE", s_pCertificates->Path("ca.pem").c_str(), 1);
}

void MailServersTest::TearDownTestSuite() {
    delete s_pCertificates;
    // The null pointer makes SetUp create a fresh set if another suite uses the fixture later in
    // the same process.
    s_pCertificates = nullptr;
    fs::remove_all(Folder("certificates"));
}

void MailServersTest::TearDown() {
    fs::remove_all(Folder("usr"));
}

std::string MailServersTest::Folder(const std::string& name) {
    return std::string(HOST_GetRoot()) + "/" + name;
}

void MailServersTest::LoadSettings(const std::string& settings) {
    const std::string file = Folder("usr/data/htdocs/mail.cfg");
    fs::create_directories(fs::path(file).parent_path());
    // The temporary stream closes at the end of this statement, so the settings are on disk before
    // mail_load_config reads them.
    std::ofstream(file) << settings;
    mail_load_config();
}

}  // namespace web_test
