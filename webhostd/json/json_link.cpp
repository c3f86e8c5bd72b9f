#include "json/json_link.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "console/log.h"
#include "console/settings.h"
#include "json/json_frame.h"
#include "json/json_values.h"
#include "mail/mail.h"
#include "osal/host.h"
#include "rd2/rd2.h"

namespace {

constexpr int kRetryMs = 1000;
// Pause before a new handshake after the robot refused one (another control client holds 4000).
constexpr int kRefusedRetryMs = 5000;
constexpr int kMaxConnectNesting = 16;

Connection* g_poSession = nullptr;
Connection* g_poCommand = nullptr;
time_t g_tConnectedAt = 0;
Timer* g_poAliveTimer = nullptr;
Timer* g_poRetryTimer = nullptr;
unsigned char g_ucSequence = 0;

std::map<std::string, std::string> g_mapStatus;
std::string g_strBatteryPercent;
bool g_bBatteryKnown = false;
int g_iConnectionTime = -1;  // no command connection yet

// Bytes of a frame that a read cut off, kept for the next read.
std::string g_strSessionRest;
std::string g_strCommandRest;

struct ConnectSlot {
    bool done;
    Connection* connection;
};
ConnectSlot g_aoConnect[kMaxConnectNesting];
int g_iConnectDepth = 0;

void SessionOpen(Timer*, int);

// The link's times are the robot program's: a sped-up robot drops a client whose keep-alive
// comes on the machine's clock.
int LinkMs(int robotMs) {
    return static_cast<int>((HOST_ScaleDelayUs(robotMs * 1000LL) + 999) / 1000);
}

void ScheduleSessionOpen(int ms) {
    if (g_poRetryTimer == nullptr)
        g_poRetryTimer = rd2_timer_add(LinkMs(ms), SessionOpen, 0);
}

void ConnectResult(Connection* connection, int, int slot, void* argument) {
    g_aoConnect[slot].done = true;
    g_aoConnect[slot].connection = *static_cast<int*>(argument) == eCONNECT_OK ? connection : nullptr;
}

Connection* ConnectLocal(const char* port) {
    http_log(eLOG_JSON, "json: connect '%s:%s'\r\n", "127.0.0.1", port);
    if (g_iConnectDepth >= kMaxConnectNesting)
        return nullptr;
    const int slot = g_iConnectDepth++;
    g_aoConnect[slot] = {false, nullptr};
    rd2_connect("127.0.0.1", port, LinkMs(500), ConnectResult, slot);
    while (!g_aoConnect[slot].done)
        rd2_run_for(100);
    --g_iConnectDepth;
    return g_aoConnect[slot].connection;
}

// -1 when the connection could not take the frame.
int SendFrame(Connection* connection, const char* text) {
    const std::string frame = json_frame_encode(text, g_ucSequence);
    g_ucSequence = g_ucSequence >= 254 ? 0 : g_ucSequence + 1;
    if (rd2_write(connection, frame.data(), static_cast<int>(frame.size())) < 0)
        return -1;
    return rd2_flush_once(connection) < 0 ? -1 : 0;
}

// Appends a delivered piece to what was left over and calls `handle` with the body of every
// complete frame; the cut rest stays for the next piece. The frames are taken out first: a
// handler may run the event loop, which can deliver more.
template <typename Handler>
void ForEachFrame(std::string& rest, const ConnData* data, Handler handle) {
    rest.append(data->data, data->length);
    std::vector<std::string> texts;
    size_t position = 0;
    while (rest.size() - position >= kJsonFrameHeaderSize) {
        const int length = json_frame_body_length(rest.data() + position);
        if (length > kJsonMaxBody) {
            http_log(eLOG_JSON, "json: frame of %d bytes refused, input dropped\r\n", length);
            position = rest.size();
            break;
        }
        if (rest.size() - position < static_cast<size_t>(kJsonFrameHeaderSize + length))
            break;
        texts.push_back(rest.substr(position + kJsonFrameHeaderSize, length));
        position += kJsonFrameHeaderSize + length;
    }
    rest.erase(0, position);
    for (const std::string& text : texts)
        handle(text);
}

// The robot's texts compared whole are named without their closing brace.
std::string WithoutLastByte(const std::string& body) {
    return body.empty() ? body : body.substr(0, body.size() - 1);
}

// A new state reaches the mail watcher before the later values of the same message are taken.
void TakeValues(const std::string& body) {
    static const std::vector<std::string> kNames = {"ROBOT_STATE", "TURBO",    "REPEAT", "BATT",
                                                    "MODE",        "NICKNAME", "VERSION"};
    for (const auto& value : json_status_values(body, kNames)) {
        g_mapStatus[value.first] = value.second;
        if (value.first == "ROBOT_STATE")
            mail_robot_state(value.second.c_str());
    }
}

void Alive(Timer*, int) {
    g_poAliveTimer = nullptr;
    if (g_poCommand != nullptr)
        SendFrame(g_poCommand, "{\"SESSION\":\"ALIVE\"}");
    g_poAliveTimer = rd2_timer_add(LinkMs(5000), Alive, 0);
}

void CommandData(Connection*, int, int, void* argument) {
    http_log(eLOG_JSON, "json: cmdline Data received\r\n");
    g_iConnectionTime = static_cast<int>(time(nullptr) - g_tConnectedAt);
    ForEachFrame(g_strCommandRest, static_cast<ConnData*>(argument), [](const std::string& body) {
        const std::string text = WithoutLastByte(body);
        http_log(eLOG_JSON, "json: %s\r\n", text.c_str());
        if (text == "{\"SESSION\":\"CHECK_POSITIVE\"") {
            if (g_poCommand != nullptr)
                SendFrame(g_poCommand, "{\"DIAGNOSIS\":{\"RECENT\":\"REQUEST\"}}");
            return;
        }
        if (text == "{\"DIAGNOSIS\":{\"RECENT\":\"false\"}")
            return;
        TakeValues(body);
    });
    const auto battery = g_mapStatus.find("BATT");
    if (battery != g_mapStatus.end()) {
        char acPercent[16];
        snprintf(acPercent, sizeof(acPercent), "%d", atoi(battery->second.c_str()) * 20);
        g_strBatteryPercent = acPercent;
        g_bBatteryKnown = true;
    }
}

void CommandClosed(Connection*, int, int, void*) {
    g_poCommand = nullptr;
    g_strCommandRest.clear();
    g_iConnectionTime = -1;
    http_log(eLOG_JSON, "json: cmdline disconnected\r\n");
    Connection* session = g_poSession;
    g_poSession = nullptr;
    if (session != nullptr)
        rd2_close(session);
    SessionOpen(nullptr, 0);
}

// The robot did not open the command port for us: give the session up and ask again later.
void SessionRefused() {
    Connection* session = g_poSession;
    g_poSession = nullptr;
    if (session != nullptr)
        rd2_close(session);
    ScheduleSessionOpen(kRefusedRetryMs);
}

void SessionData(Connection*, int, int, void* argument) {
    const ConnData* data = static_cast<ConnData*>(argument);
    if (http_log_wanted(eLOG_JSON)) {
        const std::string shown =
            data->length > kJsonFrameHeaderSize
                ? std::string(data->data + kJsonFrameHeaderSize, data->length - kJsonFrameHeaderSize)
                : std::string("....");
        http_log(eLOG_JSON, "json: session Data received '%s'\r\n", shown.c_str());
    }
    bool bRefused = false;
    ForEachFrame(g_strSessionRest, data, [&bRefused](const std::string& body) {
        const std::string text = WithoutLastByte(body);
        http_log(eLOG_DEBUG, "session: %s\r\n", text.c_str());
        if (text != "{\"CONNECT\":\"ENABLE\"") {
            bRefused = bRefused || (g_poCommand == nullptr && text.compare(0, 11, "{\"CONNECT\":") == 0);
            return;
        }
        if (g_poCommand != nullptr)
            return;
        Connection* command = ConnectLocal("4000");
        if (command == nullptr) {
            bRefused = true;
            return;
        }
        g_poCommand = command;
        g_iConnectionTime = 0;
        g_tConnectedAt = time(nullptr);
        rd2_add_callback(command, eCONN_READABLE, rd2_read, 0);
        rd2_add_callback(command, eCONN_DATA, CommandData, 0);
        rd2_add_callback(command, eCONN_RELEASED, CommandClosed, 0);
        if (g_poAliveTimer == nullptr)
            g_poAliveTimer = rd2_timer_add(LinkMs(2000), Alive, 0);
        http_log(eLOG_JSON, "json: cmd connected\r\n");
    });
    if (bRefused)
        SessionRefused();
}

void SessionClosed(Connection* connection, int, int, void*) {
    if (connection != g_poSession)
        return;
    g_poSession = nullptr;
    g_strSessionRest.clear();
    http_log(eLOG_JSON, "json: session disconnected\r\n");
    // Lost before the robot opened the command port: nothing else would ask again.
    if (g_poCommand == nullptr)
        ScheduleSessionOpen(kRefusedRetryMs);
}

void SessionOpen(Timer* timer, int) {
    if (timer != nullptr)
        g_poRetryTimer = nullptr;
    // A retry planned while the command port was being opened is not needed any more.
    if (g_poSession != nullptr || g_poCommand != nullptr)
        return;
    Connection* session = ConnectLocal("4002");
    if (session == nullptr) {
        ScheduleSessionOpen(kRetryMs);
        return;
    }
    g_poSession = session;
    g_strSessionRest.clear();
    rd2_add_callback(session, eCONN_READABLE, rd2_read, 0);
    rd2_add_callback(session, eCONN_DATA, SessionData, 0);
    rd2_add_callback(session, eCONN_RELEASED, SessionClosed, 0);
    SendFrame(session, "{\"CONNECT\":\"REQUEST\"}");
    http_log(eLOG_JSON, "json: session connected\r\n");
}

}  // namespace

void json_start() {
    SessionOpen(nullptr, 0);
}

int json_send(const char* text) {
    if (text == nullptr)
        return 0;
    if (strlen(text) > 512)
        return -1;
    if (*text == '\0')
        return 0;
    // A command the robot never got is a failure for the page that asked, not a success.
    if (g_poCommand == nullptr || SendFrame(g_poCommand, text) < 0) {
        http_log(eLOG_JSON, "json: no link to the robot, '%s' not sent\r\n", text);
        return -1;
    }
    return 0;
}

const char* json_status(const char* name) {
    const auto it = g_mapStatus.find(name);
    return it != g_mapStatus.end() ? it->second.c_str() : nullptr;
}

const char* json_battery_percent() {
    return g_bBatteryKnown ? g_strBatteryPercent.c_str() : nullptr;
}

int json_connection_time() {
    return g_iConnectionTime;
}
