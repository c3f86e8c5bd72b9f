/*
 * Runs one TCP connection, as server or client, and carries framed packets over it. DoStart
 * creates the socket and a worker thread; the loop in Run accepts a client when the server has
 * none, reads one frame at a time through DoReceive and hands it to the notify object. Other
 * threads send with SendJSON, SendData and SendFile, which all end in WriteFrame. The connection
 * pointer and its connected flag are shared under m_oConnectionLock: while the worker runs, it
 * alone deletes the sockets, and other threads only cancel their blocking calls.
 */
#include "library/communication_worker.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstring>

#include "library/icommunication_worker_notify.h"
#include "osac/socket.h"
#include "osal/debug.h"
#include "osal/socket.h"

namespace {

constexpr int kBacklog = 128;
constexpr unsigned int kReceiveTimeoutMs = 10000;
// A client that stops reading must not hold the connection (and every sender) for ever.
constexpr unsigned int kSendTimeoutMs = 10000;
constexpr int kIdleMs = 10;
// Pause before the server tries again to set up its port or to accept.
constexpr int kRetryMs = 1000;
// The largest values that the header's 16-bit nCount and 8-bit nNameLength can carry; SendFile
// refuses what exceeds them.
constexpr unsigned int kMaxPackets = 0xFFFF;
constexpr unsigned int kMaxNameLength = 0xFF;
#if CLEANER_TARGET_BUILD
constexpr in_addr_t kServerAddress = INADDR_ANY;
#else
// On this machine the robot's ports serve loopback only: the simulated robot is never reachable
// from the network.
constexpr in_addr_t kServerAddress = INADDR_LOOPBACK;
#endif

// The casts narrow without a check, so callers must keep index, count and body length within 16
// bits. Clearing the structure first sends nSequence and nReserved as 0.
CommunicationPacketHeader MakeHeader(uint8_t type, uint8_t nameLength, unsigned int index, unsigned int count,
                                     unsigned int bodyLength) {
    CommunicationPacketHeader stHeader;
    memset(&stHeader, 0, sizeof(stHeader));
    stHeader.nStartMark = COMMUNICATION_START_MARK;
    stHeader.nType = type;
    stHeader.nNameLength = nameLength;
    stHeader.nIndex = static_cast<uint16_t>(index);
    stHeader.nCount = static_cast<uint16_t>(count);
    stHeader.nBodyLength = static_cast<uint16_t>(bodyLength);
    return stHeader;
}

}  // namespace

CCommunicationWorker::CCommunicationWorker(ICommunicationWorkerNotify* notify, unsigned short port,
                                           const char* address)
    : m_nBodyLimit(COMMUNICATION_MAX_BODY),
      m_poListening(nullptr),
      m_poConnection(nullptr),
      m_poNotify(notify),
      m_bStop(false),
      m_bServer(address == nullptr),
      m_bListening(false),
      m_bStarted(false),
      m_bConnected(false),
      m_bSetUpFailed(false),
      m_pcRecvBuf(nullptr) {
    memset(&m_stAddress, 0, sizeof(m_stAddress));
    m_stAddress.sin_family = AF_INET;
    m_stAddress.sin_port = htons(port);
    // A null address is what selects the server role. The INADDR constants are in host byte order
    // and need htonl; inet_addr already returns network order.
    m_stAddress.sin_addr.s_addr = address == nullptr ? htonl(kServerAddress) : inet_addr(address);
}

CCommunicationWorker::~CCommunicationWorker() {
    CloseAllSocket();
    std::lock_guard<std::mutex> oLock(m_oConnectionLock);
    // Run frees both sockets before its thread ends, so after the join above this finds a socket
    // only where Run did not get that far.
    for (OSAC::CSocket** ppoSocket : {&m_poListening, &m_poConnection}) {
        if (*ppoSocket != nullptr) {
            (*ppoSocket)->Close();
            delete *ppoSocket;
            *ppoSocket = nullptr;
        }
    }
}

