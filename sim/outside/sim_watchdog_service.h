#pragma once
// Stand-in for the watchdog "/Watchdog" of the main board. It keeps the backup data that
// keep-alives carry and publishes them on "BackupData" after every keep-alive and on request,
// so the application sees its watchdog answer. The parameter "BACKUP_DATA" (hex digits, two a
// byte) is what the board kept from before the start, as after a reset of the main board. A
// system reset request is only written to its log: the simulated robot never resets. Log:
// "/usr/data/log/" + name + ".log" under the root.
#include <cstdint>

#include "message/watchdog_service_message.h"
#include "outside/sim_log_file.h"
#include "service/aservice.h"

class CSimWatchdogService : public AService {
public:
    CSimWatchdogService();
    ~CSimWatchdogService() override;

    int OnInitialize() override;
    int OnMessage(AServiceMessage* message) override;

    // Bytes published on "BackupData" until a request asks for another length.
    static constexpr int DEFAULT_PUBLISH_LENGTH = 20;

private:
    void KeepAlive(AServiceMessage* message);
    void RequestData(int length);
    void ResetSystem(AServiceMessage* message);
    void PublishData();
    // The kept data of the parameter; false when it is not hex or too long.
    bool KeepFromParameter(const char* hex);

    CSimLogFile m_oLog;
    CWatchdogServiceMessage* m_poPublisher;
    // What the watchdog keeps; keep-alives overwrite it from its start.
    uint8_t m_anStore[36];
    int m_nPublishLength;
};
