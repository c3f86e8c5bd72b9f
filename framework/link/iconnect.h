#pragma once
// A link connector: a port that carries whole frames over one link between two nodes, with
// the operations that bring the link up, take it down and restore it.
#include "port/port.h"

class IConnect : public IPort {
public:
    virtual int Connect() = 0;
    virtual int Disconnect() = 0;
    virtual int Reconnect() = 0;
};
