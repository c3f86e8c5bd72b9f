/*
 * Turns topic names and ids into frames for other services, with CPortMap giving the ids,
 * subscribers, ports and nodes. Publish sends one prepared frame to a topic's subscribers in turn;
 * PublishMessage writes the body head first and then goes through Publish. Subscribe and
 * Unsubscribe share WriteSubscription, which addresses the topic's publisher. Ack answers a
 * synchronous call, by a direct signal on the same node or by an ack frame to another one.
 */
#include <cstring>
#include <vector>

#include "config/port_map.h"
#include "message/service_message.h"
#include "osal/debug.h"
#include "osal/host_lockstep.h"
#include "port/port.h"

namespace {

constexpr size_t kNameCompareLength = 256;

}  // namespace

// Returns -1 only when the body length does not fit. No subscribers, a subscriber without a port
// or a sender that may not send all end in 0, so 0 does not tell that a copy was delivered.
int AServiceMessage::Publish(int topicId, int bodyLength) {
    if (!FitsBody(bodyLength))
        return -1;
    CPortMap* poMap = CPortMap::GetInstance();
    const int nSenderId = GetMessageSender();
    // Topic 0 stands for all of the publisher's topic lists.
    if (topicId == 0) {
        // With topic id 0 a publisher that has no topic lists returns quietly; one that has some
        // gets the error print. Both return 0.
        if (poMap->GetTopicLists(nSenderId).empty())
            return 0;
        DEBG_Print(eDEBG_ERROR, "\n\nAServiceMessage:There is no Topic(%d) for publishing.\n\n", topicId);
        return 0;
    }
    // The loop runs over its own copy of the list, so a change to the subscriptions while it sends
    // does not disturb the iteration.
    const std::vector<int> vecSubscribers = poMap->GetSubscriberList(nSenderId, topicId);
    if (vecSubscribers.empty())
        return 0;

    ZeroBodyBeyondPayload(bodyLength);
    // The non-blocking timeout stamped here is provisional: the loop writes nTimeout over it for
    // each subscriber that has a port.
    StampHeader(eMSGTYPE_FRAME_PUBLISH, bodyLength, IPort::IPORT_NONBLOCK_TIMEOUT);
    SetMessageFrameworkParam(topicId);
    // Only topics marked "ack" wait for room; elsewhere a full mailbox loses its copy.
    const int nTimeout =
        poMap->GetTopicAckFlag(topicId) == 1 ? IPort::IPORT_INFINITE_TIMEOUT : IPort::IPORT_NONBLOCK_TIMEOUT;
    // Asked once for the whole publication. When it is false the loop still reports missing ports
    // but sends nothing.
    const bool bMaySend = SenderMaySend();
    // The loop borrows m_poPort as the destination, so the message's own port is kept here and put
    // back after the last subscriber.
    IPort* poSavedPort = m_poPort;
    for (int nSubscriber : vecSubscribers) {
        SetMessageReceiver(nSubscriber);
        m_poPort = poMap->GetServicePort(nSubscriber);
        if (m_poPort == nullptr) {
            const char* pcName = poMap->GetServiceName(nSubscriber);
            DEBG_Print(eDEBG_ERROR,
                       "AServiceMessage: The %s service is subscribed but can't find the port.\n",
                       pcName != nullptr ? pcName : "");
            continue;
        }
        m_pstHeader->m_nTimeout = nTimeout;
        if (!bMaySend)
            continue;
        // The sum covers the body alone, so a change of receiver or timeout in the header does not
        // alter it.
        m_pstHeader->m_nChecksum = GetChecksum(m_pstBody, static_cast<unsigned int>(bodyLength));
        // The result is not looked at: a failed copy to one subscriber does not keep the later
        // ones from getting theirs.
        SendCounted(static_cast<int>(m_pstHeader->m_nTotalSize), nTimeout);
    }
    m_poPort = poSavedPort;
    return 0;
}

