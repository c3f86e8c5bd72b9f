#pragma once
// The application service "/App": the robot's decision maker. It follows the event service's
// topic "Event", hands every application event to the current state, lets that state change to
// another and, when asked, has the new state handle the same event again, until the machine comes
// to rest; then it reports what changed to the smart-control service.
#include "App/application.h"
#include "service/aservice.h"

class AStateApp;

class CRoboApplication : public AService, public IApplication {
public:
    static constexpr int PROGRAM_VERSION = 11128;

    CRoboApplication() = default;
    ~CRoboApplication() override;

    int OnInitialize() override;
    int OnStart() override;
    int OnStop() override;
    int OnReset() override { return 0; }
    int OnFinalize() override;
    int OnMessage(AServiceMessage* message) override;

    void ChangeState(AStateApp* next) override;
    const char* GetApplicationName() override { return GetName(); }
    const char* GetApplicationParameterValue(const char* name) override { return GetParameterValue(name); }
    int GetProgramVersion() override { return PROGRAM_VERSION; }

    AStateApp* GetCurrentState() const { return m_poCurrentState; }

private:
    // The first start of the robot: greeting on the display and by voice, recorded at the black box.
    void GreetFirstStart();

    AServiceMessage* m_poSubscription = nullptr;
    AStateApp* m_poCurrentState = nullptr;
};
