/*
 * Plays the phone's end of the link over loopback TCP: it packs texts and files into frames of a
 * 12-byte header and a body, and unpacks the frames that come back. Connect has to succeed first;
 * senders and receivers then share its one socket. Frames are read strictly in order, so a file is
 * taken whole before the next answer. A receive that meets the end of the connection notes it for
 * WaitClosed.
 */
#include "link/link_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

CLinkClient::~CLinkClient() {
    Close();
}

bool CLinkClient::Connect(int port, int timeoutMs) {
    Close();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // A socket whose connect failed is not used again: each try gets a new one. The retries let a
    // test connect while the service is still opening its port.
    while (std::chrono::steady_clock::now() < deadline) {
        m_nSocket = socket(AF_INET, SOCK_STREAM, 0);
        struct sockaddr_in stAddress;
        memset(&stAddress, 0, sizeof(stAddress));
        stAddress.sin_family = AF_INET;
        stAddress.sin_port = htons(static_cast<uint16_t>(port));
        stAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(m_nSocket, reinterpret_cast<struct sockaddr*>(&stAddress), sizeof(stAddress)) == 0) {
            int on = 1;
            setsockopt(m_nSocket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
            m_bClosed = false;
            return true;
        }
        Close();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void CLinkClient::Close() {
    if (m_nSocket >= 0)
        close(m_nSocket);
    m_nSocket = -1;
}

std::vector<unsigned char> CLinkClient::Frame(const std::string& body, int type) {
    std::vector<unsigned char> frame(12 + body.size(), 0);
    frame[0] = 13;
    frame[1] = static_cast<unsigned char>(type);
    frame[6] = 1;
    // The body length is stored low byte first: 4084 is 0x0FF4, so byte 8 is 0xF4 and byte 9 is
    // 0x0F. Two bytes hold at most 65535.
    frame[8] = static_cast<unsigned char>(body.size() & 0xFF);
    frame[9] = static_cast<unsigned char>(body.size() >> 8);
    std::copy(body.begin(), body.end(), frame.begin() + 12);
    return frame;
}

// MSG_NOSIGNAL makes a send to a closed connection fail instead of raising SIGPIPE, which would
// end the test process. A partial send counts as failure.
bool CLinkClient::SendRaw(const std::vector<unsigned char>& bytes) {
    return m_nSocket >= 0 &&
           send(m_nSocket, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

bool CLinkClient::SendJSON(const std::string& text) {
    return SendRaw(Frame(text));
}

bool CLinkClient::ReadFully(unsigned char* buffer, size_t length, int timeoutMs) {
    size_t nRead = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (nRead < length) {
        // One deadline covers all pieces: each poll gets only the time that is left, so a slow
        // trickle of bytes cannot prolong the wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        struct pollfd stPoll = {m_nSocket, POLLIN, 0};
        if (poll(&stPoll, 1, static_cast<int>(left.count())) <= 0)
            return false;
        const ssize_t nResult = recv(m_nSocket, buffer + nRead, length - nRead, 0);
        // 0 is the peer's orderly close, a negative value an error; both count as closed, a
        // timeout does not.
        if (nResult <= 0) {
            m_bClosed = true;
            return false;
        }
        nRead += static_cast<size_t>(nResult);
    }
    return true;
}

bool CLinkClient::ReceiveFrame(Frame_t* frame, int timeoutMs) {
    unsigned char header[12];
    if (m_nSocket < 0 || !ReadFully(header, sizeof(header), timeoutMs))
        return false;
    frame->nType = header[1];
    frame->nNameLength = header[3];
    frame->nIndex = header[4] | (header[5] << 8);
    frame->nCount = header[6] | (header[7] << 8);
    const size_t length = header[8] | (header[9] << 8);
    frame->body.assign(length, '\0');
    // A frame without a body is complete after its header. Otherwise the timeout starts anew for
    // the body.
    return length == 0 || ReadFully(reinterpret_cast<unsigned char*>(&frame->body[0]), length, timeoutMs);
}

std::string CLinkClient::ReceiveJSON(int timeoutMs) {
    Frame_t frame;
    return ReceiveFrame(&frame, timeoutMs) ? frame.body : std::string();
}

bool CLinkClient::ReceiveFile(int* type, std::string* name, std::string* data, int timeoutMs) {
    Frame_t frame;
    if (!ReceiveFrame(&frame, timeoutMs) || frame.nIndex != 0 ||
        frame.nNameLength > static_cast<int>(frame.body.size()))
        return false;
    *type = frame.nType;
    *name = frame.body.substr(0, static_cast<size_t>(frame.nNameLength));
    *data = frame.body.substr(static_cast<size_t>(frame.nNameLength));
    for (int i = 1; i < frame.nCount;) {
        // The index check also advances i, so frames have to come as 1, 2, 3 without a gap. On
        // failure *data keeps what came before.
        Frame_t next;
        if (!ReceiveFrame(&next, timeoutMs) || next.nIndex != i++)
            return false;
        *data += next.body;
    }
    return true;
}

std::vector<std::vector<unsigned char>> CLinkClient::FileFrames(int type, const std::string& name,
                                                                const std::string& data) {
    constexpr size_t kBody = 4084;
    const std::string total = name + data;
    // A total that fills its last frame is followed by an empty one: 4084 bytes give 4084 / 4084 +
    // 1 = 2 frames, and an empty total still gives 1.
    const size_t count = total.size() / kBody + 1;
    std::vector<std::vector<unsigned char>> frames;
    for (size_t i = 0; i < count; ++i) {
        std::vector<unsigned char> frame =
            Frame(total.substr(std::min(total.size(), i * kBody), kBody), type);
        frame[3] = static_cast<unsigned char>(name.size());
        frame[4] = static_cast<unsigned char>(i & 0xFF);
        frame[5] = static_cast<unsigned char>(i >> 8);
        frame[6] = static_cast<unsigned char>(count & 0xFF);
        frame[7] = static_cast<unsigned char>(count >> 8);
        frames.push_back(frame);
    }
    return frames;
}

bool CLinkClient::WaitClosed(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_bClosed && std::chrono::steady_clock::now() < deadline) {
        unsigned char byte = 0;
        struct pollfd stPoll = {m_nSocket, POLLIN, 0};
        // The close shows only after the pending bytes are read, so they are read and thrown away
        // one at a time.
        if (poll(&stPoll, 1, 50) > 0 && recv(m_nSocket, &byte, 1, 0) <= 0)
            m_bClosed = true;
    }
    return m_bClosed;
}
