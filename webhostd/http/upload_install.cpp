/*
 * Puts an uploaded file from "/usr/tmp" into its fixed place, or deletes it, on request of the
 * page. http_install reduces the request to a bare file name, maps that to a target, lets a
 * program pass the signature and version checks, and then hands over to InstallScript or
 * InstallKeeping. Both report plain success or failure, and http_install turns this into one HTML
 * answer that also closes the connection. A new mail configuration is loaded at once, after the
 * answer.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "console/log.h"
#include "console/settings.h"
#include "http/http_text.h"
#include "http/upload.h"
#include "http/upload_names.h"
#include "mail/mail.h"
#include "rd2/rd2.h"

namespace {

constexpr int kCopyBlock = 4096;
constexpr int kScriptLineMax = 1023;

const char kFailed[] = "<h3>Installation failed</h3>";
const char kDone[] = "<h3>Installation successful</h3>";
const char kDoneReload[] =
    "<h3>Installation successful</h3><input type=\"button\" id=\"refresh\" value=\"Reload Page\" />";
const char kDoneParameters[] =
    "<h3>Installation successful</h3><br/>You just uploaded a xml configuration file. <br />The file was "
    "copied to "
    "the correct location but your Dustrell will only act to the new configuration after you reboot your "
    "system:<br /><input type=\"button\" id=\"reboot\" value=\"Reboot System\" />";

// lstat looks at the name itself, so a symbolic link counts as present even when what it points to
// is missing.
bool Exists(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

// The replaced file waits as the kept copy until the new one is complete, and comes back when the
// copy fails; the upload is deleted either way.
bool InstallKeeping(const std::string& source, const UploadTarget& target) {
    const std::string installed = upload_on_host(target.target);
    const std::string kept = upload_on_host(target.kept);
    if (installed.empty() || kept.empty())
        return false;
    // Remembered before the rename, because afterwards the installed name is gone in both cases
    // and the way back depends on which one it was.
    const bool bHadOld = Exists(installed);
    // Moving the old file away makes http_move_file create a new file instead of writing into the
    // old one; Linux refuses to open a running program for writing. When the rename fails, the
    // installed file is still in its place.
    if (bHadOld && rename(installed.c_str(), kept.c_str()) != 0)
        return false;
    const bool bProgram = target.kind == eUPLOAD_WEBHOSTD || target.kind == eUPLOAD_DROPBEAR;
    // http_move_file leaves mode 0644, so a program needs the execute bits afterwards. A program
    // that cannot get them counts as a failed installation.
    if (http_move_file(source.c_str(), installed.c_str()) != 0 ||
        (bProgram && chmod(installed.c_str(), 0755) != 0)) {
        // A failed copy can leave a partial file. The rename below would replace it, but without
        // an old file it would stay behind under the installed name.
        unlink(installed.c_str());
        if (bHadOld)
            rename(kept.c_str(), installed.c_str());
        unlink(source.c_str());
        return false;
    }
    if (bHadOld)
        unlink(kept.c_str());
    return true;
}

// "ssh" and "scp" are names of the SSH server program.
bool LinkSshNames() {
    const std::string program = upload_on_host("/usr/sbin/dropbearmulti");
    bool bLinked = true;
    for (const char* name : {"/usr/bin/ssh", "/usr/bin/scp"}) {
        const std::string link = upload_on_host(name);
        // symlink fails when the name exists, so the old link goes first. The result is ignored
        // because there may have been none.
        unlink(link.c_str());
        // The call stands left of the "&&", so "scp" is still linked after "ssh" has failed, while
        // one failure is enough to make the result false.
        bLinked = symlink(program.c_str(), link.c_str()) == 0 && bLinked;
    }
    return bLinked;
}

// The script is written anew line by line with Unix line ends. It came over the network unchecked:
// it is never run here, and the lock that keeps the start-up from running it is laid first.
bool InstallScript(const std::string& source, const UploadTarget& target) {
    // Append mode creates the lock when it is missing and leaves an existing one as it is. Without
    // the lock the script is not written.
    FILE* lock = fopen(upload_on_host("/usr/data/htdocs/lock.setup.net.sh").c_str(), "a");
    if (lock == nullptr || fclose(lock) != 0)
        return false;
    FILE* in = fopen(source.c_str(), "r");
    FILE* out = in != nullptr ? fopen(upload_on_host(target.target).c_str(), "w") : nullptr;
    bool bWritten = out != nullptr;
    char acLine[kScriptLineMax + 1];
    while (bWritten && fgets(acLine, sizeof(acLine), in) != nullptr) {
        // Cuts at the first carriage return or line feed: "route\r\n" becomes "route" and is
        // written with a single "\n". A last line without a line end gets one.
        acLine[strcspn(acLine, "\r\n")] = '\0';
        bWritten = fprintf(out, "%s\n", acLine) >= 0;
    }
    if (out != nullptr)
        bWritten = fclose(out) == 0 && bWritten;
    if (in != nullptr) {
        // fgets returns null at the end of the file and on a read error alike; ferror tells them
        // apart.
        bWritten = !ferror(in) && bWritten;
        fclose(in);
        unlink(source.c_str());
    }
    return bWritten;
}

const char* InstalledAnswer(const UploadTarget& target) {
    if (target.kind == eUPLOAD_SETUP_SCRIPT)
        return kDone;
    // Compares the 10 characters of the directory: "/usr/rcfg/Navi.xml" gets the reboot text,
    // "/usr/data/htdocs/mail.cfg" the reload button.
    if (strncmp(target.target, "/usr/rcfg/", 10) == 0)
        return kDoneParameters;
    return kDoneReload;
}

}  // namespace

int http_move_file(const char* source, const char* target) {
    FILE* in = fopen(source, "rb");
    if (in == nullptr)
        return -1;
    FILE* out = fopen(target, "wb");
    if (out == nullptr) {
        fclose(in);
        return -1;
    }
    char acBlock[kCopyBlock];
    bool bCopied = true;
    // Copies block by block: 10000 bytes go out as 4096, 4096 and 1808. The loop also ends at the
    // first short write.
    for (size_t got; bCopied && (got = fread(acBlock, 1, sizeof(acBlock), in)) > 0;)
        bCopied = fwrite(acBlock, 1, got, out) == got;
    bCopied = !ferror(in) && bCopied;
    fclose(in);
    bCopied = fclose(out) == 0 && bCopied;
    chmod(target, 0644);
    // An incomplete target stays behind here; InstallKeeping, the caller, removes it.
    if (!bCopied)
        return -1;
    unlink(source);
    return 0;
}

void http_install(Connection* connection, const std::string& request) {
    const std::string name = upload_request_name(request);
    const std::string source = name.empty() ? "" : upload_on_host("/usr/tmp/" + name);
    if (source.empty() || !Exists(source)) {
        upload_answer(connection, kFailed);
        return;
    }
    const UploadTarget target = upload_target(name);
    if (target.kind == eUPLOAD_OTHER) {
        upload_answer(connection, kDoneReload);
        return;
    }
    // A program is installed only when it is signed with the update key and its bytes show that
    // it is what its name says; both are checked before anything is written to its place.
    const bool bProgram = target.kind == eUPLOAD_WEBHOSTD || target.kind == eUPLOAD_DROPBEAR;
    std::string why;
    if (!upload_signed(source, target.kind, &why)) {
        http_log(eLOG_HTTP, "install of '%s' refused: %s\r\n", name.c_str(), why.c_str());
        upload_answer(connection, (std::string(kFailed) + http_escape_html(why)).c_str());
        return;
    }
    if (bProgram && upload_program_version(source, target.kind).empty()) {
        http_log(eLOG_HTTP, "install of '%s' refused: not a program of that name\r\n", name.c_str());
        upload_answer(connection, kFailed);
        return;
    }
    // The script's table entry has a null kept name, so it must not reach InstallKeeping, which
    // makes a string of that name.
    const bool bInstalled =
        target.kind == eUPLOAD_SETUP_SCRIPT ? InstallScript(source, target) : InstallKeeping(source, target);
    if (!bInstalled) {
        upload_answer(connection, kFailed);
        return;
    }
    // Missing links are only logged, because the server program itself is already in place.
    if (target.kind == eUPLOAD_DROPBEAR && !LinkSshNames())
        http_log(eLOG_HTTP, "ssh and scp could not be linked to the new SSH server\r\n");
    http_log(eLOG_HTTP, "installed %s as %s\r\n", name.c_str(), target.target);
    upload_answer(connection, InstalledAnswer(target));
    // Runs after the answer has been given, so it uses neither the connection nor the request,
    // only the target's constant text.
    if (strcmp(target.target, "/usr/data/htdocs/mail.cfg") == 0) {
        mail_clear_config();
        mail_load_config();
    }
}

void http_remove(Connection* connection, const std::string& request) {
    const std::string name = upload_request_name(request);
    const std::string path = name.empty() ? "" : upload_on_host("/usr/tmp/" + name);
    // The name holds no slash after upload_request_name, so the path names an entry directly in
    // "/usr/tmp". An empty name or a failed unlink both give "not removed".
    const bool bRemoved = !path.empty() && unlink(path.c_str()) == 0;
    http_header(connection);
    rd2_write_text(connection, "Content-Type: text/html\r\n\r\n");
    rd2_printf(connection, "%s %s", http_escape_html(name).c_str(), bRemoved ? "removed" : "not removed");
    rd2_close_when_sent(connection);
}
