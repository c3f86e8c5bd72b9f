#pragma once
// A client of the robot's control link for the tests: a TCP connection on loopback that sends
// and receives the link's frames (12-byte header, then the body).
#include <string>
#include <vector>

class CLinkClient {
public:
    CLinkClient() = default;
    ~CLinkClient();
    CLinkClient(const CLinkClient&) = delete;
    CLinkClient& operator=(const CLinkClient&) = delete;

    // Connects to 127.0.0.1:port, retrying while the server is not up yet; false when it never is.
    bool Connect(int port, int timeoutMs = 10000);
    void Close();
    // Sends the text as one JSON frame.
    bool SendJSON(const std::string& text);
    // Sends bytes as they are.
    bool SendRaw(const std::vector<unsigned char>& bytes);
    // The body of the next JSON frame, or "" when none came within the time.
    std::string ReceiveJSON(int timeoutMs = 5000);
    // True when the robot closed the connection within the time.
    bool WaitClosed(int timeoutMs);

    static std::vector<unsigned char> Frame(const std::string& body, int type = 4);

private:
    // Reads exactly `length` bytes; false on a time-out or a close.
    bool ReadFully(unsigned char* buffer, size_t length, int timeoutMs);

    int m_nSocket = -1;
    bool m_bClosed = false;
};
