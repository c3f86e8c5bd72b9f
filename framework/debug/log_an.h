#pragma once
// The logger tools' analysers, which debug-control frames 12 to 14 name. A frame carries an
// analyser as a 32-bit handle, not as its address (which would not fit on a 64-bit machine): like
// the address, the handle means something only in the process that sent it, whose table gives
// the analyser back.
#include <cstdint>

class ILogAn {
public:
    // Its handle is forgotten with it: a frame still on its way then names no analyser.
    virtual ~ILogAn();
};

class CLogAnHandles {
public:
    // The analyser's handle, given on its first use and never 0; 0 for none.
    static int32_t Handle(ILogAn* logAn);
    // The analyser of that handle in this process; null for 0 and for a handle unknown or gone.
    static ILogAn* Find(int32_t handle);
    static void Forget(ILogAn* logAn);
};
