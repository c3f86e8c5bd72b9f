#pragma once
// One TCP endpoint of the control link on a thread of its own: a server that serves one client
// at a time (every port of the robot) or a client of a given address. It frames outgoing JSON
// texts and files, reads incoming frames and hands each complete one to its owner.
//
// The connection is guarded by a plain mutex that no thread holds across a call-back, so an
// owner may send and drop its client from within a notification without closing it by mistake.
#include <netinet/in.h>

#include <atomic>
#include <mutex>

#include "library/communication_packet_header.h"
#include "osac/thread.h"

class ICommunicationWorkerNotify;
namespace OSAC {
class CSocket;
}

class CCommunicationWorker : public OSAC::CThread {
public:
    // A null address makes a server on every interface (on loopback only in the host build), else
    // a client of that dotted address.
    CCommunicationWorker(ICommunicationWorkerNotify* notify, unsigned short port, const char* address);
    ~CCommunicationWorker() override;
    CCommunicationWorker(const CCommunicationWorker&) = delete;
    CCommunicationWorker& operator=(const CCommunicationWorker&) = delete;

    // 0 or the thread's creation result; 1 when already started; -3 for a body limit above 4096;
    // -2 when the socket layer cannot start; -4 when the socket cannot be created.
    int DoStart(const char* threadName, int priority, int bodyLimit);
    // The bytes written, header included; -10 not connected, -11 stopping, -12 no text, -3 over
    // the body limit, -13 a failed write.
    int SendJSON(const void* text, unsigned int length);
    // Sends a file as packets of `type`; the bytes written, or -10, -11, -12 as above, -3 for a
    // name over 255 characters or a file of more than 65535 packets, -13 a failed write.
    int SendFile(unsigned short type, const char* name, const void* data, unsigned int size);
    // Writes a frame the caller has already made, unchanged; codes as SendJSON.
    int SendData(unsigned short type, const void* data, unsigned int size);
    static CommunicationPacketHeader ExtractHeader(const void* frame);
    // 1 when a client is connected, else 0.
    int CheckIsConnected();
    // Drops the current client; a server then waits for the next.
    int DoReconnect();
    // Ends the thread and closes every socket.
    int DoFinalize();
    int CloseAllSocket();

    // Packets of a file of `total` bytes (name included): never an empty last packet.
    static unsigned int PacketCount(unsigned int total);

    int Run(void* argument) override;

private:
    // Accept step: 0 accepted, 1 already connected, -5 client mode, a positive wait when the
    // port could not be set up or the accept failed (the server tries again), -6 stopped.
    int Bind();
    int SetUpListening();
    void DoReceive();
    // Reads exactly `length` bytes; false when the peer closed, failed or stayed silent.
    bool ReadFully(char* buffer, unsigned int length);
    void DoReceiveErrorRoutine();
    // Writes the whole buffer on the connection; -10, -11 or -13 as the senders give them.
    int WriteFrame(const char* frame, unsigned int length);
    int CheckSend(const void* data, unsigned int size);

    unsigned int m_nBodyLimit;
    OSAC::CSocket* m_poListening;
    OSAC::CSocket* m_poConnection;
    ICommunicationWorkerNotify* m_poNotify;
    std::atomic<bool> m_bStop;
    bool m_bServer;
    bool m_bListening;
    bool m_bStarted;
    bool m_bConnected;  // guarded by m_oConnectionLock
    bool m_bSetUpFailed;
    struct sockaddr_in m_stAddress;
    std::mutex m_oConnectionLock;
    char* m_pcRecvBuf;
};
