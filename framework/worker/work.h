#pragma once
// A job run by a CWorker. DoProcess runs on the worker's thread, so a job touches its
// service's state only under its own locking.

class IWork {
public:
    virtual ~IWork() {}
    // Does the job on one input; may return at once or run as long as the job lasts.
    virtual void DoProcess(const char* data, int length) = 0;
    // Asks a running DoProcess to return.
    virtual int DoFinalize() = 0;
};
