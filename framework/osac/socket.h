#pragma once
// An IPv4 socket over the SOCK_ layer. The destructor leaves the descriptor open: users call
// Close(). A receive or accept blocked on one thread is ended from another by
// CancelBlockingCall(), which leaves the closing to the thread that was blocked.
#include <atomic>

#include "osal/socket.h"

namespace OSAC {

class CSocket {
public:
    CSocket() : m_nSocket(-1) {}
    explicit CSocket(int descriptor) : m_nSocket(descriptor) {}
    virtual ~CSocket() {}
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;

    // Binds to every local IPv4 address at `port`.
    virtual int Bind(int port);
    virtual int Bind(struct sockaddr* address, int length);
    // Closes the descriptor and forgets it, so that a second Close cannot hit a descriptor
    // number the system has handed out again.
    virtual int Close();
    // A TCP or UDP socket with send and receive buffers of `bufferSize` bytes; 0 or -1.
    virtual int Create(SOCK_PROTOCOL_TYPE kind, int bufferSize);
    virtual int Listen(int backlog);
    // The accepted descriptor goes into `connection`; 0, or -1 with `connection` unchanged.
    virtual int Accept(CSocket* connection, struct sockaddr* address, int* length);
    virtual int GetError();
    virtual int Connect(struct sockaddr* address, int length);
    // Plain read and write (the flags are not used): the byte count, 0 at the end of the
    // stream, -1 on error.
    virtual int Receive(char* buffer, int length, int flags);
    virtual int Send(const char* buffer, int length, int flags);
    virtual int SendTo(const char* buffer, int length, int flags, struct sockaddr* address,
                       int addressLength);
    virtual int ReceiveFrom(char* buffer, int length, int flags, struct sockaddr* address,
                            int* addressLength);
    // Shuts the socket down, which wakes every call blocked on it; 0, or -1 without a descriptor.
    // Every later receive ends at once; the descriptor stays open until Close().
    virtual int CancelBlockingCall();
    virtual int SetSendBufferSizetoMax(int bytes);
    virtual int SetRecvBufferSizetoMax(int bytes);
    // Below 1000 ms nothing is set.
    virtual int SetReceiveTimeout(unsigned int ms);
    virtual int SetSendTimeout(unsigned int ms);
    // 1 when the mode was set, 0 when it failed or there is no descriptor.
    virtual int SetBlockingEnabled(int on);
    virtual int SetSendNoDelay();
    // Asked after a failed receive or send: 0 when the failure was a time-out, 1 when the
    // connection is lost or there is no descriptor.
    virtual int IsDisconnected();
    virtual int GetLocalIPAddress(char* text, int size);
    virtual int GetPeerIPAddress(char* text, int size);

    bool IsSocketValid() const { return m_nSocket != -1; }
    static int StartUp() { return 0; }
    static int CleanUp() { return 0; }
    static int GetCurrentIPAddress(char* text, int size);

private:
    // Atomic because another thread may cancel or close it while one receives on it.
    std::atomic<int> m_nSocket;
};

}  // namespace OSAC
