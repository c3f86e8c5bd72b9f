#pragma once
// One frame and every way to send it: user messages, synchronous calls, publication to the
// subscribers of a topic, subscription, acknowledgement, permission, debug level and the
// lifecycle frames. A message built with names owns its buffer; a message built on a received
// frame (or on another message) only wraps it and must not outlive it.
//
// A message object is reused for many requests and used by one thread at a time: Publish
// rewrites the receiver, time-out, checksum and destination of the shared buffer per copy.
#include "message/framework_message.h"
#include "message/serializable.h"
#include "osac/time_stamp.h"

class IPort;

class AServiceMessage : public ISerializable {
public:
    // A zero-filled frame of 32 + max(20, payloadSize + 12) bytes from `sender` to
    // `receiver` (ids 0 when null or unknown); the destination is the receiver's port.
    AServiceMessage(const char* sender, const char* receiver, int payloadSize);
    // Wraps a received frame of `size` bytes: no copy, no ownership, no destination.
    AServiceMessage(signed char* frame, int size);
    // A 52-byte frame with both ids 0, sent to `port`.
    explicit AServiceMessage(IPort* port);
    // Shares the frame and destination of `other`; owns nothing.
    explicit AServiceMessage(AServiceMessage* other);
    ~AServiceMessage() override;
    AServiceMessage(const AServiceMessage&) = delete;
    AServiceMessage& operator=(const AServiceMessage&) = delete;

    signed char* Serialize(int* size) override;
    int Unserialize(char* frame, int size) override;

    int SetServicePort(IPort* port);
    IPort* GetDestinationPort() const { return m_poPort; }
    static IPort* GetServicePort(int id);

    // Sum of the bytes taken as unsigned, modulo 2^32.
    static unsigned int GetChecksum(const void* data, unsigned int length);
    // Whether the frame can be handled: a header, a total size from 32 up to the buffer size
    // and a checksum that matches the body. The service thread refuses frames that fail it.
    bool IsFrameValid() const;
    // Diagnostic check of a received frame with its printed report; 0 when sound, else -1.
    static int VerifyMessage(AServiceMessage* message);

    // Header.
    OSAC::CTimeStamp GetMessageTimeStamp() const;
    int GetMessageSender() const;
    int GetMessageReceiver() const;
    const char* GetMessageSenderName() const;
    const char* GetMessageReceiverName() const;
    void SetMessageReceiver(int id);
    int GetMessageFrameworkType() const;
    int GetMessageFrameworkParam() const;
    void SetMessageFrameworkParam(int param);
    int GetMessageTimeout() const;
    unsigned int GetMessageChecksum() const;
    int GetMessageFrameworkSize() const;
    // Header and the smallest body: what a header-only debug log records.
    static int GetMessageHeaderSize() { return FRAME_HEADER_SIZE + FRAME_MIN_BODY_SIZE; }
    int GetMessageVersion() const;

    // Body of user, synchronous-call and publish frames (0 when the buffer has no body head).
    int GetMessageType() const;
    int GetMessageParam() const;
    int GetMessagePayloadLength() const;
    FrameworkMessageHeader_t* GetHeader() { return m_pstHeader; }
    ServiceMessageBody_t* GetBody() { return m_pstBody; }
    // Body of subscribe and unsubscribe frames.
    SubscribeMessageBody_t* GetSubscribeBody() {
        return reinterpret_cast<SubscribeMessageBody_t*>(m_pstBody);
    }
    signed char* GetPayload() { return m_pcFrame == nullptr ? nullptr : m_pcFrame + FRAME_PAYLOAD_OFFSET; }
    // Bytes of payload the buffer holds.
    int GetPayloadCapacity() const;
    // Zeroes the whole payload. A request that writes its payload field by field starts with
    // it, so that no byte of an earlier request goes out again.
    void ClearPayload();
    // The payload becomes `length` bytes of `data` followed by zeros; a null `data` leaves the
    // payload as the caller placed it. -1 when `length` does not fit the payload.
    int SetPayload(const void* data, int length);

    // Sending. Every send returns -1 without a destination port, for a body that does not fit
    // the buffer, and when the sender lacks permission bit 2; otherwise the port's result.
    int Send(int type, int bodyLength, int timeout);
    int SendFrameworkMessage(int type);
    // Sends the body as id, parameter, payload length and payload; body bytes beyond the
    // payload are sent as 0.
    int SendUserMessage(int bodyLength, int timeout);
    int SendMessage(unsigned short id, int param, int payloadLength, int timeout);
    // SetPayload(payload, length), then sends it.
    int SendMessage(unsigned short id, int param, const void* payload, int length, int timeout);
    // Blocks until the receiver's handler has returned; its result.
    int SendSyncMessage(int bodyLength);
    // The same, waiting at most `timeout` ms for room and for the result; -1 when either
    // did not come in time.
    int SendSyncMessage(int bodyLength, int timeout);
    int SendAck(int result);
    int SendPermision(int bits);
    int SendDebugLevel(unsigned int level);
    // Lifecycle frames wait at most 5 ms for room in the receiver's mailbox.
    int Start(int replyId);
    int Reset(int replyId);
    int Stop(int replyId);
    int Finalize(int replyId);
    // The same finalize frame (its time-out field still 5 ms), waiting up to `roomWaitMs` for room
    // in the mailbox: one wait, so a full mailbox costs one failed send, not one per attempt.
    int Finalize(int replyId, int roomWaitMs);
    // Sends the frame as it stands (time, type and ids kept), recomputing the checksum unless
    // `keepChecksum` is set.
    int send(int timeout, int keepChecksum);
    int Forward(int timeout, int keepChecksum) { return send(timeout, keepChecksum); }

    // One copy to every subscriber that the sender's process recorded for the topic; 0.
    int Publish(int topicId, int bodyLength);
    int PublishMessage(const char* topicName, unsigned short id, int param, int payloadLength);
    // Sent to the message's current destination, which must be the topic's publisher.
    int Subscribe(const char* subscriber, const char* topicName, int first, int second, int third);
    int Unsubscribe(const char* subscriber, const char* topicName, int first, int second, int third);
    // Answers a received synchronous call with the handler's result; 0 for other frames.
    int Ack(int result);

protected:
    FrameworkMessageHeader_t* m_pstHeader;
    signed char* m_pcFrame;
    IPort* m_poPort;
    signed char* m_pcOwnedBuffer;
    int m_nBufferSize;
    ServiceMessageBody_t* m_pstBody;

private:
    void Allocate(int size);
    void Attach(signed char* frame, int size);
    bool FitsBody(int bodyLength) const;
    bool SenderMaySend() const;
    void StampHeader(int type, int bodyLength, int timeout);
    // Send, with the frame's time-out field apart from the wait for room in the mailbox.
    int SendWaiting(int type, int bodyLength, int timeout, int roomWaitMs);
    // The frame to the current port, counted for the simulator's lockstep (osal/host_lockstep.h).
    int SendCounted(int length, int timeout);
    // The answer, on the caller's own port, to a call sent without time-out.
    int AwaitRunningAnswer(IPort* ownPort);
    void ZeroBodyBeyondPayload(int bodyLength);
    int WriteSubscription(int type, const char* subscriber, const char* topicName, int first, int second,
                          int third, const char* function, int line);
};
