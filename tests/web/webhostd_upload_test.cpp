/*
 * Uploads files to a running webhostd and checks its answers together with what lies on disk
 * afterwards. An upload first lands in /usr/tmp, and the answer offers to install or to delete it;
 * a separate /activate request then copies it to its target. Programs also need a signature that
 * matches the installed update key, so the fixture holds a key pair and signs content with the
 * signing program. Most tests send with curl, while those about limits and broken bodies build the
 * raw request themselves and choose where it is cut.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/update_key.h"
#include "web/webhostd_run.h"

namespace web_test {
namespace {

namespace fs = std::filesystem;

// Cuts after the first empty line, which ends the headers that curl's "-i" puts in front. A
// response without one is returned whole, so a failed check still prints something useful.
std::string Body(const std::string& response) {
    const size_t end = response.find("\r\n\r\n");
    return end == std::string::npos ? response : response.substr(end + 4);
}

// Bytes that a careless cut at a boundary or a line end would damage.
std::string Awkward(const std::string& head) {
    // The head is followed by the start of a boundary line and by an empty line like the one that
    // ends a part's headers, so a parser that takes either for the real thing loses data.
    std::string bytes = head + "\r\n--\r\n\r\n";
    // 7 and 256 have no common factor, so every 256 steps give each byte value once, NUL, CR and
    // LF included. 5000 steps make 19 full rounds and a part of another.
    for (int i = 0; i < 5000; ++i)
        bytes += static_cast<char>(i * 7 % 256);
    // The real boundary also begins with CR LF and two dashes, so it follows directly on a false
    // start. A parser has to drop the first match and still catch the second.
    return bytes + "\r\n--";
}

// Builds bytes that look like a program file but cannot do anything. The banner starts at offset
// 107, after 7 header bytes and 100 zeros, and the NUL behind it separates the version text from
// what follows. The header literal is split because "\x7fE" would be read as one longer hex
// escape.
std::string Program(const std::string& banner) {
    return std::string(
               "\x7f"
               "ELF\x01\x01\x01",
               7) +
           std::string(100, '\0') + banner + std::string(1, '\0') + "other text";
}

std::string SendInPieces(int port, const std::vector<std::string>& pieces) {
    return ExchangeInPieces(port, pieces, 60, 3000);
}

// Returns the body and puts the matching headers into *headers, so that callers can cut or falsify
// each on its own. Content-Length counts the whole body with its boundary lines, not just the
// file's content. Boundary lines in the body carry two more dashes in front than the value in the
// header, and the last one has two behind as well.
std::string Multipart(const std::string& name, const std::string& content, std::string* headers) {
    const std::string boundary = "----formpart7MA4YWxkTrZu0gW";
    const std::string body =
        "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + name +
        "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n--" + boundary + "--\r\n";
    *headers = "POST /upload.html HTTP/1.1\r\nHost: robot\r\nContent-Type: multipart/form-data; boundary=" +
               boundary + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    return body;
}

class WebUpload : public ::testing::Test {
protected:
    // A failed ASSERT here makes the test framework skip the test's body, so no test runs against
    // a server that is not up.
    void SetUp() override {
        m_oKey.InstallUnder(m_oRun.OnHost(""));
        m_oRun.Start({"-fg"});
        ASSERT_TRUE(m_oRun.WaitServing());
    }
    // The content signed by the release engineer's tool with the test's key.
    std::string Signed(const std::string& content, const test_support::CUpdateKey* key = nullptr) {
        // Without a key argument the fixture's own key signs; a default argument cannot name a
        // member, hence the null pointer.
        m_oRun.WriteFile("/sign/key.pem", (key != nullptr ? key : &m_oKey)->PrivatePem(), 0600);
        m_oRun.WriteFile("/sign/in", content);
        const std::string line = std::string(SIGN_UPDATE_PROGRAM) + " " + m_oRun.OnHost("/sign/key.pem") +
                                 " " + m_oRun.OnHost("/sign/in") + " " + m_oRun.OnHost("/sign/out") +
                                 "; echo $?";
        // The shell prints the exit status after the tool's own output, so exactly "0" and a line
        // end means that the tool succeeded and wrote nothing to standard output.
        EXPECT_EQ("0\n", CommandOutput(line));
        const std::string bytes = m_oRun.ReadFile("/sign/out");
        fs::remove_all(m_oRun.OnHost("/sign"));
        return bytes;
    }
    // Uploads the file with curl under the name `name`; returns the answer's body.
    std::string Upload(const std::string& name, const std::string& content) {
        // The local copy lies outside /usr/tmp, so it does not disturb checks that the upload
        // folder is empty. The name sent is given apart from it, which allows names with a path in
        // them.
        const std::string local = m_oRun.OnHost("/local-upload");
        m_oRun.WriteFile("/local-upload", content);
        const std::string answer =
            Body(Curl({"-i", "-F", "file=@" + local + ";filename=" + name, m_oRun.Url("/upload.html")}));
        fs::remove(local);
        return answer;
    }
    std::string Get(const std::string& path) { return Body(Curl({"-i", m_oRun.Url(path)})); }

    CWebhostdRun m_oRun;
    test_support::CUpdateKey m_oKey;
};

TEST_F(WebUpload, EachKnownFileIsOfferedAndInstalledInItsPlaceKeepingTheOldOneOnlyDuringTheCopy) {
    const struct {
        const char* name;
        std::string content;
        const char* target;
        // The name of the saved old file: ".svd" takes the place of an extension, as in
        // Motion.svd, and is appended where there is none, as in webhostd.svd. It must be gone
        // after a successful installation.
        const char* kept;
        const char* answer;
    } kCases[] = {
        {"Motion.xml", Awkward("<QVRP>"), "/usr/rcfg/Motion.xml", "/usr/rcfg/Motion.svd", "Reboot System"},
        {"Navi.xml", "<QVRP/>", "/usr/rcfg/Navi.xml", "/usr/rcfg/Navi.svd", "Reboot System"},
        {"App.xml", "<QVRP/>", "/usr/rcfg/App.xml", "/usr/rcfg/App.svd", "Reboot System"},
        {"SLAM_control.xml", "<QVRP/>", "/usr/rcfg/SLAM_control.xml", "/usr/rcfg/SLAM_control.svd",
         "Reboot System"},
        {"mail.cfg", "RECEIVER=new@robot\r\n", "/usr/data/htdocs/mail.cfg", "/usr/data/htdocs/mail.svd",
         "Reload Page"},
        {"status.txt", "S=${JSON:MODE}\n", "/usr/data/htdocs/status.txt", "/usr/data/htdocs/status.svd",
         "Reload Page"},
        {"status.html", "<p>${JSON:MODE}</p>", "/usr/data/htdocs/status.html", "/usr/data/htdocs/status.svd",
         "Reload Page"},
        {"webhostd", Signed(Program("webhostd V2.0 (Dustrell web control center)")), "/usr/bin/webhostd",
         "/usr/bin/webhostd.svd", "Reload Page"},
        {"dropbearmulti_2022", Signed(Program("SSH-2.0-dropbear_2022.83")), "/usr/sbin/dropbearmulti",
         "/usr/sbin/dropbearmulti.svd", "Reload Page"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Gives the installation something to replace, so that a saved copy left behind would
        // show.
        m_oRun.WriteFile(c.target, "old");
        const std::string offer = Upload(c.name, c.content);
        EXPECT_NE(offer.find("<h3>Upload finished</h3><span id=\"fname\">" + std::string(c.name) +
                             "</span> was uploaded."),
                  std::string::npos)
            << offer;
        EXPECT_NE(offer.find("id=\"install\""), std::string::npos) << offer;
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print thousands of binary bytes on a
        // mismatch.
        EXPECT_TRUE(m_oRun.ReadFile(std::string("/usr/tmp/") + c.name) == c.content);
        const std::string answer = Get(std::string("/activate?") + c.name);
        EXPECT_NE(answer.find("<h3>Installation successful</h3>"), std::string::npos) << answer;
        EXPECT_NE(answer.find(c.answer), std::string::npos) << answer;
        EXPECT_TRUE(m_oRun.ReadFile(c.target) == c.content);
        EXPECT_FALSE(m_oRun.Exists(c.kept));
        EXPECT_FALSE(m_oRun.Exists(std::string("/usr/tmp/") + c.name));
    }
    // The programs can be run; the SSH server is also "ssh" and "scp".
    struct stat status;
    ASSERT_EQ(stat(m_oRun.OnHost("/usr/bin/webhostd").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0755u);
    // read_symlink() gives the stored text of the link without following it, so this checks the
    // full host path.
    EXPECT_EQ(fs::read_symlink(m_oRun.OnHost("/usr/bin/ssh")), m_oRun.OnHost("/usr/sbin/dropbearmulti"));
    EXPECT_EQ(fs::read_symlink(m_oRun.OnHost("/usr/bin/scp")), m_oRun.OnHost("/usr/sbin/dropbearmulti"));
    // The mail.cfg installed in the loop is in use at once: the page shows its new receiver
    // without a restart.
    EXPECT_NE(Get("/sites/mailcfg.html").find("new@robot"), std::string::npos);
}

TEST_F(WebUpload, NothingUploadedIsRunAndOnlyExactNamesAreInstalled) {
    const std::string marker = m_oRun.OnHost("/ran-upload");
    // If it were run, the script would print something like both version banners and also leave
    // the marker file. A server that asks an upload for its version by running it is caught by the
    // marker at the end of the test.
    const std::string script =
        "#!/bin/sh\necho 'webhostd V9 SSH-2.0-dropbear_1'\necho ran > '" + marker + "'\n";
    m_oRun.WriteFile("/usr/bin/webhostd", "old");
    m_oRun.WriteFile("/usr/rcfg/Motion.xml", "old");
    // Programs without the version text of their kind in their bytes are offered for deletion only,
    // even when signed.
    for (const char* name : {"webhostd", "dropbearmulti"}) {
        EXPECT_NE(Upload(name, Signed(script)).find("id=\"delete\""), std::string::npos) << name;
        EXPECT_NE(Get(std::string("/activate?") + name).find("Installation failed"), std::string::npos)
            << name;
    }
    EXPECT_EQ(m_oRun.ReadFile("/usr/bin/webhostd"), "old");
    EXPECT_FALSE(m_oRun.Exists("/usr/sbin/dropbearmulti"));

    // A network script is installed with Unix line ends and not run.
    EXPECT_NE(Upload("setup.net.sh", "echo ran > '" + marker + "'\r\necho done\r\n").find("id=\"install\""),
              std::string::npos);
    const std::string installed = Get("/activate?setup.net.sh");
    // The comparison goes on to the end of the body, so the answer for a network script offers
    // neither a reload nor a reboot after the heading.
    EXPECT_EQ(installed.substr(installed.find("<h3>")), "<h3>Installation successful</h3>");
    EXPECT_EQ(m_oRun.ReadFile("/usr/data/htdocs/setup.net.sh"), "echo ran > '" + marker + "'\necho done\n");
    // Installing the script also creates its lock file, which keeps the next start from running
    // it.
    EXPECT_TRUE(m_oRun.Exists("/usr/data/htdocs/lock.setup.net.sh"));

    // Names that only contain a known name stay uploads.
    for (const char* name :
         {"my_webhostd_notes.txt", "Motion.xml.bak", "old-Motion.xml", "xmail.cfg", "webhostdX"}) {
        // The bytes carry a webhostd banner for every one of these names, so it is the name alone
        // that keeps them from being installed.
        EXPECT_NE(Upload(name, Program("webhostd V2.0")).find("id=\"delete\""), std::string::npos) << name;
        // Activating such a name changes nothing: the answer only leads back to the page, and the
        // file stays in the upload folder.
        EXPECT_NE(Get(std::string("/activate?") + name).find("Reload Page"), std::string::npos) << name;
        EXPECT_TRUE(m_oRun.Exists(std::string("/usr/tmp/") + name)) << name;
    }
    EXPECT_EQ(m_oRun.ReadFile("/usr/bin/webhostd"), "old");
    EXPECT_EQ(m_oRun.ReadFile("/usr/rcfg/Motion.xml"), "old");
    // Nor does the next start run the installed script.
    m_oRun.WriteFile("/bin/sh", "#!/bin/sh\nexec /bin/sh \"$@\"\n", 0755);
    // With the shell written just above, the script could run if the server started it. The
    // missing marker is therefore due to the lock and not to a missing shell.
    m_oRun.Stop();
    m_oRun.Start({"-fg"});
    ASSERT_TRUE(m_oRun.WaitServing());
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(WebUpload, AProgramIsInstalledOnlyWithTheUpdateKeysSignatureOverItsBytes) {
    const std::string program = Program("webhostd V3.0 (Dustrell web control center)");
    const test_support::CUpdateKey oOther;
    std::string altered = Signed(program);
    // In the unsigned program this offset is the blank after "V3.0": the banner starts at 107 and
    // "webhostd V3.0" is 13 characters long. One changed byte leaves the length as it was, so only
    // the signature can tell.
    altered[120] = 'X';
    struct Case {
        const char* pcWhat;
        std::string bytes;
        bool bKeySet;
        const char* pcReason;
    } const kCases[] = {
        {"unsigned", program, true, "carries no signature"},
        {"signed with another key", Signed(program, &oOther), true, "does not match"},
        {"changed after signing", altered, true, "does not match"},
        {"no update key set", Signed(program), false, "no update key"},
    };
    m_oRun.WriteFile("/usr/bin/webhostd", "old");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pcWhat);
        // The server keeps running while its key file is taken away, so the key has to be looked
        // up for each check and not just once at the start. The end of the round puts the file
        // back for the cases and the good upload that follow.
        if (!c.bKeySet)
            fs::remove(m_oRun.OnHost("/usr/rcfg/update.pub"));
        const std::string answer = Upload("webhostd", c.bytes);
        EXPECT_NE(answer.find("<h3>Upload FAILED !</h3>"), std::string::npos) << answer;
        EXPECT_NE(answer.find(c.pcReason), std::string::npos) << answer;
        EXPECT_EQ(answer.find("id=\"install\""), std::string::npos) << answer;
        // It stays where it was uploaded, for deletion.
        EXPECT_TRUE(m_oRun.ReadFile("/usr/tmp/webhostd") == c.bytes);
        const std::string installed = Get("/activate?webhostd");
        EXPECT_NE(installed.find("<h3>Installation failed</h3>"), std::string::npos) << installed;
        // Activation gives the same reason as the upload did, so leaving out the offered button
        // does not get round the check.
        EXPECT_NE(installed.find(c.pcReason), std::string::npos) << installed;
        EXPECT_EQ(m_oRun.ReadFile("/usr/bin/webhostd"), "old");
        EXPECT_FALSE(m_oRun.Exists("/usr/bin/webhostd.svd"));
        m_oKey.InstallUnder(m_oRun.OnHost(""));
    }
    // A file put into the upload folder another way is checked at installation as well.
    m_oRun.WriteFile("/usr/tmp/dropbearmulti", Program("SSH-2.0-dropbear_2024.1"));
    EXPECT_NE(Get("/activate?dropbearmulti").find("Installation failed"), std::string::npos);
    EXPECT_FALSE(m_oRun.Exists("/usr/sbin/dropbearmulti"));

    const std::string good = Signed(program);
    EXPECT_NE(Upload("webhostd", good).find("New software detected : webhostd V3.0"), std::string::npos);
    EXPECT_NE(Get("/activate?webhostd").find("Installation successful"), std::string::npos);
    EXPECT_TRUE(m_oRun.ReadFile("/usr/bin/webhostd") == good);
}

// The status pages show the SSH server's version from its bytes; nothing installed is run for it.
TEST_F(WebUpload, TheShownSshVersionIsReadWithoutRunningTheProgram) {
    m_oRun.AddRecordingStandIn("dropbearmulti");
    // This file holds no version text, so the version shown later can only come from the newly
    // installed bytes.
    m_oRun.WriteFile("/usr/sbin/dropbearmulti", "old");
    m_oRun.WriteFile("/usr/data/htdocs/version.html", "<p>${SYS:DROPBEARV}</p>");
    const std::string program = Signed(Program("SSH-2.0-dropbear_2022.83"));
    ASSERT_NE(Upload("dropbearmulti", program).find("id=\"install\""), std::string::npos);
    ASSERT_NE(Get("/activate?dropbearmulti").find("Installation successful"), std::string::npos);
    EXPECT_EQ(Get("/version.html"), "<p>SSH-2.0-dropbear_2022.83</p>");
    // Other recorded commands are allowed; one with "-version" would mean that a program was
    // started to ask for its version.
    for (const std::string& line : m_oRun.RanCommands())
        EXPECT_EQ(line.find("-version"), std::string::npos) << line;
}

TEST_F(WebUpload, UploadsAboveTheLimitAreRefusedAndLeaveNothing) {
    // The default limit: the answer comes as soon as the headers announce more.
    std::string headers;
    const std::string body = Multipart("Motion.xml", "x", &headers);
    // The announced length is 67108865, one byte above the limit, while the body that follows is
    // tiny. The refusal therefore has to come from the header alone.
    const std::string huge = headers.substr(0, headers.find("Content-Length: ")) +
                             "Content-Length: " + std::to_string(64L * 1024 * 1024 + 1) + "\r\n\r\n" + body;
    const std::string refused = SendInPieces(m_oRun.Port(), {huge});
    EXPECT_NE(refused.find("<h3>Upload FAILED !</h3>"), std::string::npos) << refused;
    EXPECT_NE(refused.find("larger than 67108864 bytes"), std::string::npos) << refused;

    m_oRun.Stop();
    m_oRun.Start({"-fg", "-maxupload", "2000"});
    ASSERT_TRUE(m_oRun.WaitServing());
    // Both sizes keep well away from the limit of 2000, because the multipart lines around the
    // content make the body longer than the file: 2500 is above it either way, and 1000 stays
    // below it with them.
    const std::string over = Upload("Motion.xml", std::string(2500, 'm'));
    EXPECT_NE(over.find("Upload FAILED"), std::string::npos) << over;
    EXPECT_TRUE(fs::is_empty(m_oRun.OnHost("/usr/tmp")));
    EXPECT_NE(Upload("Motion.xml", std::string(1000, 'm')).find("Upload finished"), std::string::npos);
    EXPECT_EQ(m_oRun.ReadFile("/usr/tmp/Motion.xml"), std::string(1000, 'm'));
}

TEST_F(WebUpload, NamesNeverLeaveTheUploadFolder) {
    m_oRun.WriteFile("/usr/rcfg/Motion.xml", "kept");
    // A path in "filename=" keeps only its last part.
    EXPECT_NE(Upload("../../usr/rcfg/Motion.xml", "new").find(">Motion.xml</span>"), std::string::npos);
    EXPECT_EQ(m_oRun.ReadFile("/usr/tmp/Motion.xml"), "new");
    EXPECT_EQ(m_oRun.ReadFile("/usr/rcfg/Motion.xml"), "kept");

    // Removal decodes first, then keeps the last path element.
    EXPECT_EQ(Get("/remove?..%2Frcfg%2FMotion.xml"), "Motion.xml removed");
    EXPECT_FALSE(m_oRun.Exists("/usr/tmp/Motion.xml"));
    EXPECT_EQ(m_oRun.ReadFile("/usr/rcfg/Motion.xml"), "kept");
    // The first three come down to "..", plain, encoded or as the last element of a path. The
    // fourth names nothing, and the last was removed just before.
    for (const char* query : {"..", "%2E%2E", "a%2F..", "", "Motion.xml"})
        EXPECT_NE(Get(std::string("/remove?") + query).find("not removed"), std::string::npos) << query;
    EXPECT_TRUE(m_oRun.Exists("/usr/rcfg/Motion.xml"));
    // This decodes to a path whose last element is Motion.xml. No such upload is left, so the
    // installation fails, although a file exists at the place the path points to.
    EXPECT_NE(Get("/activate?..%2F..%2Fusr%2Frcfg%2FMotion.xml").find("Installation failed"),
              std::string::npos);
    // The decoded name contains a tag, which the answer has to escape so that a browser shows it
    // as text.
    EXPECT_NE(Get("/remove?%3Cb%3Ex").find("&lt;b&gt;x not removed"), std::string::npos);
}

TEST_F(WebUpload, AFailedCopyPutsTheReplacedFileBack) {
    m_oRun.WriteFile("/usr/rcfg/Navi.xml", "working parameters");
    fs::create_directories(m_oRun.OnHost("/usr/tmp/Navi.xml"));  // cannot be read as a file
    EXPECT_NE(Get("/activate?Navi.xml").find("<h3>Installation failed</h3>"), std::string::npos);
    // The old content has to be back under its own name, and no saved copy may remain beside it.
    EXPECT_EQ(m_oRun.ReadFile("/usr/rcfg/Navi.xml"), "working parameters");
    EXPECT_FALSE(m_oRun.Exists("/usr/rcfg/Navi.svd"));
    EXPECT_NE(Get("/activate?App.xml").find("Installation failed"), std::string::npos);  // nothing uploaded
}

TEST_F(WebUpload, BodiesInAnyPiecesArriveWholeAndBrokenOnesLeaveNothing) {
    std::string headers;
    const std::string content = Awkward("piecewise");
    const std::string body = Multipart("Motion.xml", content, &headers);
    const std::string all = headers + body;
    // The pieces part the request at awkward places. Offset 20 lies inside "HTTP/1.1" and 80
    // inside the word "boundary" of the header. In the body, 30 separates the CR from the LF after
    // the first boundary line, and 5 and 14 fall within the boundary itself.
    const std::vector<std::vector<std::string>> kCuts = {
        {all},
        {all.substr(0, 20), all.substr(20, 60), all.substr(80)},
        {headers, body.substr(0, 30), body.substr(30, 70), body.substr(100)},
        {headers + body.substr(0, 5), body.substr(5, 9), body.substr(14)},
    };
    for (const auto& pieces : kCuts) {
        const std::string answer = SendInPieces(m_oRun.Port(), pieces);
        EXPECT_NE(answer.find("<h3>Upload finished</h3>"), std::string::npos) << answer;
        EXPECT_TRUE(m_oRun.ReadFile("/usr/tmp/Motion.xml") == content) << pieces.size() << " pieces";
        // Without this the next round could pass with the file of the previous one.
        fs::remove(m_oRun.OnHost("/usr/tmp/Motion.xml"));
    }
    // A sender that stops half-way leaves no file behind.
    SendInPieces(m_oRun.Port(), {headers, body.substr(0, body.size() / 2)});
    const std::string withoutLength = "POST /upload.html HTTP/1.1\r\nHost: robot\r\n\r\n" + body;
    EXPECT_NE(SendInPieces(m_oRun.Port(), {withoutLength}).find("Upload FAILED"), std::string::npos);
    // The length still matches Content-Length, but the last ten bytes held the end of the
    // boundary, its two closing dashes and the line end. The body arrives in full and yet never
    // closes.
    const std::string cutShort = headers + body.substr(0, body.size() - 10) + std::string(10, 'x');
    EXPECT_NE(SendInPieces(m_oRun.Port(), {cutShort}).find("Upload FAILED"), std::string::npos);
    // Polled because the server may notice the broken-off connection only after the test has moved
    // on.
    EXPECT_TRUE(PollFor([&] { return fs::is_empty(m_oRun.OnHost("/usr/tmp")); }, 5000));
    // No room for the temporary file: the upload fails.
    fs::remove_all(m_oRun.OnHost("/usr/tmp"));
    m_oRun.WriteFile("/usr/tmp", "a file where the folder should be");
    EXPECT_NE(SendInPieces(m_oRun.Port(), {all}).find("<h3>Upload FAILED !</h3>"), std::string::npos);
}

}  // namespace
}  // namespace web_test
