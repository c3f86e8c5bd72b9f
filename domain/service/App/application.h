#pragma once
// What the application states see of the application service.
class AStateApp;

class IApplication {
public:
    virtual ~IApplication() = default;
    virtual void ChangeState(AStateApp* next) = 0;
    virtual const char* GetApplicationName() = 0;
    // The parameter's text; null when absent.
    virtual const char* GetApplicationParameterValue(const char* name) = 0;
    virtual int GetProgramVersion() = 0;
};
