/*
 * Decides by name where an upload belongs, and by its bytes whether a program may go there. A
 * request's text is decoded and cut down to a bare file name, which upload_target compares with
 * the two program names and then with a table of fixed files. The two program checks read the file
 * through one bounded reader and do not run it. Nothing is remembered between calls, so a caller
 * repeats a check when it needs the result again.
 */
#include "http/upload_names.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <fstream>

#include "http/http_text.h"
#include "library/update_signature.h"
#include "osal/host.h"
#include "rd2/rd2.h"

namespace {

constexpr size_t kVersionLineMax = 511;
// 67108864 bytes. A larger file is read only up to here, which upload_signed reports as not whole
// and refuses.
constexpr size_t kProgramMaxBytes = 64 * 1024 * 1024;

// The last element of a target is the exact name an upload must have: "Navi.xml" belongs to
// "/usr/rcfg/Navi.xml". The script has no kept name because it is written straight to its place.
const UploadTarget kTargets[] = {
    {eUPLOAD_FILE, "/usr/data/htdocs/mail.cfg", "/usr/data/htdocs/mail.svd"},
    {eUPLOAD_FILE, "/usr/data/htdocs/status.txt", "/usr/data/htdocs/status.svd"},
    {eUPLOAD_FILE, "/usr/data/htdocs/status.html", "/usr/data/htdocs/status.svd"},
    {eUPLOAD_FILE, "/usr/rcfg/Motion.xml", "/usr/rcfg/Motion.svd"},
    {eUPLOAD_FILE, "/usr/rcfg/Navi.xml", "/usr/rcfg/Navi.svd"},
    {eUPLOAD_FILE, "/usr/rcfg/App.xml", "/usr/rcfg/App.svd"},
    {eUPLOAD_FILE, "/usr/rcfg/SLAM_control.xml", "/usr/rcfg/SLAM_control.svd"},
    {eUPLOAD_SETUP_SCRIPT, "/usr/data/htdocs/setup.net.sh", nullptr},
};

// A program may carry a version after its name: "webhostd", "webhostd-1.1", "dropbearmulti_2022".
bool NamesProgram(const std::string& name, const char* program) {
    const size_t length = strlen(program);
    // An equal compare proves that the name is at least as long as the program's, so name[length]
    // exists once the sizes differ. "webhostd-1.1" matches; "webhostd2" does not.
    return name.compare(0, length, program) == 0 &&
           (name.size() == length || name[length] == '-' || name[length] == '_');
}

const char* Basename(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// The first run of printable characters that begins with `marker`.
std::string PrintableRunFrom(const std::string& bytes, const char* marker) {
    for (size_t at = bytes.find(marker); at != std::string::npos; at = bytes.find(marker, at + 1)) {
        // A printable character in front means the marker lies inside a longer text, so the search
        // goes on behind it.
        if (at > 0 && isprint(static_cast<unsigned char>(bytes[at - 1])))
            continue;
        size_t end = at;
        // The run ends at the first unprintable byte, at the end of the data or after 511
        // characters.
        while (end < bytes.size() && end - at < kVersionLineMax &&
               isprint(static_cast<unsigned char>(bytes[end])))
            ++end;
        return bytes.substr(at, end - at);
    }
    return "";
}

// The file's bytes, at most as many as a program may have; `whole` tells whether that was all.
std::string ProgramBytes(const std::string& hostPath, bool* whole) {
    // Opened at its end, so that tellg gives the size; a file that cannot be opened counts as size
    // 0.
    std::ifstream in(hostPath, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    std::string bytes(
        static_cast<size_t>(size < static_cast<std::streamoff>(kProgramMaxBytes) ? size : kProgramMaxBytes),
        '\0');
    in.seekg(0);
    in.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
    // Keeps only what was really read, so a short read leaves no padding zeros in the result.
    bytes.resize(static_cast<size_t>(in.gcount()));
    if (whole != nullptr)
        *whole = in && size >= 0 && static_cast<std::streamoff>(bytes.size()) == size;
    return bytes;
}

}  // namespace

std::string upload_file_name(const std::string& name) {
    const size_t slash = name.rfind('/');
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    // A NUL byte would end the path early in the C file calls, so the file opened would not be the
    // one whose name was compared.
    if (last.empty() || last == "." || last == ".." || last.find('\0') != std::string::npos)
        return "";
    return last;
}

std::string upload_request_name(const std::string& request) {
    const size_t question = request.find('?');
    if (question == std::string::npos)
        return "";
    // For "GET /activate?mail.cfg HTTP/1.1" the "?" is at 13 and the blank at 22, so 8 characters
    // from 14 on are taken. Without a blank or line end the rest of the text is the name.
    const std::string query =
        request.substr(question + 1, request.find_first_of(" \r\n", question) - question - 1);
    // Decoding comes first, so that a slash which appears only through decoding is cut off as
    // well.
    return upload_file_name(http_decode(query.c_str(), PATH_MAX, false));
}

UploadTarget upload_target(const std::string& name) {
    if (NamesProgram(name, "webhostd"))
        return {eUPLOAD_WEBHOSTD, "/usr/bin/webhostd", "/usr/bin/webhostd.svd"};
    if (NamesProgram(name, "dropbearmulti"))
        return {eUPLOAD_DROPBEAR, "/usr/sbin/dropbearmulti", "/usr/sbin/dropbearmulti.svd"};
    for (const UploadTarget& target : kTargets) {
        if (name == Basename(target.target))
            return target;
    }
    return {eUPLOAD_OTHER, nullptr, nullptr};
}

std::string upload_program_version(const std::string& hostPath, UploadKind kind) {
    const std::string bytes = ProgramBytes(hostPath, nullptr);
    // The literal is split because "E" is a hexadecimal digit and would otherwise be read as part
    // of the "\x7f" escape. A file shorter than four bytes compares unequal.
    if (bytes.compare(0, 4,
                      "\x7f"
                      "ELF") != 0)
        return "";
    if (kind == eUPLOAD_WEBHOSTD)
        return PrintableRunFrom(bytes, "webhostd V");
    if (kind == eUPLOAD_DROPBEAR)
        return PrintableRunFrom(bytes, "SSH-2.0-dropbear_");
    return "";
}

bool upload_signed(const std::string& hostPath, UploadKind kind, std::string* why) {
    // Other kinds pass without being read, and `why` stays as it was.
    if (kind != eUPLOAD_WEBHOSTD && kind != eUPLOAD_DROPBEAR)
        return true;
    bool bWhole = false;
    const std::string bytes = ProgramBytes(hostPath, &bWhole);
    // A verdict over part of the bytes would say nothing about the rest of the file.
    if (!bWhole) {
        *why = "the program cannot be read whole";
        return false;
    }
    const OSAC::CUpdateSignature::EResult eResult = OSAC::CUpdateSignature::VerifyWithSetting(bytes);
    *why = OSAC::CUpdateSignature::Reason(eResult);
    return eResult == OSAC::CUpdateSignature::eSIGNED;
}

std::string upload_on_host(const std::string& robotPath) {
    char acPath[PATH_MAX];
    // A null result becomes the empty text, which http_install tests for before it touches a file.
    return HOST_ResolvePath(robotPath.c_str(), acPath, sizeof(acPath)) != nullptr ? acPath : "";
}

// The text goes out as it is: callers pass anything taken from a request or a file through
// http_escape_html first.
void upload_answer(Connection* connection, const char* html) {
    http_header(connection);
    rd2_write_text(connection, "Content-Type: text/html\r\n\r\n");
    rd2_write_text(connection, html);
    rd2_close_when_sent(connection);
}
