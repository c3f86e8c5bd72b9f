/*
 * Routes frames between the services of one node and the link that a broker instance owns.
 * Initialize matches the instance's name against the connect map, notes the nodes reached over its
 * link and starts a worker on it. OnReceive then checks a frame and hands it by type to
 * RouteSubscription, RoutePublication or RouteFrame, which choose between m_poLink and a port from
 * the port map and end in Forward. The name and the parameter list have to be set before
 * Initialize, which finds no link without a name. Finalize and the destructor both go through
 * StopWorkers, which empties the worker list, so running it twice is harmless.
 */
#include "broker/broker_service.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "broker/connect_work.h"
#include "config/parameter_list.h"
#include "config/port_map.h"
#include "link/iconnect.h"
#include "message/service_message.h"
#include "osac/name_copy.h"
#include "osal/debug.h"
#include "registry/class_entry.h"
#include "worker/worker.h"

namespace {

// Broker instances have ids below this, every other service this or above: a publication
// addressed below it is fanned out by the broker that receives it.
constexpr int kFirstServiceId = 11;
// Upper bound for comparing node names: two names that agree in their first 256 characters count
// as the same node.
constexpr size_t kNameCompare = 256;

// Keeps null names out of the "%s" arguments of the reports, where a null pointer is undefined in
// printf-style formatting.
const char* Text(const char* text) {
    return text != nullptr ? text : "";
}

}  // namespace

CBrokerService::CBrokerService()
    : m_nForceWorkerFinalize(0), m_pcName(nullptr), m_poParameterList(nullptr), m_poLink(nullptr) {}

CBrokerService::~CBrokerService() {
    // The worker's job was given a pointer to this instance, so the workers are dealt with before
    // the name is freed.
    StopWorkers();
    OSAC::FreeName(m_pcName);
}

int CBrokerService::Initialize() {
    const char* pcForce = GetParameterValue("ForceWorkerFinalize");
    // A missing value and text that is no number both give 0, which means waiting for the workers;
    // "1" skips the wait.
    m_nForceWorkerFinalize = pcForce != nullptr ? atoi(pcForce) : 0;
    m_vecReachableNodes.clear();
    CPortMap* poMap = CPortMap::GetInstance();
    const char* pcLocalNode = poMap->GetLocalNodeName();
    CConnectMap* poConnects = poMap->GetConnectMap();
    // Without these there is nothing to match a connect against. The result is 0 as after a full
    // start, but the instance stays without a link.
    if (m_pcName == nullptr || pcLocalNode == nullptr || poConnects == nullptr)
        return 0;
    const int nId = poMap->GetServiceId(m_pcName);
    // Reported only, the start goes on. RoutePublication fans out for receiver 10, but treats 11
    // as a single subscriber.
    if (nId >= kFirstServiceId) {
        DEBG_Print(
            eDEBG_ERROR,
            "CBrokerService(%s): Service id %d is not below %d: publications to it are not fanned out.\n",
            m_pcName, nId, kFirstServiceId);
    }
    // The instance's own link is the direct connect whose broker name is this instance's name;
    // a relay belongs to it when it resolves to that connect, as the port map resolves it
    // for the services behind it.
    for (const auto& entry : *poConnects) {
        const CConnectTag* poConnect = entry.second.get();
        // For node /A the relay /F resolves to the direct connect /E, and both then give the
        // broker name "/broker_A_E", so that instance takes both.
        const char* pcDirect = poConnect->IsRelay() ? poMap->GetConnectName(pcLocalNode, poConnect->GetName())
                                                    : poConnect->GetName();
        if (pcDirect == nullptr || MakeBrokerServiceName(pcLocalNode, pcDirect) != m_pcName)
            continue;
        // A relay adds only its node name below: its traffic leaves on the link of the direct
        // connect, which must not be opened a second time.
        if (!poConnect->IsRelay()) {
            StartLink(poConnect->GetName(), poConnect->GetConnect(), poConnect->GetPath(),
                      poConnect->GetParam2(), poConnect->GetParam3(), poConnect->GetPriority());
        }
        // Recorded even when StartLink gave up. m_poLink is then still null, and Forward reports
        // frames for this node as having no target.
        m_vecReachableNodes.emplace_back(poConnect->GetName());
    }
    return 0;
}

