/*
 * Carries out the requests that do more than send a file: restarts, the reboot, robot commands,
 * the camera frame and the blackbox archive. The router calls these functions after matching the
 * request's prefix, and they rely on that prefix when they cut out their arguments. Answers are
 * queued on the connection and marked to close once sent, so an action that ends the process first
 * gives the queue a chance to empty. The two downloads share one loop that copies a program's
 * output to the connection.
 */
#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/log.h"
#include "console/settings.h"
#include "http/http_server.h"
#include "http/http_text.h"
#include "json/json_link.h"
#include "osal/host.h"
#include "rd2/rd2.h"

namespace {

// Has to agree with the "bs=153600" in the dd command of http_camera_frame.
constexpr int kCameraFrameBytes = 153600;

// The programs a restart request may name: this server and the SSH server it installs.
const char* const kRestartable[] = {"webhostd", "dropbearmulti"};

// Position in kCleanModes of the mode last asked for; -1 until the first "mode" request reads it
// from the robot's status.
int g_iCleanModeIndex = -1;

// The order here is the order in which "mode" steps through them.
const char* const kCleanModes[3] = {"ZZ", "SB", "SPOT"};

// The whole name has to match, because RestartBeside joins it into command lines.
bool Restartable(const std::string& name) {
    for (const char* program : kRestartable) {
        if (name == program)
            return true;
    }
    return false;
}

// Decodes the query of "/json.cgi?" and stops right after the brace that closes the first one.
std::string DecodeCommand(const char* query) {
    const std::string decoded = http_decode(query, 510, false);
    std::string command;
    int depth = 0;
    for (char c : decoded) {
        command += c;
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            // In {"A":{"B":1}} the depth rises to 2, the first closing brace lowers it to 1 and
            // the second ends the command. Text without braces, such as "turbo", comes through
            // whole.
            if (depth <= 1)
                break;
            --depth;
        }
    }
    return command;
}

// Fills the format with the opposite of the present status. A status that is missing or is not
// "true" in any letter case counts as off, so "true" is asked for.
std::string Toggle(const char* format, const char* statusName) {
    const char* value = json_status(statusName);
    char acCommand[128];
    snprintf(acCommand, sizeof(acCommand), format,
             value != nullptr && strcasecmp(value, "true") == 0 ? "false" : "true");
    return acCommand;
}

std::string NextCleanMode() {
    if (g_iCleanModeIndex < 0) {
        const char* mode = json_status("MODE");
        // 3 stands for a mode that is missing or not in the list; the step below turns it into 0,
        // the first mode.
        g_iCleanModeIndex = 3;
        for (int i = 0; i < 3 && mode != nullptr; ++i) {
            if (strcasecmp(mode, kCleanModes[i]) == 0)
                g_iCleanModeIndex = i;
        }
    }
    // A status of "SB" gives index 1, so this request asks for "SPOT" and the next one wraps round
    // to "ZZ". After the first request the status is not read again.
    g_iCleanModeIndex = g_iCleanModeIndex >= 2 ? 0 : g_iCleanModeIndex + 1;
    return std::string("{\"COMMAND\":{\"CLEAN_MODE\":\"CLEAN_") + kCleanModes[g_iCleanModeIndex] + "\"}}";
}

// Streams a program's output: at most `limit` bytes (0: all), flushing above `flushAbove`.
int StreamCommand(Connection* connection, FILE* output, int limit, int flushAbove) {
    char acBlock[5000];
    int written = 0;
    while (limit == 0 || written < limit) {
        int wanted = sizeof(acBlock);
        // A limit of 153600 is read as 30 full blocks of 5000 bytes and a last one of 3600.
        if (limit != 0 && limit - written < wanted)
            wanted = limit - written;
        const int got = static_cast<int>(fread(acBlock, 1, wanted, output));
        if (got <= 0)
            break;
        rd2_write(connection, acBlock, got);
        written += got;
        // Sending along the way keeps a long output from piling up in the connection's queue.
        if (rd2_pending(connection) > flushAbove)
            rd2_flush(connection);
        // fread returns less than asked at the end or on an error, so another read would bring
        // nothing.
        if (limit != 0 && got < wanted)
            break;
    }
    return written;
}

// Stops the program, waits a second and starts it again in a child process of its own, so that
// the server goes on serving while the program runs. The child holds none of the server's
// sockets (a closed connection must not stay open in it) and waits for its own commands; the
// server does not wait for it (children are not kept: SIGCHLD is ignored).
void RestartBeside(const std::string& name) {
    const pid_t pid = fork();
    if (pid < 0) {
        http_log(eLOG_HTTP, "restart of '%s' failed: no process\r\n", name.c_str());
        return;
    }
    // The server's own process returns here; the rest runs in the child.
    if (pid != 0)
        return;
    // Descriptors 0 to 2 stay open for the commands started below.
    close_range(3, ~0U, 0);
    // An ignored SIGCHLD is inherited through fork, and while it is ignored a finished command
    // leaves no exit status to wait for.
    signal(SIGCHLD, SIG_DFL);
    HOST_RunCommand(("killall " + name).c_str());
    sleep(1);
    HOST_RunCommand(name.c_str());
    // _exit skips the exit handlers and buffered output that the child copied from the server.
    _exit(0);
}

