/*
 * Carries frames over a TCP byte stream as records: two marker bytes, a four-byte length and the
 * payload. Open only stores the address; Connect parses it, then either listens and accepts the
 * configured client or dials the server, and Reconnect repeats just the part that was lost.
 * Receive feeds bytes through a stage machine whose state outlives the call, so a record may
 * arrive over several calls. Send may run on another thread; the connection lock keeps the socket
 * from being closed or replaced while a record is written.
 */
#include "link/tcp_connect.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "link/link_wait.h"
#include "osac/name_copy.h"
#include "osal/debug.h"
#include "osal/socket.h"
#include "registry/class_entry.h"

namespace {

constexpr int kSocketBuffer = 4096;
constexpr int kBacklog = 128;
constexpr uint8_t kPreamble = 0xAA;
constexpr uint8_t kSecond = 0x55;
// Two marker bytes and four length bytes.
constexpr int kHeaderBytes = 6;

void SetNoDelay(int socket) {
    // Without this, TCP may hold a small record back until earlier data is acknowledged.
    int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

int CreateSocket() {
    const int nSocket = SOCK_Create(eSOCK_TCP);
    if (nSocket >= 0) {
        // Set right after creation, because TCP takes buffer sizes into account for a connection
        // only if they are set before connect or listen.
        SOCK_SetSendBufferSize(nSocket, kSocketBuffer);
        SOCK_SetReceiveBufferSize(nSocket, kSocketBuffer);
    }
    return nSocket;
}

// Every byte, retrying short writes: `length`, or the failed write's result (0 or -1).
int WriteAll(int socket, const char* data, int length) {
    int nDone = 0;
    while (nDone < length) {
        const int n = SOCK_Send(socket, data + nDone, length - nDone);
        // A signal before anything was written: the same bytes are tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n;
        nDone += n;
    }
    return length;
}

bool IsTimeout(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == ETIMEDOUT;
}

}  // namespace

CTcpConnect::CTcpConnect()
    : m_nBaseSocket(-1),
      m_nConnection(-1),
      m_nConnected(0),
      m_pcAddress(nullptr),
      m_sAddress(),
      m_nParsed(0),
      m_nServer(0),
      m_eStage(eSTAGE_PREAMBLE),
      m_abLength(),
      m_nLengthBytes(0),
      m_nLength(0),
      m_nDone(0) {}

CTcpConnect::~CTcpConnect() {
    CloseAll();
    OSAC::FreeName(m_pcAddress);
}

int CTcpConnect::Open(const char* address) {
    OSAC::FreeName(m_pcAddress);
    m_pcAddress = OSAC::CopyName(address != nullptr ? address : "", "m_pcAddress", __func__, __LINE__);
    // Makes the next Reconnect go through Connect, which parses the new address. Sockets already
    // open are left alone until then.
    m_nParsed = 0;
    return 0;
}

int CTcpConnect::Close() {
    CloseAll();
    return 0;
}

const char* CTcpConnect::GetName() {
    return m_pcAddress != nullptr ? m_pcAddress : "";
}

int CTcpConnect::ParseAddress() {
    if (LINK_ParseNetAddress(GetName(), &m_sAddress) != 0) {
        DEBG_Print(eDEBG_ERROR, "CTcpConnect: wrong address (%s).\n", GetName());
        return -1;
    }
    m_nServer = m_sAddress.m_nServer;
    // AcceptClient compares each peer with this address; left at zero it would match no real host.
    if (m_nServer && !m_sAddress.m_nHasClient) {
        DEBG_Print(eDEBG_ERROR, "CTcpConnect(%s): a server needs the address of its client.\n", GetName());
        return -1;
    }
    m_nParsed = 1;
    return 0;
}

int CTcpConnect::Connect() {
    CloseAll();
    if (ParseAddress() != 0)
        return -1;
    // The listener stays open when no client is waiting yet. The result is then -1, and a later
    // Reconnect can accept one.
    if (m_nServer)
        return OpenListener() == 0 ? AcceptClient() : -1;
    return ConnectToServer(true);
}

int CTcpConnect::Reconnect() {
    if (!m_nParsed)
        return Connect();
    if (!m_nServer) {
        CloseAll();
        return ConnectToServer(false);
    }
    // Only the connection goes; the listener stays, so clients already queued on it are not lost.
    CloseConnection();
    // A listener that could not be set up before (its port still taken) is tried again.
    if (m_nBaseSocket < 0 && OpenListener() != 0)
        return -1;
    if (AcceptClient() != 0)
        return -1;
    DEBG_Print(eDEBG_INFO, "\n\n\nCTcpConnect::Clinet Reaccepted.\n\n\n");
    return 0;
}

int CTcpConnect::OpenListener() {
    const int nSocket = CreateSocket();
    if (nSocket < 0)
        return -1;
    // A restarted server must get its port back while connections of its last run linger.
    int on = 1;
    setsockopt(nSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    struct sockaddr_in local = m_sAddress.m_sServer;
    if (SOCK_Bind(nSocket, reinterpret_cast<struct sockaddr*>(&local), sizeof(local)) != 0 ||
        SOCK_Listen(nSocket, kBacklog) != 0) {
        DEBG_Print(eDEBG_ERROR, "CTcpConnect(%s): cannot listen (%d).\n", GetName(), errno);
        SOCK_Close(nSocket);
        return -1;
    }
    // Stored only once it listens, so a negative value tells Reconnect that the listener must
    // still be set up.
    m_nBaseSocket = nSocket;
    return 0;
}

int CTcpConnect::AcceptClient() {
    // With blocking off, accept fails at once when the queue is empty. That ends the loop with -1
    // instead of holding the caller until a client appears.
    SOCK_SetBlockingEnable(m_nBaseSocket, 0);
    int nResult = -1;
    for (;;) {
        struct sockaddr_in from;
        int nFromLength = sizeof(from);
        const int nSocket =
            SOCK_Accept(m_nBaseSocket, reinterpret_cast<struct sockaddr*>(&from), &nFromLength);
        if (nSocket < 0) {
            // A signal, or a peer that gave up while queued, says nothing about the next
            // connection in the queue.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            break;
        }
        if (from.sin_addr.s_addr != m_sAddress.m_sClient.s_addr) {
            char acFrom[INET_ADDRSTRLEN];
            DEBG_Print(eDEBG_INFO, "CTcpConnect(%s): connection from %s refused.\n", GetName(),
                       LINK_AddressText(from.sin_addr, acFrom, sizeof(acFrom)));
            SOCK_Close(nSocket);
            continue;
        }
        SetNoDelay(nSocket);
        UseConnection(nSocket);
        nResult = 0;
        break;
    }
    SOCK_SetBlockingEnable(m_nBaseSocket, 1);
    return nResult;
}

int CTcpConnect::ConnectToServer(bool report) {
    const int nSocket = CreateSocket();
    if (nSocket < 0)
        return -1;
    struct sockaddr_in local;
    memset(&local, 0, sizeof(local));
    local.sin_family = AF_INET;
    local.sin_addr = m_sAddress.m_sClient;
    struct sockaddr_in server = m_sAddress.m_sServer;
    // The bind fixes the local address when a client host is configured. The port stays 0 from the
    // memset, so the system picks one.
    if ((m_sAddress.m_nHasClient &&
         SOCK_Bind(nSocket, reinterpret_cast<struct sockaddr*>(&local), sizeof(local)) != 0) ||
        SOCK_Connect(nSocket, reinterpret_cast<struct sockaddr*>(&server), sizeof(server)) != 0) {
        DEBG_Print(eDEBG_INFO, "CTcpSokcet::Open::Connect Error(%d).\n", errno);
        SOCK_Close(nSocket);
        return -1;
    }
    if (report)
        DEBG_Print(eDEBG_INFO, "CTcpConnect::Connected.\n");
    SetNoDelay(nSocket);
    // On the client side both fields hold the same descriptor. CloseConnection clears the two
    // together, so CloseAll does not close it a second time.
    m_nBaseSocket = nSocket;
    UseConnection(nSocket);
    return 0;
}

void CTcpConnect::UseConnection(int socket) {
    std::lock_guard<std::mutex> lock(m_oConnectionLock);
    m_nConnection = socket;
    // A record cut off on the old connection must not be continued with bytes of the new one.
    m_eStage = eSTAGE_PREAMBLE;
    m_nConnected = 1;
}

void CTcpConnect::CloseConnection() {
    // Read without the lock, which a blocked send may be holding at this moment.
    const int nSocket = m_nConnection;
    if (nSocket < 0)
        return;
    // Wakes a send that blocks on the dead connection, so that the lock below comes free.
    shutdown(nSocket, SHUT_RDWR);
    std::lock_guard<std::mutex> lock(m_oConnectionLock);
    SOCK_Close(nSocket);
    if (m_nBaseSocket == nSocket)
        m_nBaseSocket = -1;
    m_nConnection = -1;
    m_nConnected = 0;
}

// After CloseConnection a client has no base socket left, so the second step concerns a server's
// listener.
void CTcpConnect::CloseAll() {
    CloseConnection();
    if (m_nBaseSocket >= 0) {
        SOCK_Close(m_nBaseSocket);
        m_nBaseSocket = -1;
    }
}

// The time-out parameter is unnamed and has no effect here.
int CTcpConnect::Send(const void* data, int length, int) {
    if (length < 0 || (data == nullptr && length > 0))
        return -1;
    std::lock_guard<std::mutex> lock(m_oConnectionLock);
    // 0 reports a lost link, as it does in Receive.
    if (!m_nConnected || m_nConnection < 0)
        return 0;
    // Header and payload are joined in one buffer, so they go out in one write and not as a small
    // segment followed by a second one. The buffer is a member shared by all senders, so it is
    // touched only under the lock.
    m_oRecord.resize(kHeaderBytes + static_cast<size_t>(length));
    const uint32_t nLength = static_cast<uint32_t>(length);
    // The length goes low byte first: 300 is sent as 0x2C, 0x01, 0x00, 0x00.
    const uint8_t abHeader[kHeaderBytes] = {kPreamble,
                                            kSecond,
                                            static_cast<uint8_t>(nLength),
                                            static_cast<uint8_t>(nLength >> 8),
                                            static_cast<uint8_t>(nLength >> 16),
                                            static_cast<uint8_t>(nLength >> 24)};
    memcpy(m_oRecord.data(), abHeader, kHeaderBytes);
    if (length > 0)
        memcpy(m_oRecord.data() + kHeaderBytes, data, length);
    const int nWritten = WriteAll(m_nConnection, m_oRecord.data(), static_cast<int>(m_oRecord.size()));
    // The record has at least six bytes, and WriteAll gives a positive result only when all of
    // them were written.
    if (nWritten > 0)
        return length;
    // Saved before printing, which may change errno.
    const int nError = errno;
    if (IsTimeout(nError)) {
        DEBG_Print(eDEBG_INFO, "CTcpPort.Send: Timeout(%d),\n", nError);
    } else {
        // Later sends return 0 until UseConnection marks a new connection. The socket itself stays
        // open here and is closed by CloseConnection. A time-out leaves the mark set.
        m_nConnected = 0;
        DEBG_Print(eDEBG_INFO, "CTcpPort.Send: Disconnected(%d),\n", nError);
    }
    return nWritten;
}

// Advances the header by one byte. -1 means that a record too large for the caller's buffer was
// announced; otherwise the result is 0, whether or not the header is complete.
int CTcpConnect::TakeHeaderByte(uint8_t byte, int size) {
    switch (m_eStage) {
        case eSTAGE_PREAMBLE:
            if (byte == kPreamble)
                m_eStage = eSTAGE_SECOND;
            break;
        case eSTAGE_SECOND:
            if (byte == kSecond) {
                m_eStage = eSTAGE_LENGTH;
                m_nLengthBytes = 0;
            } else if (byte != kPreamble) {
                // A repeated 0xAA keeps the stage, since it may be the real start: in 0xAA 0xAA
                // 0x55 the record begins at the second byte.
                m_eStage = eSTAGE_PREAMBLE;
            }
            break;
        case eSTAGE_LENGTH:
            m_abLength[m_nLengthBytes++] = byte;
            if (m_nLengthBytes < 4)
                break;
            // Each byte is widened before its shift; a top byte of 0x80 or more would not fit a
            // signed int.
            m_nLength = static_cast<uint32_t>(m_abLength[0]) | static_cast<uint32_t>(m_abLength[1]) << 8 |
                        static_cast<uint32_t>(m_abLength[2]) << 16 |
                        static_cast<uint32_t>(m_abLength[3]) << 24;
            m_nDone = 0;
            if (m_nLength == 0) {
                // An empty record carries nothing; 0 would read as a lost link.
                m_eStage = eSTAGE_PREAMBLE;
            } else if (size < 0 || m_nLength > static_cast<uint32_t>(size)) {
                // Skipped whole, so that no byte of it is taken for the start of a record.
                DEBG_Print(eDEBG_ERROR,
                           "CTcpConnect(%s): record of %u bytes skipped, receive buffer holds %d.\n",
                           GetName(), m_nLength, size);
                m_eStage = eSTAGE_SKIP;
                return -1;
            } else {
                // Reached only for a length within `size`, so a garbled length cannot cause an
                // allocation larger than the caller's buffer.
                m_oPayload.resize(m_nLength);
                m_eStage = eSTAGE_PAYLOAD;
            }
            break;
        // Receive handles the bytes of these stages itself and does not pass them here.
        case eSTAGE_PAYLOAD:
        case eSTAGE_SKIP:
            break;
    }
    return 0;
}

// Returns the payload length, 0 when the link is lost, or -1 when there is no record to hand over
// yet. After -1 the stage and the bytes gathered so far are kept, and the next call goes on from
// there.
int CTcpConnect::Receive(void* buffer, int size, int timeout) {
    if (buffer == nullptr)
        return -1;
    // Only this thread replaces or closes the connection.
    const int nSocket = m_nConnection;
    if (nSocket < 0)
        return 0;
    // One deadline for the whole call, so a record trickling in byte by byte does not restart the
    // time-out.
    const LinkDeadline_t deadline = LINK_MakeDeadline(timeout);
    char acSkip[4096];
    for (;;) {
        const int nWait = LINK_WaitReadable(nSocket, deadline);
        if (nWait == 0)
            return -1;
        uint8_t byte = 0;
        char* pcInto = reinterpret_cast<char*>(&byte);
        // Headers are read one byte at a time, so a read never runs past the header into the
        // payload.
        int nWant = 1;
        if (m_eStage == eSTAGE_PAYLOAD) {
            pcInto = m_oPayload.data() + m_nDone;
            nWant = static_cast<int>(m_nLength - m_nDone);
        } else if (m_eStage == eSTAGE_SKIP) {
            pcInto = acSkip;
            // Skipped in pieces: 10000 bytes go as at most 4096, 4096 and 1808.
            nWant = static_cast<int>(std::min<uint32_t>(m_nLength - m_nDone, sizeof(acSkip)));
        }
        const int n = nWait < 0 ? -1 : SOCK_Receive(nSocket, pcInto, nWant);
        // Retried only if the wait itself succeeded. After a failed wait errno belongs to the
        // wait, and the connection is given up below.
        if (n < 0 && nWait > 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0) {
            if (n == 0)
                DEBG_Print(eDEBG_INFO, "CTcpPort::Receive::Error(%d),\n", errno);
            CloseConnection();
            return 0;
        }
        if (m_eStage == eSTAGE_PAYLOAD || m_eStage == eSTAGE_SKIP) {
            m_nDone += static_cast<uint32_t>(n);
            if (m_nDone == m_nLength) {
                // Remembered before the stage is reset, as a skipped record ends here too but
                // delivers nothing.
                const bool bComplete = m_eStage == eSTAGE_PAYLOAD;
                m_eStage = eSTAGE_PREAMBLE;
                if (bComplete) {
                    memcpy(buffer, m_oPayload.data(), m_nLength);
                    return static_cast<int>(m_nLength);
                }
            }
        } else if (TakeHeaderByte(byte, size) != 0) {
            return -1;
        }
        // A stream that keeps coming must not hold the caller past its time-out.
        if (LINK_DeadlinePassed(deadline))
            return -1;
    }
}

REGISTER_CLASS_FOR_NAME(IConnect, CTcpConnect);
