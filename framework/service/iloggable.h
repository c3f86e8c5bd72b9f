#pragma once
// An object that can write itself into its service's debug buffer (AService::Log).

class ILoggable {
public:
    virtual ~ILoggable() {}
    // The serialised bytes of the object; their count is stored through `length`.
    virtual const signed char* GetLogData(int* length) = 0;
    // The record's tag (at most 32 characters are kept).
    virtual const char* GetLogTag() = 0;
};