// The payload must already be in the body, since only id, length and parameter are written here.
// Publish then checks payload plus head against the buffer.
int AServiceMessage::PublishMessage(const char* topicName, unsigned short id, int param, int payloadLength) {
    if (m_pstBody == nullptr || GetPayloadCapacity() < 0)
        return -1;
    const int nTopicId = CPortMap::GetInstance()->GetTopicId(topicName);
    m_pstBody->m_nFrameMessageType = id;
    m_pstBody->m_nLength = static_cast<uint32_t>(payloadLength);
    m_pstBody->m_nParam = param;
    if (nTopicId == 0)
        DEBG_AssertFailed("nTopicId != 0", "PublishMessage", 477);
    return Publish(nTopicId, payloadLength + FRAME_BODY_HEAD_SIZE);
}

int AServiceMessage::Subscribe(const char* subscriber, const char* topicName, int first, int second,
                               int third) {
    return WriteSubscription(eMSGTYPE_FRAME_SUBSCRIBE, subscriber, topicName, first, second, third,
                             "Subscribe", 206);
}

int AServiceMessage::Unsubscribe(const char* subscriber, const char* topicName, int first, int second,
                                 int third) {
    return WriteSubscription(eMSGTYPE_FRAME_UNSUBSCRIBE, subscriber, topicName, first, second, third,
                             "Unsubscribe", 223);
}

int AServiceMessage::WriteSubscription(int type, const char* subscriber, const char* topicName, int first,
                                       int second, int third, const char* function, int line) {
    if (!FitsBody(FRAME_MIN_BODY_SIZE))
        return -1;
    CPortMap* poMap = CPortMap::GetInstance();
    SubscribeMessageBody_t* pstBody = GetSubscribeBody();
    // The id is narrowed to 16 bits before the zero test, so the test sees the value that goes
    // out.
    pstBody->m_nTopicId = static_cast<int16_t>(poMap->GetTopicId(topicName));
    if (pstBody->m_nTopicId == 0)
        DEBG_AssertFailed("pBody->m_nFrameMessageType != 0", function, line);
    pstBody->m_nSubscriberId =
        static_cast<uint16_t>(subscriber == nullptr ? 0 : poMap->GetServiceId(subscriber));
    pstBody->m_nFirst = first;
    pstBody->m_nSecond = second;
    pstBody->m_nThird = third;
    // The request goes to the topic's publisher, replacing the receiver set before; a null topic
    // name gives receiver 0.
    SetMessageReceiver(topicName == nullptr ? 0 : poMap->GetTopicPublisherId(topicName));
    return Send(type, FRAME_MIN_BODY_SIZE, IPort::IPORT_INFINITE_TIMEOUT);
}

// Frames other than synchronous calls need no answer and give 0. An unknown node for the caller,
// or no port for it on this node, gives -1.
int AServiceMessage::Ack(int result) {
    if (GetMessageFrameworkType() != eMSGTYPE_FRAME_SYNC_CALL)
        return 0;
    CPortMap* poMap = CPortMap::GetInstance();
    const char* pcSenderName = poMap->GetServiceName(GetMessageSender());
    const char* pcSenderNode = pcSenderName == nullptr ? nullptr : poMap->GetServiceNode(pcSenderName);
    const char* pcLocalNode = poMap->GetLocalNodeName();
    if (pcSenderNode == nullptr || pcLocalNode == nullptr)
        return -1;

    if (strncmp(pcSenderNode, pcLocalNode, kNameCompareLength) == 0) {
        IPort* poCallerPort = poMap->GetServicePort(GetMessageSender());
        if (poCallerPort == nullptr)
            return -1;
        // The lockstep hook runs before the signal, so it is done by the time the caller can go on
        // with the result.
        HOST_LockstepAnswered(GetMessageSender());
        poCallerPort->SignalSyncCall(result);
        return 0;
    }
    // Across nodes the caller's broker hands the 16-bit parameter to the caller's flag.
    AServiceMessage oAck(GetMessageReceiverName(), pcSenderName, 0);
    oAck.SendAck(result);
    return 0;
}
