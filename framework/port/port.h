#pragma once
// Where frames are written to reach a service, and through which the result of a
// synchronous call comes back to its caller. Time-outs are milliseconds.

class IPort {
public:
    static constexpr int IPORT_INFINITE_TIMEOUT = -1;
    static constexpr int IPORT_NONBLOCK_TIMEOUT = 0;

    virtual ~IPort() {}
    virtual int Open(const char* address) = 0;
    virtual int Close() = 0;
    virtual int Send(const void* data, int length, int timeout) = 0;
    // The received length, or -1.
    virtual int Receive(void* buffer, int size, int timeout) = 0;
    // A port that carries no results neither blocks nor keeps one. -1 when no result came
    // within `timeout`.
    virtual int WaitSyncCall(int timeout = IPORT_INFINITE_TIMEOUT) {
        (void)timeout;
        return 0;
    }
    // Drops a result that a call given up at its time-out received late, so that it is never
    // taken for the result of the next call.
    virtual void DropLateSyncCall() {}
    virtual int SignalSyncCall(int result) { return result; }
    // Waits up to `timeout` for the result of a call: 0 with it in `*result`, -1 when none came
    // (a result of -1 included). A port that carries no results has one at once.
    virtual int WaitSyncCallResult(int timeout, int* result) {
        *result = WaitSyncCall(timeout);
        return 0;
    }
    // Whether anyone takes this port's frames; a port that cannot tell says so.
    virtual bool HasReceiver() { return true; }
    virtual const char* GetName() = 0;
};