int CCommunicationWorker::DoStart(const char* threadName, int priority, int bodyLimit) {
    if (m_bStarted || m_poListening != nullptr || m_poConnection != nullptr)
        return 1;
    // SendJSON and DoReceive use buffers sized for COMMUNICATION_MAX_BODY and check lengths
    // against m_nBodyLimit only, so the limit must not exceed that constant.
    if (bodyLimit < 0 || static_cast<unsigned int>(bodyLimit) > COMMUNICATION_MAX_BODY)
        return -3;
    m_nBodyLimit = static_cast<unsigned int>(bodyLimit);
    if (OSAC::CSocket::StartUp() != 0)
        return -2;
    const int nDescriptor = SOCK_Create(eSOCK_TCP);
    if (nDescriptor < 0)
        return -4;
    OSAC::CSocket* poSocket = new OSAC::CSocket(nDescriptor);
    poSocket->SetSendBufferSizetoMax(2 * bodyLimit);
    poSocket->SetRecvBufferSizetoMax(2 * bodyLimit);
    if (m_bServer) {
        // A restarted robot must get its port back while old connections linger in TIME_WAIT.
        int nOn = 1;
        setsockopt(nDescriptor, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof(nOn));
        // The server's connection stays null until Bind accepts a client. A client's socket is
        // itself the connection, and Run connects it.
        m_poListening = poSocket;
    } else {
        poSocket->SetSendNoDelay();
        m_poConnection = poSocket;
    }
    m_bStop = false;
    m_bStarted = true;
    return Create(threadName, nullptr, priority, 0);
}

// Rounds up to whole packets of 4084 bytes: 4084 gives 1, 4085 gives 2. A total of 0 still counts
// as one packet.
unsigned int CCommunicationWorker::PacketCount(unsigned int total) {
    return total == 0 ? 1 : (total + COMMUNICATION_FILE_BODY - 1) / COMMUNICATION_FILE_BODY;
}

// Copies the header out instead of casting the pointer, so the frame may lie at any alignment. At
// least 12 bytes must be readable.
CommunicationPacketHeader CCommunicationWorker::ExtractHeader(const void* frame) {
    CommunicationPacketHeader stHeader;
    memcpy(&stHeader, frame, sizeof(stHeader));
    return stHeader;
}

int CCommunicationWorker::CheckIsConnected() {
    std::lock_guard<std::mutex> oLock(m_oConnectionLock);
    return m_bConnected ? 1 : 0;
}

// An early refusal before a frame is built. The connection can still drop or a stop can come
// afterwards, so WriteFrame tests both again under its lock.
int CCommunicationWorker::CheckSend(const void* data, unsigned int size) {
    if (!CheckIsConnected())
        return -10;
    if (m_bStop)
        return -11;
    if (data == nullptr || size == 0)
        return -12;
    return 0;
}

int CCommunicationWorker::WriteFrame(const char* frame, unsigned int length) {
    // Held for the whole frame, because Send may take only part of it and another sender's bytes
    // must not land in between. Whoever else needs the lock, even CheckIsConnected, waits while a
    // Send blocks.
    std::lock_guard<std::mutex> oLock(m_oConnectionLock);
    if (m_poConnection == nullptr || !m_bConnected)
        return -10;
    if (m_bStop)
        return -11;
    unsigned int nWritten = 0;
    while (nWritten < length) {
        const int nResult = m_poConnection->Send(frame + nWritten, static_cast<int>(length - nWritten), 0);
        if (nResult <= 0)
            return -13;
        nWritten += static_cast<unsigned int>(nResult);
    }
    return static_cast<int>(nWritten);
}

int CCommunicationWorker::SendJSON(const void* text, unsigned int length) {
    const int nCheck = CheckSend(text, length);
    if (nCheck != 0)
        return nCheck;
    // DoStart keeps this limit at or below COMMUNICATION_MAX_BODY, so the text fits the frame
    // buffer below.
    if (length > m_nBodyLimit)
        return -3;
    char acFrame[COMMUNICATION_HEADER_SIZE + COMMUNICATION_MAX_BODY] = {};
    const CommunicationPacketHeader stHeader = MakeHeader(COMMUNICATION_TYPE_JSON, 0, 0, 1, length);
    memcpy(acFrame, &stHeader, sizeof(stHeader));
    memcpy(acFrame + COMMUNICATION_HEADER_SIZE, text, length);
    return WriteFrame(acFrame, COMMUNICATION_HEADER_SIZE + length);
}

int CCommunicationWorker::SendData(unsigned short, const void* data, unsigned int size) {
    const int nCheck = CheckSend(data, size);
    if (nCheck != 0)
        return nCheck;
    if (size > m_nBodyLimit)
        return -3;
    // The bytes go out as given: no header is added, and the first parameter is not used.
    return WriteFrame(static_cast<const char*>(data), size);
}

