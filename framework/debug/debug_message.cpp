/*
 * Builds debug-control frames, sends them, and reads the command block of received ones. The Send
 * calls choose a command number and a value, then end in SendDebugMessage, which checks the
 * length, fills the block and passes the frame on. Calls that carry data write it behind the block
 * first. Block and data lie in the message's own body, so one object can send many commands, each
 * overwriting the last.
 */
#include "debug/debug_message.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "config/port_map.h"
#include "debug/log_an.h"
#include "osal/debug.h"

namespace {

// Counts the closing zero, so callers pass kNameLimit - 1 (127) as the character limit.
constexpr int kNameLimit = 128;
constexpr int kPrintLimit = 511;
// Debug-control frames wait for room for as long as a time-out can say.
constexpr int kDebugSendTimeout = 0x7FFFFFFF;

// Replaces whatever `name` held. Without a local node name the result is the bare prefix; a node
// "/a/b" gives "/collector_a_b".
void NodeServiceName(const char* prefix, std::string& name) {
    name = prefix;
    const char* node = CPortMap::GetInstance()->GetLocalNodeName();
    if (node == nullptr) {
        return;
    }
    for (const char* p = node; *p != '\0'; ++p) {
        name += (*p == '/' || *p == '\\') ? '_' : *p;
    }
}

}  // namespace

// A negative capacity counts as 0 in both places, so there is always room for the 12-byte block; a
// capacity of 160 asks the base for 172 bytes.
CDebugMessage::CDebugMessage(const char* sender, const char* receiver, int capacity)
    : AServiceMessage(sender, receiver,
                      (capacity > 0 ? capacity : 0) + static_cast<int>(sizeof(DebugControl_t))),
      m_pstControl(nullptr),
      m_nCapacity(capacity > 0 ? capacity : 0) {
    m_pstControl = reinterpret_cast<DebugControl_t*>(GetBody());
}

CDebugMessage::CDebugMessage(AServiceMessage* message)
    : AServiceMessage(message), m_pstControl(nullptr), m_nCapacity(0) {
    m_pstControl = reinterpret_cast<DebugControl_t*>(GetBody());
    // The capacity is the size Serialize reports less the 44 of GetHeaderSize(): 100 gives 56, and
    // 44 or less gives 0.
    int size = 0;
    Serialize(&size);
    const int headerSize = GetHeaderSize();
    m_nCapacity = size > headerSize ? size - headerSize : 0;
}

CDebugMessage::~CDebugMessage() {}

int CDebugMessage::SendDebugMessage(int command, int value, int length) {
    // Refused before the block is touched, so it still holds the previous command. A length equal
    // to the capacity passes.
    if (length < 0 || length > m_nCapacity) {
        DEBG_Print(eDEBG_ERROR,
                   "Cannot Send Debug Buffer Data(size:%d). Because not enough CDebugMessage DataBuffer "
                   "size(%d)\n",
                   length, m_nCapacity);
        return -1;
    }
    m_pstControl->nCommand = static_cast<uint32_t>(command);
    m_pstControl->nValue = value;
    m_pstControl->nLength = static_cast<uint32_t>(length);
    // Only the used part is sent: 7 bytes of data make a length of 19, whatever the capacity.
    return Send(eMSGTYPE_FRAME_DEBUG, length + static_cast<int>(sizeof(DebugControl_t)), kDebugSendTimeout);
}

// `limit` leaves out the closing zero. Longer names are cut, not refused, and null is sent as an
// empty name, a single zero byte.
int CDebugMessage::SendName(int command, int value, const char* name, int limit) {
    if (name == nullptr) {
        name = "";
    }
    const int length = static_cast<int>(strnlen(name, limit));
    // Nothing is copied here; the oversized length makes SendDebugMessage report the error and
    // return -1.
    if (length + 1 > m_nCapacity) {
        return SendDebugMessage(command, value, length + 1);
    }
    signed char* data = GetDebugMsgBodyPtr();
    std::memcpy(data, name, length);
    data[length] = 0;
    return SendDebugMessage(command, value, length + 1);
}

int CDebugMessage::SendSetServiceDebugBufferSize(int size) {
    return SendDebugMessage(eDEBUG_SET_BUFFER_SIZE, size, 0);
}

int CDebugMessage::SendSetSendMessage(int on) {
    return SendDebugMessage(eDEBUG_SET_SEND_MESSAGE, on, 0);
}

int CDebugMessage::SendSetSendLog(int on) {
    return SendDebugMessage(eDEBUG_SET_SEND_LOG, on, 0);
}

