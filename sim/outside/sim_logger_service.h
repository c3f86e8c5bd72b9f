#pragma once
// Stand-in for a logger service of the outside computers ("/logger_vision", "/logger_pc"). It
// writes every text line it is sent (the supervisor's reports) and every debug record that a
// collector ships to it into its log, "/usr/data/log/" + name + ".log" under the root. It
// reads every frame as it comes, whatever its state, so that senders never wait on it.
#include "outside/sim_log_file.h"
#include "service/iservice.h"

class CSimLoggerService : public IService {
public:
    CSimLoggerService();
    ~CSimLoggerService() override;
    CSimLoggerService(const CSimLoggerService&) = delete;
    CSimLoggerService& operator=(const CSimLoggerService&) = delete;

    int Initialize() override { return 0; }
    // Opens the log, on the service thread.
    int Start() override;
    int Stop() override { return 0; }
    int Finalize() override { return 0; }
    // -1 after a finalize frame, else 0.
    int OnReceive(AServiceMessage* message) override;
    void SetName(const char* name) override;
    const char* GetName() override { return m_pcName; }
    void SetParameterList(CParameterList* list) override { m_poParameterList = list; }
    const char* GetParameterValue(const char* name) override;

private:
    void WriteText(AServiceMessage* message);
    void WriteDebugControl(AServiceMessage* message);
    void WriteRecords(const signed char* data, int length, int overflow);

    char* m_pcName;
    CParameterList* m_poParameterList;
    CSimLogFile m_oLog;
};