int CCommunicationWorker::SendFile(unsigned short type, const char* name, const void* data,
                                   unsigned int size) {
    const int nCheck = CheckSend(data, size);
    if (nCheck != 0)
        return nCheck;
    const unsigned int nNameLength = name != nullptr ? static_cast<unsigned int>(strlen(name)) : 0;
    if (nNameLength > kMaxNameLength)
        return -3;
    // Name and data form one stream that is cut into packets. A 10-byte name and 5000 bytes of
    // data make 5010, so two packets: the first holds the name and 4074 data bytes, the second the
    // last 926.
    const unsigned int nTotal = size + nNameLength;
    const unsigned int nCount = PacketCount(nTotal);
    if (nTotal < size || nCount > kMaxPackets)
        return -3;
    const char* pcData = static_cast<const char*>(data);
    unsigned int nSent = 0;
    for (unsigned int nIndex = 0; nIndex < nCount; ++nIndex) {
        const unsigned int nOffset = nIndex * COMMUNICATION_FILE_BODY;
        const unsigned int nBody =
            nIndex + 1 < nCount ? COMMUNICATION_FILE_BODY : nTotal - (nCount - 1) * COMMUNICATION_FILE_BODY;
        char acFrame[COMMUNICATION_HEADER_SIZE + COMMUNICATION_MAX_BODY] = {};
        const CommunicationPacketHeader stHeader =
            MakeHeader(static_cast<uint8_t>(type), static_cast<uint8_t>(nNameLength), nIndex, nCount, nBody);
        memcpy(acFrame, &stHeader, sizeof(stHeader));
        char* pcBody = acFrame + COMMUNICATION_HEADER_SIZE;
        if (nIndex == 0) {
            memcpy(pcBody, name, nNameLength);
            // The subtraction cannot go below zero: a full body of 4084 exceeds the longest name
            // of 255, and a single packet holds the name and at least one data byte.
            memcpy(pcBody + nNameLength, pcData, nBody - nNameLength);
        } else {
            // nOffset counts the name as well, so its length is taken off to find the place in the
            // data. In the example above, packet 1 starts at 4084 - 10 = 4074.
            memcpy(pcBody, pcData + nOffset - nNameLength, nBody);
        }
        // The lock is taken for each packet, not for the file, so frames of other senders may
        // arrive between two packets of it.
        const int nResult = WriteFrame(acFrame, COMMUNICATION_HEADER_SIZE + nBody);
        if (nResult < 0) {
            DEBG_Print(eDEBG_ERROR, "CCommunicationWorker::SendFile - Send file data fail\n");
            return -13;
        }
        nSent += static_cast<unsigned int>(nResult);
        DEBG_Print(eDEBG_INFO, "CCommunicationWorker::SendFile - Send file ( %u / %u )bytes\n", nSent,
                   nTotal + nCount * COMMUNICATION_HEADER_SIZE);
    }
    // Headers and name are counted too: the example returns 5010 + 2 * 12 = 5034, not 5000.
    return static_cast<int>(nSent);
}

// Only interrupts the current connection; the worker deletes it and reports the disconnect, and a
// server then accepts the next client. Returns 0 also when there is no connection.
int CCommunicationWorker::DoReconnect() {
    std::lock_guard<std::mutex> oLock(m_oConnectionLock);
    // Shutting the socket down wakes the worker's pending read, which then takes the close path.
    if (m_poConnection != nullptr)
        m_poConnection->CancelBlockingCall();
    return 0;
}

int CCommunicationWorker::DoFinalize() {
    return CloseAllSocket();
}

// Stops the worker and waits for its end. The notify object's callbacks run on that worker, so a
// call from inside one would have the thread join itself.
int CCommunicationWorker::CloseAllSocket() {
    // Set before the cancels, so that the worker, once woken, sees the stop and does not go back
    // to accepting or reading.
    m_bStop = true;
    {
        std::lock_guard<std::mutex> oLock(m_oConnectionLock);
        if (m_poConnection != nullptr)
            m_poConnection->CancelBlockingCall();
        if (m_poListening != nullptr)
            m_poListening->CancelBlockingCall();
    }
    // The lock is released before the join because Run takes it to free the sockets; holding it
    // here would block both threads for good.
    if (m_bStarted) {
        Join();
        m_bStarted = false;
        DEBG_Print(eDEBG_INFO, "CCommuicationWorker::CloseAllSocket\n");
    }
    return 0;
}