int CDebugMessage::SendAddDebugBuffer(const char* service) {
    return SendName(eDEBUG_ADD_BUFFER, 0, service, kNameLimit - 1);
}

int CDebugMessage::SendDeleteDebugBuffer(const char* service) {
    return SendName(eDEBUG_DELETE_BUFFER, 0, service, kNameLimit - 1);
}

int CDebugMessage::SendDoHarvest() {
    return SendDebugMessage(eDEBUG_DO_HARVEST, 0, 0);
}

int CDebugMessage::SendDebugBufferData(int length, int overflow) {
    return SendDebugMessage(eDEBUG_BUFFER_DATA, overflow, length);
}

int CDebugMessage::SendDebugBufferFlush(int total) {
    return SendDebugMessage(eDEBUG_BUFFER_FLUSH, total, 0);
}

int CDebugMessage::SendNewDebugBuffer(const char* service, int ringSize) {
    return SendName(eDEBUG_NEW_BUFFER, ringSize, service, 31);
}

int CDebugMessage::SendCollectorSetLoggerName(const char* logger) {
    return SendName(eDEBUG_SET_LOGGER_NAME, 0, logger, kNameLimit - 1);
}

int CDebugMessage::SendLoggerAddLogAn(const char* name, ILogAn* logAn, int option) {
    if (name == nullptr)
        name = "";
    const int length = static_cast<int>(strnlen(name, kNameLimit - 1));
    const int total = static_cast<int>(sizeof(uint32_t)) + length + 1;
    if (total <= m_nCapacity) {
        unsigned char* data = reinterpret_cast<unsigned char*>(GetDebugMsgBodyPtr());
        const uint32_t word = static_cast<uint32_t>(option);
        // Shifting fixes the byte order whatever the machine's own: 0x01020304 is written as 04 03
        // 02 01.
        for (int i = 0; i < 4; ++i)
            data[i] = static_cast<unsigned char>(word >> (8 * i));
        std::memcpy(data + 4, name, length);
        data[4 + length] = 0;
    }
    // When the data did not fit, `total` exceeds the capacity and this call returns -1.
    return SendDebugMessage(eDEBUG_LOGGER_ADD_LOGAN, CLogAnHandles::Handle(logAn), total);
}

// Same command as SendLoggerAddLogAn, told apart by its length of 0; adding carries at least 5
// bytes.
int CDebugMessage::SendPlayerSetLogAn(ILogAn* logAn) {
    return SendDebugMessage(eDEBUG_LOGGER_ADD_LOGAN, CLogAnHandles::Handle(logAn), 0);
}

int CDebugMessage::SendLoggerDeleteLogAn(ILogAn* logAn) {
    return SendDebugMessage(eDEBUG_LOGGER_DELETE_LOGAN, CLogAnHandles::Handle(logAn), 0);
}

int CDebugMessage::SendPlayerReleaseLogAn() {
    return SendDebugMessage(eDEBUG_LOGGER_DELETE_LOGAN, 0, 0);
}

int CDebugMessage::SendLoggerSetOutputLogAn(ILogAn* logAn) {
    return SendDebugMessage(eDEBUG_LOGGER_SET_OUTPUT_LOGAN, CLogAnHandles::Handle(logAn), 0);
}

int CDebugMessage::SendLoggerReleaseOutputLogAn() {
    return SendDebugMessage(eDEBUG_LOGGER_RELEASE_OUTPUT_LOGAN, 0, 0);
}

// Looks up the value without checking the command, so call it only for commands that carry a
// handle.
ILogAn* CDebugMessage::GetLogAn() const {
    return m_pstControl != nullptr ? CLogAnHandles::Find(m_pstControl->nValue) : nullptr;
}

void CDebugMessage::GetCollectorName(std::string& name) {
    NodeServiceName("/collector", name);
}

void CDebugMessage::GetLoggerName(std::string& name) {
    NodeServiceName("/logger", name);
}

int CDebugMessage::Print(const char* format, ...) {
    char text[kPrintLimit + 1];
    va_list arguments;
    va_start(arguments, format);
    int length = vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    if (length < 0) {
        return -1;
    }
    // vsnprintf returns the length the whole text would have had: 600 characters give 600, though
    // only 511 and a zero were stored.
    if (length > kPrintLimit) {
        length = kPrintLimit;
    }
    std::string collector;
    GetCollectorName(collector);
    CDebugMessage message(collector.c_str(), collector.c_str(), length + 1);
    std::memcpy(message.GetDebugMsgBodyPtr(), text, length + 1);
    return message.SendDebugMessage(eDEBUG_PRINT, 0, length + 1);
}
