#pragma once
// A notification a service takes on its own thread: whoever notifies hands over one pointer.
class INotify {
public:
    virtual ~INotify() {}
    virtual void OnNotify(void* argument) = 0;
};
