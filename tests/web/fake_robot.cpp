/*
 * Plays the robot's end of a link over loopback TCP, with handshakes on port 4002 and commands on
 * port 4000. A thread of its own accepts connections, cuts the byte streams into frames, records
 * them and answers connection requests. The test's thread reads the records, waits for commands,
 * sends frames back or drops the command connection. m_oMutex guards the client sockets and the
 * records, which both threads use.
 */
#include "web/fake_robot.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "support/poll_for.h"

namespace web_test {

namespace {

// Gives -1 when the port cannot be taken. poll ignores negative descriptors, so the robot then
// runs without seeing connections there.
int Listen(int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<unsigned short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(s, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) != 0 || listen(s, 4) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// Takes the complete frames off the front of `rest`.
std::vector<LinkFrame> TakeFrames(std::string& rest) {
    std::vector<LinkFrame> frames;
    while (rest.size() >= 12) {
        // The length is in bytes 8 and 9, low byte first: 44 and 1 give 44 + 256 = 300, a frame of
        // 312 bytes with its header. The casts keep bytes above 127 from turning negative.
        const size_t length =
            static_cast<unsigned char>(rest[8]) | (static_cast<unsigned char>(rest[9]) << 8);
        // An incomplete frame stays in `rest` until later input completes it.
        if (rest.size() < 12 + length)
            break;
        frames.push_back({rest.substr(0, 12), rest.substr(12, length)});
        rest.erase(0, 12 + length);
    }
    return frames;
}

}  // namespace

std::string CFakeRobot::Frame(const std::string& text) {
    // The header has 12 bytes: eight fixed ones, the text length with its low byte first, and two
    // zeros. Two length bytes allow for texts of at most 65535 bytes.
    std::string frame = {13, 4, 0, 0, 0, 0, 1, 0};
    frame += static_cast<char>(text.size() & 0xFF);
    frame += static_cast<char>(text.size() >> 8);
    frame += std::string(2, '\0');
    return frame + text;
}

CFakeRobot::CFakeRobot(int refusals)
    : m_iRefusals(refusals), m_iHandshakeListener(Listen(4002)), m_iCommandListener(Listen(4000)) {
    // Started in the body, when the members Run uses are initialised and both ports have been set
    // up.
    m_oThread = std::thread([this] { Run(); });
}

CFakeRobot::~CFakeRobot() {
    // The thread must have ended before the sockets are closed, as it may still be using them;
    // after the join no lock is needed.
    m_bStop = true;
    m_oThread.join();
    for (int s : m_vecHandshakes)
        close(s);
    for (int s : {m_iCommand, m_iHandshakeListener, m_iCommandListener}) {
        if (s >= 0)
            close(s);
    }
}

void CFakeRobot::Run() {
    while (!m_bStop) {
        // Built anew each round, with the listeners fixed at 0 and 1 and the clients from 2 on. A
        // connection accepted in this round is first polled in the next.
        std::vector<struct pollfd> polls = {{m_iHandshakeListener, POLLIN, 0},
                                            {m_iCommandListener, POLLIN, 0}};
        {
            std::lock_guard<std::mutex> lock(m_oMutex);
            for (int s : m_vecHandshakes)
                polls.push_back({s, POLLIN, 0});
            if (m_iCommand >= 0)
                polls.push_back({m_iCommand, POLLIN, 0});
        }
        // Waits without the lock, so the test's thread can work meanwhile; the 50 ms limit lets
        // the loop notice m_bStop and new sockets.
        if (poll(polls.data(), polls.size(), 50) <= 0)
            continue;
        std::lock_guard<std::mutex> lock(m_oMutex);
        if (polls[0].revents & POLLIN)
            m_vecHandshakes.push_back(accept(m_iHandshakeListener, nullptr, nullptr));
        if (polls[1].revents & POLLIN) {
            const int s = accept(m_iCommandListener, nullptr, nullptr);
            // Only one command connection is held at a time; a further one is accepted and closed
            // at once.
            if (m_iCommand >= 0)
                close(s);
            else
                m_iCommand = s;
        }
        for (size_t i = 2; i < polls.size(); ++i) {
            const int fd = polls[i].fd;
            // CloseCommand may have closed a socket during the wait, so only those the robot still
            // holds are read.
            const bool bKnown = fd == m_iCommand || std::find(m_vecHandshakes.begin(), m_vecHandshakes.end(),
                                                              fd) != m_vecHandshakes.end();
            if (bKnown && (polls[i].revents & (POLLIN | POLLHUP)))
                Receive(fd, fd == m_iCommand);
        }
    }
}

// Run calls this with m_oMutex held, so it must not lock the mutex again.
void CFakeRobot::Receive(int socket, bool command) {
    char buffer[8192];
    const ssize_t got = recv(socket, buffer, sizeof(buffer), 0);
    // Zero is the peer's hang-up and a negative value an error; either way the socket is closed
    // and forgotten, so Run stops polling it.
    if (got <= 0) {
        close(socket);
        if (command) {
            m_iCommand = -1;
        } else {
            for (auto it = m_vecHandshakes.begin(); it != m_vecHandshakes.end(); ++it) {
                if (*it == socket) {
                    m_vecHandshakes.erase(it);
                    break;
                }
            }
        }
        return;
    }
    // One recv may bring part of a frame or several, so the bytes are gathered here and only whole
    // frames are handled.
    std::string& rest = command ? m_strCommandRest : m_strHandshakeRest;
    rest.append(buffer, got);
    for (const LinkFrame& frame : TakeFrames(rest)) {
        if (command) {
            m_vecCommandFrames.push_back(frame);
            continue;
        }
        m_vecHandshakeTexts.push_back(frame.text);
        if (frame.text == "{\"CONNECT\":\"REQUEST\"}") {
            // With refusals of 2, the first two requests get DISABLE and the third gets ENABLE.
            const bool bRefuse = m_iRefusals > 0;
            if (bRefuse)
                --m_iRefusals;
            const std::string answer =
                Frame(bRefuse ? "{\"CONNECT\":\"DISABLE\"}" : "{\"CONNECT\":\"ENABLE\"}");
            // Without MSG_NOSIGNAL, a peer that has already gone would end the whole test process
            // with SIGPIPE.
            send(socket, answer.data(), answer.size(), MSG_NOSIGNAL);
        }
    }
}

std::vector<std::string> CFakeRobot::HandshakeTexts() {
    std::lock_guard<std::mutex> lock(m_oMutex);
    return m_vecHandshakeTexts;
}

std::vector<LinkFrame> CFakeRobot::CommandFrames() {
    std::lock_guard<std::mutex> lock(m_oMutex);
    return m_vecCommandFrames;
}

std::vector<std::string> CFakeRobot::CommandTexts() {
    std::vector<std::string> texts;
    // CommandFrames takes the lock and returns a copy, so this method must not hold the lock
    // itself.
    for (const LinkFrame& frame : CommandFrames())
        texts.push_back(frame.text);
    return texts;
}

// Looks through all commands recorded since the start, so a text that came before the call counts
// too.
bool CFakeRobot::WaitCommand(const std::string& text, int timeoutMs) {
    return test_support::PollFor(
        [&] {
            for (const std::string& received : CommandTexts()) {
                if (received == text)
                    return true;
            }
            return false;
        },
        timeoutMs);
}

bool CFakeRobot::CommandConnected() {
    std::lock_guard<std::mutex> lock(m_oMutex);
    return m_iCommand >= 0;
}

// Sends the frames as one run of bytes, or in two pieces to test how the peer joins them. Two
// texts of 5 bytes make 34 bytes: a cutAt of 20 sends the first frame and 3 bytes of the second,
// then the other 14. A cutAt of 0, or of 34 and more, sends everything at once.
void CFakeRobot::SendFrames(const std::vector<std::string>& texts, size_t cutAt) {
    std::string bytes;
    for (const std::string& text : texts)
        bytes += Frame(text);
    int s = -1;
    {
        // Only the descriptor is read under the lock; sending and sleeping under it would hold up
        // Run.
        std::lock_guard<std::mutex> lock(m_oMutex);
        s = m_iCommand;
    }
    if (cutAt == 0 || cutAt >= bytes.size()) {
        send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        return;
    }
    send(s, bytes.data(), cutAt, MSG_NOSIGNAL);
    // The pause makes it likely that the peer reads the two pieces separately.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    send(s, bytes.data() + cutAt, bytes.size() - cutAt, MSG_NOSIGNAL);
}

void CFakeRobot::CloseCommand() {
    std::lock_guard<std::mutex> lock(m_oMutex);
    if (m_iCommand >= 0) {
        // Ends the connection for the peer at once, even while the poll in Run still refers to the
        // socket.
        shutdown(m_iCommand, SHUT_RDWR);
        close(m_iCommand);
        // Lets Run accept the next command connection.
        m_iCommand = -1;
    }
}

}  // namespace web_test