// Opens the link, gives it to a new worker and waits for the connection in mode "sync". When it
// returns early, m_poLink keeps its old value and no worker exists.
void CBrokerService::StartLink(const char* connectName, IConnect* link, const char* path,
                               const char* receiveSize, const char* mode, int priority) {
    if (link == nullptr) {
        DEBG_AssertFailed("poConnect", "Initialize", 266);
        return;
    }
    // A missing or non-numeric size becomes 0 and is turned down with the other sizes that could
    // not hold even a frame header.
    const int nReceiveSize = receiveSize != nullptr ? atoi(receiveSize) : 0;
    if (nReceiveSize < FRAME_HEADER_SIZE) {
        DEBG_Print(eDEBG_ERROR,
                   "CBrokerService(%s): Connect(%s) needs a receive buffer size (rx_buff_size).\n", m_pcName,
                   connectName);
        return;
    }
    // Opened before the worker that receives from it exists.
    link->Open(path);
    m_poLink = link;
    const std::string strWorkerName = std::string(m_pcName) + "_worker";
    CConnectWork* poWork = new CConnectWork(link, nReceiveSize, this, strWorkerName.c_str());
    // Counts the terminating zero, so that the worker gets a complete string: "/broker_A_E" has 11
    // characters and is passed as 12 bytes.
    const int nNameSize = static_cast<int>(strlen(m_pcName)) + 1;
    CWorker* poWorker = new CWorker(strWorkerName.c_str(), poWork, priority, nNameSize);
    poWorker->DoWork(m_pcName, nNameSize);
    DEBG_Print(eDEBG_INFO, "CWorker(%s) created.\n", connectName);
    // From here on StopWorkers is responsible for joining and deleting the worker.
    m_vecWorkers.push_back(poWorker);
    // With another mode, or none, the caller gets control back while the link may still be
    // connecting.
    if (mode != nullptr && strcmp(mode, "sync") == 0) {
        poWork->WaitConnected();
        DEBG_Print(eDEBG_INFO, "CWorker(%s) connected.\n", connectName);
    }
}

// Nothing is left to do here, as Initialize has already started the worker. Likewise Stop leaves
// it running until Finalize.
int CBrokerService::Start() {
    return 0;
}

int CBrokerService::Stop() {
    return 0;
}

// Reached from OnReceive through a finalize frame as well as from the owner; the later call finds
// no workers and only prints.
int CBrokerService::Finalize() {
    DEBG_Print(eDEBG_INFO, "CBrokerService(%s)::Finalize.\n", Text(m_pcName));
    StopWorkers();
    return 0;
}

void CBrokerService::StopWorkers() {
    for (CWorker* poWorker : m_vecWorkers) {
        poWorker->DoFinalize();
        // Not waited for, the worker may still be inside its job: it is left to the end of
        // the process rather than deleted under its own thread.
        if (m_nForceWorkerFinalize != 0)
            continue;
        // The thread has to be out of the worker object before that object is deleted.
        poWorker->Join();
        delete poWorker;
    }
    m_vecWorkers.clear();
}

// Compares the length that Serialize reports with the size field in the header. IsFrameValid is
// asked first, so the size field is not consulted for a frame it refuses.
bool CBrokerService::IsWholeFrame(AServiceMessage* message) {
    int nSize = 0;
    message->Serialize(&nSize);
    return message->IsFrameValid() && message->GetMessageFrameworkSize() == nSize;
}

