/*
 * Takes in a POST piece by piece and stores its file in "/usr/tmp". http_upload_receive acts by
 * the session's upload state: the request header is gathered first, then either a mail form or a
 * part header, and after the part header the file's bytes go straight to a temporary file. One
 * growing head buffer serves these gathering steps in turn and is emptied between them. The count
 * of body bytes against the announced length tells when the body is complete. Then Finish cuts off
 * the closing delimiter, gives the file its name and checks a program's signature. Each ending
 * sets the answered state before the answer is sent, since that may release the session.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/log.h"
#include "console/session.h"
#include "console/settings.h"
#include "http/http_server.h"
#include "http/http_text.h"
#include "http/origin.h"
#include "http/upload.h"
#include "http/upload_names.h"
#include "rd2/rd2.h"

namespace {

// Request and part headers larger than this are refused.
constexpr int kHeadLimit = 65536;
// Up to this many bytes may follow the closing delimiter in the body and Finish still finds it.
constexpr long kTailSearch = 256;

// After the answer the connection only waits to be closed: what else arrives is dropped. A posted
// form (the mail page) gathers its body like a part header and is answered when it is complete.
enum UploadState {
    eUPLOAD_POST = 1,
    eUPLOAD_PART = 2,
    eUPLOAD_FILE_DATA = 3,
    eUPLOAD_ANSWERED = 4,
    eUPLOAD_FORM = 5
};

ClientSession* SessionOf(Connection* connection) {
    // The cast is unchecked: `user` must point to a ClientSession.
    return static_cast<ClientSession*>(connection->user);
}

void SetText(char*& field, const std::string& text) {
    // The field must be null or come from malloc, as strdup's result does; http_upload_release
    // frees it the same way.
    free(field);
    field = strdup(text.c_str());
}

void DropHead(ClientSession* session) {
    free(session->uploadHead);
    // Pointer and length are reset together, so the next AppendHead starts a new buffer through
    // realloc of null.
    session->uploadHead = nullptr;
    session->uploadHeadLength = 0;
}

bool AppendHead(ClientSession* session, const char* data, int length) {
    // With 65000 bytes held, 600 more would make 65600 and are refused; the buffer stays
    // unchanged.
    if (session->uploadHeadLength + length > kHeadLimit)
        return false;
    // The result goes into its own variable, because after a failed realloc the old buffer still
    // belongs to the session and must be freed later. The extra byte is for the closing NUL, which
    // the length does not count.
    char* grown = static_cast<char*>(realloc(session->uploadHead, session->uploadHeadLength + length + 1));
    if (grown == nullptr)
        return false;
    memcpy(grown + session->uploadHeadLength, data, length);
    session->uploadHeadLength += length;
    grown[session->uploadHeadLength] = '\0';
    session->uploadHead = grown;
    return true;
}

void Fail(Connection* connection, const char* why) {
    ClientSession* session = SessionOf(connection);
    http_log(eLOG_HTTP, "%p upload failed: %s\r\n", static_cast<void*>(connection), why);
    // Closes and deletes a file still being received and frees the session's texts. `why` is used
    // again below, so it must not point into one of those texts.
    http_upload_release(session);
    // Set before the answer, which may release the session. For the same reason callers return
    // right after Fail.
    session->uploadState = eUPLOAD_ANSWERED;
    upload_answer(connection, ("<h3>Upload FAILED !</h3>" + http_escape_html(why)).c_str());
}

// Text of a header line value after `name` (case-insensitive), up to the carriage return.
bool HeaderValue(const std::string& headers, const char* name, std::string& value) {
    const char* at = strcasestr(headers.c_str(), name);
    if (at == nullptr)
        return false;
    // The value starts directly behind the name, so a blank after the colon is part of it; strtol
    // skips that blank for the length. `value` is left alone when the name is missing.
    const char* begin = at + strlen(name);
    const char* end = strchr(begin, '\r');
    value.assign(begin, end != nullptr ? end : headers.c_str() + headers.size());
    return true;
}

std::string Boundary(const std::string& headers) {
    std::string value;
    if (!HeaderValue(headers, "boundary=", value))
        return "";
    // Drops further parameters, then the quotes: "\"abc\"; x=1" becomes "abc". Without a semicolon
    // the whole value is kept.
    value = value.substr(0, value.find(';'));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return value;
}

std::string Name(const ClientSession* session) {
    const char* slash = strrchr(session->uploadPath, '/');
    return slash != nullptr ? slash + 1 : session->uploadPath;
}

void UploadDone(Connection* connection) {
    const std::string name = Name(SessionOf(connection));
    const std::string shown = http_escape_html(name);
    const UploadTarget target = upload_target(name);
    http_header(connection);
    rd2_write_text(connection, "Content-Type: text/html\r\n\r\n<h3>Upload finished</h3>");
    const char* install = "<input type=\"button\" id=\"install\" value=\"Install\"/>";
    if (target.kind == eUPLOAD_WEBHOSTD || target.kind == eUPLOAD_DROPBEAR) {
        // A program without its version line falls through to the Delete button, since
        // http_install would refuse it for the same reason.
        const std::string version = http_escape_html(
            upload_program_version(upload_on_host(SessionOf(connection)->uploadPath), target.kind));
        if (!version.empty() && target.kind == eUPLOAD_WEBHOSTD) {
            rd2_printf(connection,
                       "<span id=\"fname\">%s</span> was uploaded.<br />New software detected : %s<br />%s",
                       shown.c_str(), version.c_str(), install);
            return;
        }
        if (!version.empty()) {
            rd2_printf(connection,
                       "<span id=\"fname\">%s</span> was uploaded.<br>New software detected &gt %s%s",
                       shown.c_str(), version.c_str(), install);
            return;
        }
    } else if (target.kind != eUPLOAD_OTHER) {
        rd2_printf(connection, "<span id=\"fname\">%s</span> was uploaded.<br>%s", shown.c_str(), install);
        return;
    }
    rd2_printf(connection,
               "<span id=\"fname\">%s</span> was uploaded.<br><input type=\"button\" id=\"delete\" "
               "value=\"Delete\"/>",
               shown.c_str());
}

// The body is complete: the closing delimiter comes off the end of the file, which then takes its name.
void Finish(Connection* connection) {
    ClientSession* session = SessionOf(connection);
    // Closing writes out the buffered bytes, so the size read below covers the whole body. The
    // null pointer keeps http_upload_release from closing the file again.
    fclose(session->uploadFile);
    session->uploadFile = nullptr;
    const std::string temp = upload_on_host(session->uploadTemp);
    // The line end in front belongs to the delimiter and not to the file, so it is cut off with
    // it.
    const std::string delimiter = std::string("\r\n--") + session->uploadBoundary;
    struct stat status;
    FILE* file = stat(temp.c_str(), &status) == 0 ? fopen(temp.c_str(), "rb") : nullptr;
    long cut = -1;
    if (file != nullptr) {
        // Only the end of the file is read, or all of it when it is shorter. With boundary "abc"
        // the delimiter has 7 bytes and the tail 263: of a 1000-byte body, bytes 737 to 999.
        const long tail = status.st_size < kTailSearch + static_cast<long>(delimiter.size())
                              ? static_cast<long>(status.st_size)
                              : kTailSearch + static_cast<long>(delimiter.size());
        std::string bytes(tail, '\0');
        fseek(file, status.st_size - tail, SEEK_SET);
        const size_t got = fread(&bytes[0], 1, tail, file);
        fclose(file);
        // The last match counts, so equal bytes earlier in the tail do not cut the file short. A
        // short read counts as not found.
        const size_t at = got == static_cast<size_t>(tail) ? bytes.rfind(delimiter) : std::string::npos;
        // An empty boundary would match any line that starts with two dashes, so it is refused. In
        // the example above a match at 252 gives 1000 - 263 + 252 = 989 bytes of file.
        if (at != std::string::npos && session->uploadBoundary[0] != '\0')
            cut = status.st_size - tail + static_cast<long>(at);
    }
    const std::string target = upload_on_host(session->uploadPath);
    // Cut first and renamed last, so the upload's own name does not appear before the delimiter is
    // gone. The rename replaces an earlier upload of that name.
    if (cut < 0 || truncate(temp.c_str(), cut) != 0 || rename(temp.c_str(), target.c_str()) != 0) {
        // Deleted here because http_upload_release removes the temporary file only while it is
        // open, and it is already closed.
        unlink(temp.c_str());
        Fail(connection, "the body does not end with its boundary");
        return;
    }
    chmod(target.c_str(), 0755);
    // A program is only kept for installation when it is signed; else it waits for deletion.
    std::string refusal;
    // The path is read from the session before Fail frees it. Fail deletes nothing here, as no
    // file is open any more, so the refused program stays under its name.
    if (!upload_signed(target, upload_target(Name(session)).kind, &refusal)) {
        Fail(connection, ("the file stays in /usr/tmp and cannot be installed: " + refusal).c_str());
        return;
    }
    // Closing may release the connection and its session at once: nothing of them is used after it.
    session->uploadState = eUPLOAD_ANSWERED;
    UploadDone(connection);
    rd2_close_when_sent(connection);
}

void WriteBody(Connection* connection, const char* data, int length) {
    ClientSession* session = SessionOf(connection);
    // A piece may have no bytes, for instance when the part header ended exactly with the data
    // received so far; the test for the end must still follow.
    if (length > 0 && fwrite(data, 1, length, session->uploadFile) != static_cast<size_t>(length)) {
        Fail(connection, "the file cannot be written");
        return;
    }
    // The piece was counted by BodyBytes before this call. Finish or Fail may release the session,
    // so callers do nothing more with it.
    if (session->bytesCounted >= session->contentLength)
        Finish(connection);
}

void OpenTemp(Connection* connection) {
    ClientSession* session = SessionOf(connection);
    char acTemp[64];
    // The connection's address makes the name, so two uploads running at the same time write to
    // different files.
    snprintf(acTemp, sizeof(acTemp), "/usr/tmp/%p", static_cast<void*>(connection));
    SetText(session->uploadTemp, acTemp);
    const std::string temp = upload_on_host(acTemp);
    session->uploadFile = fopen(temp.c_str(), "wb");
    // The directory may be missing: it is made and the open tried once more. If that fails too,
    // the pointer stays null and ReadPartHeader reports it.
    if (session->uploadFile == nullptr) {
        mkdir(upload_on_host("/usr/tmp/").c_str(), 0755);
        session->uploadFile = fopen(temp.c_str(), "wb");
    }
}

// The part header: the file name and, after the empty line, the file's first bytes.
void ReadPartHeader(Connection* connection) {
    ClientSession* session = SessionOf(connection);
    const std::string head(session->uploadHead, session->uploadHeadLength);
    const size_t name = head.find("filename=\"");
    // The opening text "filename=\"" has 10 characters. Each search runs only when the one before
    // it succeeded, so a miss is passed on to the single test below.
    const size_t quote = name == std::string::npos ? name : head.find('"', name + 10);
    const size_t end = quote == std::string::npos ? quote : head.find("\r\n\r\n", quote);
    if (end == std::string::npos) {
        // An incomplete header is no error while more of the body is due; the gathered text is
        // searched again with the next piece.
        if (session->bytesCounted >= session->contentLength)
            Fail(connection, "no file in the body");
        return;
    }
    // The sender's directories are dropped, so "maps/Navi.xml" is stored as "Navi.xml".
    const std::string file = upload_file_name(head.substr(name + 10, quote - name - 10));
    if (file.empty()) {
        Fail(connection, "the file has no usable name");
        return;
    }
    SetText(session->uploadPath, "/usr/tmp/" + file);
    OpenTemp(connection);
    if (session->uploadFile == nullptr) {
        Fail(connection, "no temporary file");
        return;
    }
    session->uploadState = eUPLOAD_FILE_DATA;
    const std::string first = head.substr(end + 4);
    DropHead(session);
    // These bytes were counted when they entered the head buffer, so they go to WriteBody without
    // another BodyBytes. A small file may be finished right here.
    WriteBody(connection, first.data(), static_cast<int>(first.size()));
}

// Bytes of the body, never past the announced length.
int BodyBytes(ClientSession* session, int length) {
    // With 1000 bytes announced and 900 counted, a piece of 300 yields 100; later pieces yield 0.
    // The count therefore stops exactly at the announced length.
    const int room = session->contentLength - session->bytesCounted;
    const int count = length < room ? length : room;
    session->bytesCounted += count;
    return count;
}

// The form's fields are answered only once the announced body is all there.
void ReadFormBody(Connection* connection) {
    ClientSession* session = SessionOf(connection);
    if (session->bytesCounted < session->contentLength)
        return;
    // Copied before the buffer is freed, as the handler needs the fields afterwards.
    const std::string fields(session->uploadHead, session->uploadHeadLength);
    DropHead(session);
    // Answering may release the connection and its session at once: nothing of them is used after it.
    session->uploadState = eUPLOAD_ANSWERED;
    http_mail_form_posted(connection, fields);
}

bool IsMailForm(const std::string& head) {
    const char* target = "POST /sites/mailcfg.html";
    const size_t length = strlen(target);
    // The character after the path must end it, so "/sites/mailcfg.html2" is not taken for the
    // form.
    return head.compare(0, length, target) == 0 && head.size() > length &&
           (head[length] == ' ' || head[length] == '?');
}

void ReadRequestHeaders(Connection* connection) {
    ClientSession* session = SessionOf(connection);
    const std::string head(session->uploadHead, session->uploadHeadLength);
    const size_t end = head.find("\r\n\r\n");
    // The header is not complete yet; the state stays the same and the next piece is appended.
    if (end == std::string::npos)
        return;
    // Keeps the line end of the last header line, so that HeaderValue finds a carriage return
    // after its value too.
    const std::string headers = head.substr(0, end + 2);
    std::string length;
    const long contentLength =
        HeaderValue(headers, "Content-Length:", length) ? strtol(length.c_str(), nullptr, 10) : 0;
    session->commandAnswer = true;
    // A missing or unreadable length gives 0 and ends here. The upper bound is the largest int,
    // because the session holds the length as one.
    if (contentLength <= 0 || contentLength > 0x7FFFFFFFL) {
        Fail(connection, "no Content-Length");
        return;
    }
    std::string why;
    if (http_cross_site(headers, &why)) {
        // Must come before the refusal is sent, which may release the session.
        session->uploadState = eUPLOAD_ANSWERED;
        DropHead(session);
        http_refuse_cross_site(connection, why);
        return;
    }
    // Nothing of a body above the limit is stored (/usr/tmp is memory on the robot).
    if (contentLength > g_oSettings.uploadLimit) {
        Fail(connection,
             ("the upload is larger than " + std::to_string(g_oSettings.uploadLimit) + " bytes").c_str());
        return;
    }
    session->contentLength = static_cast<int>(contentLength);
    // Reset before the first BodyBytes, which measures the remaining room from this count.
    session->bytesCounted = 0;
    if (IsMailForm(headers)) {
        session->uploadState = eUPLOAD_FORM;
        const std::string body = head.substr(end + 4);
        DropHead(session);
        // Bytes that came along with the request header already belong to the body, so they are
        // counted and may complete the form at once.
        if (!AppendHead(session, body.data(), BodyBytes(session, static_cast<int>(body.size()))))
            Fail(connection, "form too long");
        else
            ReadFormBody(connection);
        return;
    }
    SetText(session->uploadBoundary, Boundary(headers));
    session->boundaryLength = static_cast<int>(strlen(session->uploadBoundary));
    session->uploadState = eUPLOAD_PART;
    // The rest behind the empty line is copied before the buffer is emptied, and becomes the start
    // of the part header.
    const std::string body = head.substr(end + 4);
    DropHead(session);
    const int count = BodyBytes(session, static_cast<int>(body.size()));
    if (!AppendHead(session, body.data(), count)) {
        Fail(connection, "part header too long");
        return;
    }
    // Read without waiting for another piece, because a short upload may have arrived whole with
    // its header and nothing more would follow.
    ReadPartHeader(connection);
}

}  // namespace

void http_upload_receive(Connection* connection, const char* data, int length) {
    ClientSession* session = SessionOf(connection);
    switch (session->uploadState) {
        case eUPLOAD_POST:
            // Not counted through BodyBytes: the announced length is unknown until the header has
            // been read.
            if (!AppendHead(session, data, length))
                Fail(connection, "request header too long");
            else
                ReadRequestHeaders(connection);
            break;
        case eUPLOAD_PART:
        case eUPLOAD_FORM:
            // Both gather their bytes before they are read: a part header, or the whole form.
            if (!AppendHead(session, data, BodyBytes(session, length)))
                Fail(connection,
                     session->uploadState == eUPLOAD_FORM ? "form too long" : "part header too long");
            else if (session->uploadState == eUPLOAD_FORM)
                ReadFormBody(connection);
            else
                ReadPartHeader(connection);
            break;
        case eUPLOAD_FILE_DATA:
            // Bytes past the announced length are left out, so nothing behind the body gets into
            // the file.
            WriteBody(connection, data, BodyBytes(session, length));
            break;
        default:
            break;
    }
}

void http_upload_release(ClientSession* session) {
    // A file still open means the body did not arrive completely. Its path is needed for the
    // deletion, so the texts are freed afterwards.
    if (session->uploadFile != nullptr) {
        fclose(session->uploadFile);
        session->uploadFile = nullptr;
        unlink(upload_on_host(session->uploadTemp).c_str());
    }
    DropHead(session);
    free(session->uploadPath);
    free(session->uploadTemp);
    free(session->uploadBoundary);
    // With null pointers a second call does nothing harmful, which matters because Fail already
    // releases the upload while the session lives on.
    session->uploadPath = nullptr;
    session->uploadTemp = nullptr;
    session->uploadBoundary = nullptr;
}
