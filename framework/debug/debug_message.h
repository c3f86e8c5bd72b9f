#pragma once
// Debug-control frames (frame type 13): a command block and its data behind the frame header.
// They size and switch the services' debug buffers, announce buffers to the node's collector
// and carry harvested records from the collector to the logger service.
#include <cstdint>
#include <string>

#include "message/service_message.h"

class ILogAn;

// Command block at the start of the body, followed by nLength bytes of data.
struct DebugControl_t {
    uint32_t nCommand;
    int32_t nValue;
    uint32_t nLength;
};
static_assert(sizeof(DebugControl_t) == 12, "DebugControl_t is a 12-byte record");

enum eDebugCommand {
    eDEBUG_SET_BUFFER_SIZE = 2,
    eDEBUG_SET_SEND_MESSAGE = 3,
    eDEBUG_SET_SEND_LOG = 4,
    eDEBUG_ADD_BUFFER = 5,
    eDEBUG_DELETE_BUFFER = 6,
    eDEBUG_DO_HARVEST = 7,
    eDEBUG_BUFFER_DATA = 8,
    eDEBUG_BUFFER_FLUSH = 9,
    eDEBUG_NEW_BUFFER = 10,
    eDEBUG_LOGGER_ADD_LOGAN = 12,
    eDEBUG_LOGGER_DELETE_LOGAN = 13,
    eDEBUG_LOGGER_SET_OUTPUT_LOGAN = 14,
    eDEBUG_LOGGER_RELEASE_OUTPUT_LOGAN = 15,
    eDEBUG_PRINT = 16,
    eDEBUG_SET_LOGGER_NAME = 25,
};

class CDebugMessage : public AServiceMessage {
public:
    // A message with room for `capacity` bytes of data behind the command block.
    CDebugMessage(const char* sender, const char* receiver, int capacity);
    // Reads a received frame.
    explicit CDebugMessage(AServiceMessage* message);
    ~CDebugMessage() override;

    // Sends command, value and `length` bytes of data already at GetDebugMsgBodyPtr(): the send
    // result, or -1 when the data exceed the capacity.
    int SendDebugMessage(int command, int value, int length);

    int SendSetServiceDebugBufferSize(int size);
    int SendSetSendMessage(int on);
    int SendSetSendLog(int on);
    int SendAddDebugBuffer(const char* service);
    int SendDeleteDebugBuffer(const char* service);
    int SendDoHarvest();
    // `length` harvested bytes, already copied to the data; value = the buffer's overflow flag.
    int SendDebugBufferData(int length, int overflow);
    int SendDebugBufferFlush(int total);
    // Tells the logger of a new buffer: the service name (at most 31 characters), the ring size.
    int SendNewDebugBuffer(const char* service, int ringSize);
    int SendCollectorSetLoggerName(const char* logger);
    // The logger tools' commands. An analyser travels as its handle in the value (log_an.h);
    // adding one carries `option` (4 bytes, little-endian) and then the name (at most 127
    // characters and a zero).
    int SendLoggerAddLogAn(const char* name, ILogAn* logAn, int option);
    int SendPlayerSetLogAn(ILogAn* logAn);
    int SendLoggerDeleteLogAn(ILogAn* logAn);
    int SendPlayerReleaseLogAn();
    int SendLoggerSetOutputLogAn(ILogAn* logAn);
    int SendLoggerReleaseOutputLogAn();
    // The analyser a received command names, when it was sent by this process; else null.
    ILogAn* GetLogAn() const;

    DebugControl_t* GetDebugMsgHeader() { return m_pstControl; }
    signed char* GetDebugMsgBodyPtr() { return reinterpret_cast<signed char*>(m_pstControl + 1); }
    int GetCapacity() const { return m_nCapacity; }
    static int GetHeaderSize() { return 44; }
    static int GetMessageSize() { return 172; }

    // "/collector" or "/logger" followed by the local node's name with every "/" and "\"
    // turned into "_" (/vision -> /collector_vision).
    static void GetCollectorName(std::string& name);
    static void GetLoggerName(std::string& name);

    // Formats at most 511 characters and sends them from the collector to itself (command 16).
    static int Print(const char* format, ...) __attribute__((format(printf, 1, 2)));

private:
    // Copies a name and its zero (at most 128 bytes, or `limit` characters) into the data and
    // sends it.
    int SendName(int command, int value, const char* name, int limit);

    DebugControl_t* m_pstControl;
    int m_nCapacity;
};