// The caller holds m_oConnectionLock. Any result but 0 makes Bind ask for a pause and another try.
int CCommunicationWorker::SetUpListening() {
    const int nPort = ntohs(m_stAddress.sin_port);
    // A port held by another program is tried again every second; said once, not every time.
    if (m_poListening->Bind(reinterpret_cast<struct sockaddr*>(&m_stAddress), sizeof(m_stAddress)) < 0) {
        if (!m_bSetUpFailed)
            DEBG_Print(eDEBG_ERROR, "CCommunicationWorker(%d)::Bind - bind failed (%d)\n", nPort,
                       m_poListening->GetError());
        m_bSetUpFailed = true;
        return -7;
    }
    if (m_poListening->Listen(kBacklog) < 0) {
        if (!m_bSetUpFailed)
            DEBG_Print(eDEBG_ERROR, "CCommunicationWorker(%d)::Bind - listen failed (%d)\n", nPort,
                       m_poListening->GetError());
        m_bSetUpFailed = true;
        return -8;
    }
    m_bListening = true;
    return 0;
}

// Makes sure that a server has a client, waiting in accept if needed. Returns 0 for a new client,
// 1 when one is already connected, -5 in the client role and -6 when the worker must end; a value
// above 1 is a pause in milliseconds before the next try.
int CCommunicationWorker::Bind() {
    if (!m_bServer)
        return -5;
    const int nPort = ntohs(m_stAddress.sin_port);
    if (m_poListening == nullptr || !m_poListening->IsSocketValid() || m_bStop) {
        DEBG_Print(eDEBG_INFO, "CCommunicationWorker(%d)::Bind - Listening Socket closed\n", nPort);
        return -6;
    }
    // One client is served at a time: nothing is accepted while it is connected, and further
    // clients wait in the backlog.
    if (CheckIsConnected())
        return 1;
    if (!m_bListening) {
        // Under the lock that the stop's cancel takes: a cancel that came before the socket
        // listened would not wake the accept below, and the stop would wait for it for good.
        std::lock_guard<std::mutex> oLock(m_oConnectionLock);
        // Tested again under the lock, since a stop may have come after the first test. If it
        // comes later, its cancel finds a socket that already listens.
        if (m_bStop)
            return -6;
        if (SetUpListening() != 0)
            return kRetryMs;
    }
    DEBG_Print(eDEBG_INFO, "CCommunicationWorker(%d)::Bind - Client connect Waiting\n", nPort);
    OSAC::CSocket* poAccepted = new OSAC::CSocket();
    if (m_poListening->Accept(poAccepted, nullptr, nullptr) != 0) {
        delete poAccepted;
        if (m_bStop)
            return -6;
        // One failed accept (a client that reset in the backlog, no descriptors left) must not
        // take the port down until the robot restarts.
        DEBG_Print(eDEBG_ERROR, "CCommunicationWorker(%d)::bind - wrong accpted socket (%d)\n", nPort,
                   m_poListening->GetError());
        return kRetryMs;
    }
    poAccepted->SetReceiveTimeout(kReceiveTimeoutMs);
    poAccepted->SetSendTimeout(kSendTimeoutMs);
    poAccepted->SetSendNoDelay();
    {
        // Pointer and flag change together under the lock, after the time-outs are set, so a
        // sender does not see a connection that is half prepared. From here on the object belongs
        // to m_poConnection.
        std::lock_guard<std::mutex> oLock(m_oConnectionLock);
        m_poConnection = poAccepted;
        m_bConnected = true;
    }
    // Called without the lock: a callback that sends reaches WriteFrame, which locks the same
    // non-recursive mutex.
    m_poNotify->OnCWConnect();
    return 0;
}

