#pragma once
// A link over TCP: every frame is one record on the stream, 0xAA, 0x55, the payload length
// (u32, little-endian), the payload. The server listens on its configured address and takes
// only connections of its configured client; the client connects to the server. Address: see
// link/link_address.h.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "link/iconnect.h"
#include "link/link_address.h"

class CTcpConnect : public IConnect {
public:
    CTcpConnect();
    ~CTcpConnect() override;
    CTcpConnect(const CTcpConnect&) = delete;
    CTcpConnect& operator=(const CTcpConnect&) = delete;

    // Keeps the address; no connection; 0.
    int Open(const char* address) override;
    // Closes the connection and the listening or connecting socket; 0.
    int Close() override;
    // Writes one record: `length`; 0 when not connected (nothing is sent); the failed write's
    // result when the connection breaks. Blocks until the record is out; `timeout` is not used.
    int Send(const void* data, int length, int timeout) override;
    // One whole record: its length; -1 when none was complete within `timeout` (a record cut by
    // the time-out is finished by the next call) or it does not fit `size` (it is skipped);
    // 0 when the connection is lost or there is none.
    int Receive(void* buffer, int size, int timeout) override;
    const char* GetName() override;

    // Server: listens and takes a waiting client without blocking (-1 when none is there).
    // Client: connects (blocking). 0 when connected, -1 otherwise.
    int Connect() override;
    int Disconnect() override { return 0; }
    // Server: drops the connection and takes a waiting client. Client: connects anew.
    // 0 when connected, -1 otherwise.
    int Reconnect() override;

private:
    enum eStage { eSTAGE_PREAMBLE, eSTAGE_SECOND, eSTAGE_LENGTH, eSTAGE_PAYLOAD, eSTAGE_SKIP };

    int ParseAddress();
    int OpenListener();
    int AcceptClient();
    int ConnectToServer(bool report);
    // Takes `socket` as the connection and starts the record search afresh.
    void UseConnection(int socket);
    void CloseConnection();
    void CloseAll();
    // Takes one header byte of the record search; -1 when a record announced with more than
    // `size` bytes is to be skipped, 0 otherwise.
    int TakeHeaderByte(uint8_t byte, int size);

    int m_nBaseSocket;  // listening socket of a server, connecting socket of a client
    int m_nConnection;  // accepted client, or the client's own socket
    std::atomic<int> m_nConnected;
    char* m_pcAddress;
    LinkNetAddress_t m_sAddress;
    int m_nParsed;
    int m_nServer;
    std::mutex m_oConnectionLock;  // the sending thread against the swapping of the connection

    eStage m_eStage;
    uint8_t m_abLength[4];
    int m_nLengthBytes;
    uint32_t m_nLength;
    uint32_t m_nDone;  // payload bytes received or skipped
    std::vector<char> m_oPayload;
    std::vector<char> m_oRecord;  // the record being sent
};
