#pragma once
// What the owner of a link endpoint hears, on the endpoint's own thread.

class ICommunicationWorkerNotify {
public:
    virtual ~ICommunicationWorkerNotify() {}
    // A client was accepted (or a client-mode connect succeeded).
    virtual int OnCWConnect() = 0;
    // The connection closed, or the server gave up.
    virtual int OnCWDisconnect() = 0;
    // One complete frame: the header, the body and a zero byte behind it; `size` is 12 + body.
    virtual int OnCWRecvNotify(void* frame, unsigned int size) = 0;
};
