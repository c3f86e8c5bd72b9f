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
    // The next frame of any type: its packet type, name length, index and count, and its body.
    // False when none came within the time.
    struct Frame_t {
        int nType = 0;
        int nNameLength = 0;
        int nIndex = 0;
        int nCount = 0;
        std::string body;
    };
    bool ReceiveFrame(Frame_t* frame, int timeoutMs = 5000);
    // The next file the robot sends (its packets reassembled): its packet type, name and bytes.
    bool ReceiveFile(int* type, std::string* name, std::string* data, int timeoutMs = 10000);
    // The frames of a file as a client uploads it: packets of at most 4084 body bytes, the name
    // at the head of the first.
    static std::vector<std::vector<unsigned char>> FileFrames(int type, const std::string& name,
                                                              const std::string& data);
    // True when the robot closed the connection within the time.
    bool WaitClosed(int timeoutMs);

    static std::vector<unsigned char> Frame(const std::string& body, int type = 4);

private:
    // Reads exactly `length` bytes; false on a time-out or a close.
    bool ReadFully(unsigned char* buffer, size_t length, int timeoutMs);

    int m_nSocket = -1;
    bool m_bClosed = false;
};
