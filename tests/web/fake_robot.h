#pragma once
// A small stand-in for the robot program's side of the JSON link: the handshake port 4002 and
// the command port 4000 on 127.0.0.1, speaking the 12-byte frame header.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace web_test {

struct LinkFrame {
    std::string header;  // the 12 header bytes as received
    std::string text;    // the JSON text
};

class CFakeRobot {
public:
    // Answers the first `refusals` handshake requests with DISABLE, later ones with ENABLE.
    explicit CFakeRobot(int refusals = 0);
    ~CFakeRobot();

    std::vector<std::string> HandshakeTexts();
    std::vector<LinkFrame> CommandFrames();
    std::vector<std::string> CommandTexts();
    bool WaitCommand(const std::string& text, int timeoutMs = 10000);
    bool CommandConnected();
    // Sends frames on the command connection; with `cutAt` > 0 the bytes go out in two writes
    // cut at that offset, with a pause between them.
    void SendFrames(const std::vector<std::string>& texts, size_t cutAt = 0);
    void CloseCommand();

    static std::string Frame(const std::string& text);

private:
    void Run();
    void Receive(int socket, bool command);

    int m_iRefusals;
    int m_iHandshakeListener;
    int m_iCommandListener;
    int m_iCommand = -1;
    std::vector<int> m_vecHandshakes;
    std::atomic<bool> m_bStop{false};
    std::mutex m_oMutex;
    std::vector<std::string> m_vecHandshakeTexts;
    std::vector<LinkFrame> m_vecCommandFrames;
    std::string m_strHandshakeRest;
    std::string m_strCommandRest;
    std::thread m_oThread;
};

}  // namespace web_test