int CBrokerService::OnReceive(AServiceMessage* message) {
    if (message == nullptr)
        return 0;
    // Comes before any routing, since the steps below rely on header fields. A refused frame gives
    // 0 like a routed one, so one damaged frame does not look like the end of the service.
    if (!IsWholeFrame(message)) {
        int nSize = 0;
        message->Serialize(&nSize);
        DEBG_Print(eDEBG_ERROR, "CBrokerService(%s): Refused frame of %d bytes (size field %d).\n",
                   Text(m_pcName), nSize, message->GetMessageFrameworkSize());
        return 0;
    }
    const int nSelf = m_pcName != nullptr ? CPortMap::GetInstance()->GetServiceId(m_pcName) : 0;
    const int nType = message->GetMessageFrameworkType();
    // Only control frames for this very instance are consumed here. The same types with another
    // receiver go on to the switch and are routed like user frames.
    if (message->GetMessageReceiver() == nSelf) {
        if (nType == eMSGTYPE_FRAME_FINALIZE) {
            Finalize();
            // The one negative result, given after the workers have been stopped.
            return -1;
        }
        if (nType == eMSGTYPE_FRAME_SET_DEBUGLEVEL) {
            DEBG_SetLevel(message->GetMessageFrameworkParam());
            return 0;
        }
    }
    switch (nType) {
        case eMSGTYPE_FRAME_SUBSCRIBE:
        case eMSGTYPE_FRAME_UNSUBSCRIBE:
            RouteSubscription(message, nSelf, nType);
            break;
        case eMSGTYPE_FRAME_PUBLISH:
            RoutePublication(message, nSelf);
            break;
        case eMSGTYPE_FRAME_START:
        case eMSGTYPE_FRAME_RESET:
        case eMSGTYPE_FRAME_STOP:
        case eMSGTYPE_FRAME_FINALIZE:
        case eMSGTYPE_FRAME_USER:
        case eMSGTYPE_FRAME_SYNC_CALL:
        case eMSGTYPE_FRAME_ACK:
        case eMSGTYPE_FRAME_SET_DEBUGLEVEL:
        case eMSGTYPE_FRAME_DEBUG:
            RouteFrame(message);
            break;
        default:
            DEBG_Print(eDEBG_SPOT, "CBrokerService(%s): Unknown framework type message(0x%x).\n",
                       Text(m_pcName), nType);
            break;
    }
    return 0;
}

// Keeps the broker's own subscriber list for the topic and passes the request on with the broker
// as subscriber. The publisher then addresses the broker, and RoutePublication spreads the
// publication over that list.
void CBrokerService::RouteSubscription(AServiceMessage* message, int self, int type) {
    // The body is read and written below, so a frame too short to contain it must not get that
    // far.
    if (message->GetMessageFrameworkSize() <
        FRAME_HEADER_SIZE + static_cast<int>(sizeof(SubscribeMessageBody_t))) {
        DEBG_Print(eDEBG_ERROR, "CBrokerService(%s): Subscription without its body dropped.\n",
                   Text(m_pcName));
        return;
    }
    CPortMap* poMap = CPortMap::GetInstance();
    SubscribeMessageBody_t* pstBody = message->GetSubscribeBody();
    const int nTopic = pstBody->m_nTopicId;
    const int nSubscriber = pstBody->m_nSubscriberId;
    if (type == eMSGTYPE_FRAME_SUBSCRIBE) {
        const int nCount = poMap->AddSubscriber(self, nTopic, nSubscriber);
        DEBG_Print(eDEBG_INFO, "CBrokerService(%s)::OnReceive:Subscribe(counts:%d) 0x%x->0x%x 0x%x\n",
                   Text(m_pcName), nCount, message->GetMessageSender(), message->GetMessageReceiver(),
                   nTopic);
    } else {
        const int nLeft = poMap->RemoveSubscriber(self, nTopic, nSubscriber);
        DEBG_Print(eDEBG_INFO, "CBrokerService(%s)::OnReceive:Unsubscribe 0x%x->0x%x 0x%x\n", Text(m_pcName),
                   message->GetMessageSender(), message->GetMessageReceiver(), nTopic);
        // Others still need the topic. With subscribers 11 and 13, removing 11 leaves one and ends
        // here; removing 13 leaves none and the request goes on to the publisher.
        if (nLeft > 0)
            return;
    }
    // The publisher's side knows only the broker.
    pstBody->m_nSubscriberId = static_cast<uint16_t>(self);
    // The way is chosen by the node of the topic's publisher, not by that of the receiver in the
    // frame.
    IPort* poDestination = IsReachable(GetServiceNodeOf(poMap->GetTopicPublisherId(nTopic)))
                               ? m_poLink
                               : poMap->GetServicePort(message->GetMessageReceiver());
    // The body now holds another subscriber id, so the old checksum must not be kept: the next
    // broker would refuse the frame. The other routes leave the body alone and pass 1.
    Forward(message, poDestination, 0, "Subscribe", 426);
}

