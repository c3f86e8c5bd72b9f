#pragma once
// Messages to the watchdog "/Watchdog" on the main board: start, keep-alive with a small block
// of data that survives a reset, a request to publish that block, and a delayed system reset.
#include <cstdint>

#include "message/service_message.h"

enum eWatchdogServiceMessage_t {
    eWATCHDOG_START = 0xD00,
    eWATCHDOG_KEEPALIVE = 0xD01,
    eWATCHDOG_REQUEST_EXTRADATA = 0xD02,
    eWATCHDOG_RESET_SYSTEM = 0xD04,
    eWATCHDOG_RESPONSE_EXTRADATA = 0xD05,
};

#pragma pack(push, 1)
// The block the watchdog keeps for the robot program. The program stores the first 8 bytes;
// the watchdog returns all 20 with the main board's unique id.
struct BackupDataFromWatchdogService_t {
    uint16_t m_nFirst;
    uint16_t m_nSecond;  // flag bits
    uint32_t m_nThird;
    uint32_t m_anUniqueId[3];
};
#pragma pack(pop)
static_assert(sizeof(BackupDataFromWatchdogService_t) == 20, "watchdog backup data is 20 bytes");
static_assert(offsetof(BackupDataFromWatchdogService_t, m_nThird) == 4, "watchdog backup data layout");
static_assert(offsetof(BackupDataFromWatchdogService_t, m_anUniqueId) == 8, "watchdog backup data layout");

class CWatchdogServiceMessage : public AServiceMessage {
public:
    CWatchdogServiceMessage(const char* sender, const char* receiver)
        : AServiceMessage(sender, receiver, GetMaxExtraDataLength()) {}
    explicit CWatchdogServiceMessage(AServiceMessage* message) : AServiceMessage(message) {}
    ~CWatchdogServiceMessage() override = default;

    // Bytes of data the watchdog keeps.
    static int GetMaxExtraDataLength() { return 36; }

    int SendStartWatchdogService(int param);
    // Copies `length` bytes of `data` (0 to 36); with `data` null or `length` 0 nothing is
    // copied and the caller's own payload bytes go out.
    int SendKeepAliveToWatchdogService(void* data, int length);
    int SendRequestExtraData(int length);
    // The delay travels as 4 bytes only when it is not 0.
    int SendRequestResetSystem(int param, unsigned int delayMs);
    // The watchdog's publication on "BackupData": -1 for a length above 36, -2 for null data.
    int PublishResponseExtraData(void* data, int length);
};
