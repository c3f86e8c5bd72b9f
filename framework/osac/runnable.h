#pragma once
// What a thread runs: CThread calls Run with the argument given to Create.

namespace OSAC {

class IRunnable {
public:
    virtual ~IRunnable() {}
    virtual int Run(void* argument) = 0;
};

}  // namespace OSAC
