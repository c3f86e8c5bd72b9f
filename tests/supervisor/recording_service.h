#pragma once
// A service for the supervisor's runs: it writes every lifecycle hook, debug level and message
// it gets into its log ("/usr/data/log/" + name + ".log" under the root), so a test can see
// what reached it. With the parameter "EXIT_CODE_ON_STOP" a stop frame ends its process with
// that exit code, as a service that fails on its device does; with "FAIL_INITIALIZE" its
// initialisation fails, as that of a service whose parameters cannot work.
#include "outside/sim_log_file.h"
#include "service/aservice.h"

class CRecordingService : public AService {
public:
    int OnReceive(AServiceMessage* message) override;
    int OnInitialize() override;
    int OnStart() override;
    int OnStop() override;
    int OnReset() override;
    int OnFinalize() override;
    int OnMessage(AServiceMessage* message) override;

private:
    CSimLogFile m_oLog;
};