void CBrokerService::RoutePublication(AServiceMessage* message, int self) {
    CPortMap* poMap = CPortMap::GetInstance();
    const int nReceiver = message->GetMessageReceiver();
    if (nReceiver < kFirstServiceId) {
        // The framework parameter carries the topic id. One message object is readdressed for each
        // subscriber in turn; the checksum can stay because it covers the body, not the receiver.
        // An empty list sends nothing.
        for (int nSubscriber : poMap->GetSubscriberList(self, message->GetMessageFrameworkParam())) {
            message->SetMessageReceiver(nSubscriber);
            IPort* poDestination =
                IsReachable(GetServiceNodeOf(nSubscriber)) ? m_poLink : poMap->GetServicePort(nSubscriber);
            Forward(message, poDestination, 1, "Publish", 527);
        }
        return;
    }
    // Already addressed to one subscriber: a local one gets it in its port, one on another node
    // through the connect of that node. An unknown node leaves the destination null for Forward to
    // report.
    const char* pcNode = GetServiceNodeOf(nReceiver);
    IPort* poDestination = nullptr;
    if (pcNode != nullptr) {
        const char* pcLocalNode = poMap->GetLocalNodeName();
        poDestination = pcLocalNode != nullptr && strncmp(pcNode, pcLocalNode, kNameCompare) == 0
                            ? poMap->GetServicePort(nReceiver)
                            : poMap->GetConnectPort(pcNode);
    }
    Forward(message, poDestination, 1, "Publish", 484);
}

void CBrokerService::RouteFrame(AServiceMessage* message) {
    CPortMap* poMap = CPortMap::GetInstance();
    const int nReceiver = message->GetMessageReceiver();
    const char* pcNode = GetServiceNodeOf(nReceiver);
    // Tested before the acknowledgement case, so a result for a caller beyond this link travels on
    // as a frame.
    if (IsReachable(pcNode)) {
        Forward(message, m_poLink, 1, "User/DebugMessage", 590);
        return;
    }
    IPort* poDestination = poMap->GetServicePort(nReceiver);
    const char* pcLocalNode = poMap->GetLocalNodeName();
    // The result of a call that a service of this node made to another node: it wakes the
    // caller with the 16-bit value that crossed the link.
    if (message->GetMessageFrameworkType() == eMSGTYPE_FRAME_ACK && poDestination != nullptr &&
        pcNode != nullptr && pcLocalNode != nullptr && strncmp(pcNode, pcLocalNode, kNameCompare) == 0) {
        // Only the low 16 bits reach the caller: -1 arrives as 65535 and 70000 as 4464.
        poDestination->SignalSyncCall(static_cast<uint16_t>(message->GetMessageFrameworkParam()));
        return;
    }
    Forward(message, poDestination, 1, "User/DebugMessage", 590);
}

// Common end of the routes. `what` and `line` serve only the reports; the frame itself keeps its
// time-out.
void CBrokerService::Forward(AServiceMessage* message, IPort* destination, int keepChecksum, const char* what,
                             int line) {
    // A destination that is this instance's own mailbox would bring the frame back here for ever.
    if (destination == nullptr ||
        (m_pcName != nullptr && destination == CPortMap::GetInstance()->GetServicePort(m_pcName))) {
        DEBG_Print(eDEBG_SPOT,
                   "CBrokerService(%s):%s:Forward: There is no target port(connect) (%s) -> (%s).\n",
                   Text(m_pcName), what, Text(message->GetMessageSenderName()),
                   Text(message->GetMessageReceiverName()));
        DEBG_AssertFailed("0", "OnReceive", line);
        return;
    }
    message->SetServicePort(destination);
    message->Forward(message->GetMessageTimeout(), keepChecksum);
}

// Null, as GetServiceNodeOf gives for an unknown id, counts as not reachable, so callers need no
// check of their own.
bool CBrokerService::IsReachable(const char* node) const {
    if (node == nullptr)
        return false;
    for (const std::string& strNode : m_vecReachableNodes) {
        if (strNode == node)
            return true;
    }
    return false;
}

const char* CBrokerService::GetServiceNodeOf(int id) const {
    const char* pcName = CPortMap::GetInstance()->GetServiceName(id);
    return pcName != nullptr ? CPortMap::GetInstance()->GetServiceNode(pcName) : nullptr;
}

void CBrokerService::SetName(const char* name) {
    OSAC::FreeName(m_pcName);
    if (name != nullptr)
        m_pcName = OSAC::CopyName(name, "m_pcName", "SetName", __LINE__);
}

const char* CBrokerService::GetName() {
    return m_pcName;
}

// Only the pointer is kept and it is not deleted here, so the list has to outlive its use by
// GetParameterValue.
void CBrokerService::SetParameterList(CParameterList* list) {
    m_poParameterList = list;
}

const char* CBrokerService::GetParameterValue(const char* name) {
    return m_poParameterList != nullptr ? m_poParameterList->GetValue(name) : nullptr;
}

REGISTER_CLASS_FOR_NAME(IService, CBrokerService);
