#pragma once
// The input manager "/Input": watches the touch keys and the remote control in the sensor
// packets of "/DAS" and publishes what the user did as 8-byte key events on "UserInput". The
// first packets after start-up only settle the keys and publish nothing.
//
// Parameters (decimal; missing or below 1: default): "REMOCON_STOS_MARGIN_COUNT" (10),
// "REMOCON_DOWNLONG_CHECK_COUNT" (50), "TOUCH_CLICK_CHECK_COUNT" (2), "TOUCH_UP_CHECK_COUNT"
// (50), "INPUT_DOWNLONG_COUNT" (5); patterns "RPATTERN_DEF%d", "RPARAM_SCRIPT%d",
// "RPARAM_CODE%d", "TPATTERN_DEF%d", "TPARAM_CODE%d" for %d = 0 to 5.
#include <memory>

#include "service/aservice.h"

class CDataAccessServiceMessage;
class CInputKeyDecoder;
class CInputManagerServiceMessage;
class CInputPatterns;
class CScriptRunner;

class CInputManagerService : public AService {
public:
    // Packets after start-up that publish nothing.
    static constexpr int STARTUP_PACKETS = 150;

    CInputManagerService();
    ~CInputManagerService() override;

    int OnInitialize() override;
    int OnStart() override;
    int OnStop() override;
    int OnFinalize() override;
    int OnMessage(AServiceMessage* message) override;

private:
    int ReadCount(const char* name, int defaultValue);
    int ReadCode(const char* format, int index);
    void ReadPatterns();

    std::unique_ptr<CDataAccessServiceMessage> m_poDASMessage;
    std::unique_ptr<CInputManagerServiceMessage> m_poInputMessage;
    std::unique_ptr<CInputKeyDecoder> m_poDecoder;
    std::unique_ptr<CInputPatterns> m_poPatterns;
    std::unique_ptr<CScriptRunner> m_poScripts;
    int m_nStartupPackets = 0;
};