std::string OnHost(const char* robotPath) {
    char acPath[PATH_MAX];
    return HOST_ResolvePath(robotPath, acPath, sizeof(acPath)) != nullptr ? acPath : "";
}

}  // namespace

void http_restart(Connection* connection, const std::string& request) {
    const size_t begin = request.find('?') + 1;
    // The name runs from the "?" to the first blank or line end: "GET /restart?webhostd HTTP/1.1"
    // gives "webhostd".
    const std::string name = request.substr(begin, request.find_first_of(" \r\n", begin) - begin);
    const bool bAllowed = Restartable(name);
    http_html_header(connection);
    rd2_printf(connection, "<html><title>QM4471</title><body><h4>restart of %s %s</h4></body></html>",
               http_escape_html(name).c_str(), bAllowed ? "inititiated" : "refused");
    rd2_close_when_sent(connection);
    if (!bAllowed) {
        http_log(eLOG_HTTP, "restart of '%s' refused: not a program of this server\r\n", name.c_str());
        return;
    }
    if (name == "webhostd") {
        // The page above is still queued, and a successful main_reexec does not return to send it.
        rd2_run_for(1000);
        main_reexec();
        return;
    }
    RestartBeside(name);
}

void http_reboot(Connection* connection) {
    http_html_header(connection);
    rd2_write_text(connection,
                   "<html><title>QM4471</title><b>reboot of dustrell inititiated, please wait ...</b>");
    rd2_close_when_sent(connection);
    // Pushes the page out before the command that takes the system down.
    rd2_flush(connection);
    HOST_RunCommand("reboot");
}

void http_robot_command(Connection* connection, const std::string& request) {
    // "turbo", "repeat" and "mode" are short forms that become full JSON commands here; other text
    // goes to json_send as decoded.
    std::string command = DecodeCommand(request.c_str() + strlen("GET /json.cgi?"));
    if (command == "turbo")
        command = Toggle("{\"COMMAND\":{\"TURBO\":\"%s\"}}", "TURBO");
    else if (command == "repeat")
        command = Toggle("{\"COMMAND\":{\"REPEAT\":\"%s\"}}", "REPEAT");
    else if (command == "mode")
        command = NextCleanMode();
    const int result = json_send(command.c_str());
    http_html_header(connection);
    // The command comes from the request, so it is escaped before it becomes part of the page.
    rd2_printf(connection,
               "<html><title>QM4471</title><body><h4> %s inititiated</h4>retcode : %d<br></body></html>",
               http_escape_html(command).c_str(), result);
    rd2_close_when_sent(connection);
}

void http_camera_frame(Connection* connection) {
    http_header(connection);
    rd2_write_text(connection, "Content-Type: application/octet-stream\r\n\r\n");
    // Has to be paired with rd2_resume_others on every way out, which is why a command that fails
    // to start does not return early.
    rd2_pause_others(connection, 0);
    const std::string line = "dd if=" + OnHost("/dev/camclone") + " bs=153600 count=1 2>/dev/null";
    FILE* output = HOST_OpenCommand(line.c_str(), "r");
    int written = 0;
    if (output != nullptr) {
        written = StreamCommand(connection, output, kCameraFrameBytes, 200000);
        HOST_CloseCommand(output);
    }
    rd2_flush(connection);
    rd2_resume_others(connection, 0);
    rd2_close_when_sent(connection);
    http_log(eLOG_HTTP, "%p camera yuv image: %d bytes written\r\n", static_cast<void*>(connection), written);
}

void http_blackbox_archive(Connection* connection, const std::string& request) {
    const std::string folder = OnHost("/usr/data/blackbox");
    const std::string line = "tar cf - '" + folder + "' | gzip";
    // The folder stands between single quotes in the shell line; a quote in its path would end
    // them early, so such a path takes the error answer.
    FILE* output = folder.find('\'') == std::string::npos ? HOST_OpenCommand(line.c_str(), "r") : nullptr;
    if (output == nullptr) {
        http_html_header(connection);
        rd2_printf(connection,
                   "<html><title>QM4471</title><html><body>unknown REQUEST!</body></html>%s</body></html>",
                   http_escape_html(request).c_str());
        return;
    }
    // Written after the program has started, because the error page above sends a header of its
    // own.
    http_header(connection);
    rd2_write_text(connection, "Content-Type: application/octet-stream\r\n\r\n");
    StreamCommand(connection, output, 0, 100000);
    HOST_CloseCommand(output);
    rd2_close_when_sent(connection);
}

void http_unknown_request(Connection* connection, const std::string& request) {
    http_html_header(connection);
    rd2_write_text(connection, "<html><title>QM4471</title><html><body>unknown REQUEST!</body></html>");
    // Escaped so that markup in the request is shown as text.
    const std::string shown = http_escape_html(request);
    rd2_write(connection, shown.data(), static_cast<int>(shown.size()));
    rd2_write_text(connection, "</body></html>");
    rd2_close_when_sent(connection);
    http_log(eLOG_HTTP, "*** done - closed\r\n");
}
