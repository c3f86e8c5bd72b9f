#pragma once
// The one interface through which a service reaches a device. Results: 0 or a positive count on
// success; -1 general failure or not open; -2 missing buffer; -3 wrong length or value; -99 an
// operation the driver does not support. Users create the driver they need; there is no registry.

class IDeviceDriver {
public:
    virtual ~IDeviceDriver() {}
    virtual int Open(char const* name, int parameter) = 0;
    virtual int Close() = 0;
    virtual int Read(char* buffer, unsigned int length, int parameter) = 0;
    virtual int Write(char* buffer, unsigned int length, int parameter) = 0;
    virtual int Control(unsigned int code, void* argument) = 0;
    virtual int Wait(int timeout) = 0;
};

// Results shared by the drivers.
enum {
    eDEVICE_FAILURE = -1,
    eDEVICE_NO_BUFFER = -2,
    eDEVICE_BAD_VALUE = -3,
    eDEVICE_NOT_SUPPORTED = -99,
};