int CCommunicationWorker::Run(void*) {
    // One byte more than the largest frame, which DoReceive clears and no read fills, so that even
    // a body of 4096 bytes is followed by a zero.
    m_pcRecvBuf = new char[COMMUNICATION_HEADER_SIZE + COMMUNICATION_MAX_BODY + 1];
    if (!m_bServer) {
        // Connect may block, so it runs without the lock and holds up neither CheckIsConnected nor
        // a stop that needs it.
        if (m_poConnection->Connect(reinterpret_cast<struct sockaddr*>(&m_stAddress), sizeof(m_stAddress)) ==
            0) {
            {
                std::lock_guard<std::mutex> oLock(m_oConnectionLock);
                m_bConnected = true;
            }
            m_poNotify->OnCWConnect();
        }
    }
    while (!m_bStop) {
        const int nResult = Bind();
        if (nResult == -6) {
            m_bStop = true;
            // A server stopped while it waits for a client comes through here, so this
            // notification can arrive without an OnCWConnect before it.
            m_poNotify->OnCWDisconnect();
            break;
        }
        // 1, 0 and -5 fall through to reading; only a larger value is a time to wait.
        if (nResult > 1) {
            Delay(nResult, 0);
            continue;
        }
        bool bConnected = false;
        {
            std::lock_guard<std::mutex> oLock(m_oConnectionLock);
            bConnected = m_poConnection != nullptr;
        }
        if (bConnected)
            DoReceive();
        else
            Delay(kIdleMs, 0);
    }
    {
        // Senders and cancels use these pointers under the same lock, so they find either a live
        // socket or null.
        std::lock_guard<std::mutex> oLock(m_oConnectionLock);
        if (m_poListening != nullptr) {
            m_poListening->Close();
            delete m_poListening;
            m_poListening = nullptr;
        }
        if (m_poConnection != nullptr) {
            m_poConnection->Close();
            delete m_poConnection;
            m_poConnection = nullptr;
            m_bConnected = false;
            DEBG_Print(eDEBG_INFO, "CCommunicationWorker - closed . Exit Loop\n");
        }
    }
    delete[] m_pcRecvBuf;
    m_pcRecvBuf = nullptr;
    DEBG_Print(eDEBG_INFO, "CCommunicationWorker::Run - Thread End\n");
    return 0;
}

bool CCommunicationWorker::ReadFully(char* buffer, unsigned int length) {
    unsigned int nRead = 0;
    while (nRead < length) {
        // Reads without the lock, so that others can send while this waits. The pointer stays
        // valid because only this thread deletes the connection while it runs. A result of 0 or
        // less ends the read, even when part of the bytes has come.
        const int nResult = m_poConnection->Receive(buffer + nRead, static_cast<int>(length - nRead), 0);
        if (nResult <= 0)
            return false;
        nRead += static_cast<unsigned int>(nResult);
    }
    return true;
}

void CCommunicationWorker::DoReceive() {
    // Cleared for each frame, so that nothing of a longer earlier frame follows a shorter body and
    // the byte behind the body is zero.
    memset(m_pcRecvBuf, 0, COMMUNICATION_HEADER_SIZE + COMMUNICATION_MAX_BODY + 1);
    if (!ReadFully(m_pcRecvBuf, COMMUNICATION_HEADER_SIZE)) {
        DoReceiveErrorRoutine();
        return;
    }
    const CommunicationPacketHeader stHeader = ExtractHeader(m_pcRecvBuf);
    if (stHeader.nStartMark != COMMUNICATION_START_MARK || stHeader.nBodyLength > m_nBodyLimit) {
        DEBG_Print(eDEBG_WARN, "CCommunicationWorker::DoReceive - Header is Wrong !! \n");
        return;
    }
    // An empty body is a frame too: the last packet of a file whose size fills its packets
    // exactly comes so from older senders.
    if (!ReadFully(m_pcRecvBuf + COMMUNICATION_HEADER_SIZE, stHeader.nBodyLength)) {
        DoReceiveErrorRoutine();
        return;
    }
    // The length includes the header: a 20-byte text is reported as 32. The buffer is reused for
    // the next frame, so the receiver must copy what it wants to keep, and the next read waits
    // until the callback returns.
    m_poNotify->OnCWRecvNotify(m_pcRecvBuf, COMMUNICATION_HEADER_SIZE + stHeader.nBodyLength);
}

void CCommunicationWorker::DoReceiveErrorRoutine() {
    int nError = 0;
    {
        std::lock_guard<std::mutex> oLock(m_oConnectionLock);
        if (m_poConnection != nullptr) {
            // Read before the socket is closed and deleted, for the message printed after the lock
            // is released.
            nError = m_poConnection->GetError();
            m_poConnection->Close();
            delete m_poConnection;
            m_poConnection = nullptr;
        }
        m_bConnected = false;
    }
    DEBG_Print(eDEBG_INFO, "CCommunicationWorker(%d) - closed (%d)\n", ntohs(m_stAddress.sin_port), nError);
    // Called after the lock is released, as with OnCWConnect, and once the flag is down, so a
    // callback that asks sees no connection.
    m_poNotify->OnCWDisconnect();
    Delay(kIdleMs, 0);
}
