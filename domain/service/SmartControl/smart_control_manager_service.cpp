/*
 * Runs the control link's state machine and, beside it, a small handshake server that tells a
 * client whether the link is free. Service messages arrive in OnMessage and go to the current
 * state, which can replace itself through ChangeState. Handshake frames arrive in OnCWRecvNotify,
 * are parsed from JSON, and are answered when they are CONNECT requests. The two paths meet in the
 * normal state, whose connectivity decides the answer, so that state is created before the
 * handshake server and destroyed after it.
 */
#include "SmartControl/smart_control_manager_service.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "SmartControl/json/smart_control_json_message_parser.h"
#include "library/communication_worker.h"
#include "SmartControl/state/state_normal.h"
#include "config/port_map.h"
#include "message/service_message.h"
#include "osal/debug.h"
#include "registry/class_entry.h"

REGISTER_CLASS_FOR_NAME(IService, CSmartControlManagerService);

namespace {
// Link ticks after which a handshake client is dropped even without BYE.
constexpr int kHandshakeTicks = 2;

struct OtherTopic {
    const char* pcPublisher;
    const char* pcTopic;
};
const OtherTopic kOtherTopics[] = {{"/SmartData", "SmartDataMessage"}, {"/BlackBox", "BlackboxMessage"}};
}  // namespace

IService* CSmartControlManagerService::CreateForName() {
    return new CSmartControlManagerService();
}

// OnFinalize may already have run; it leaves null pointers behind, so the second pass finds
// nothing to release.
CSmartControlManagerService::~CSmartControlManagerService() {
    OnFinalize();
}

int CSmartControlManagerService::OnInitialize() {
    AStateSmartControl::SetManager(this);
    {
        // The state starts its link workers before it requests its timers: from then on a
        // client's handlers share the state with this thread, under the handlers' lock.
        std::lock_guard<std::mutex> oLock(AStateSmartControl::HandlerLock());
        m_poState = CStateNormal::CreateInstance(0);
    }
    m_poControlPreConnector = new CCommunicationWorker(this, HANDSHAKE_PORT, nullptr);
    CPortMap* poMap = CPortMap::GetInstance();
    // Without a port map the priority falls back to 0, and the handshake worker starts with 1,
    // still one above the service.
    const int nPriority = poMap != nullptr ? poMap->GetServicePriority(GetName()) : 0;
    m_poControlPreConnector->DoStart("/PreConnWorkl", nPriority + 1, COMMUNICATION_MAX_BODY);
    m_poSubscriber = new AServiceMessage(GetName(), GetName(), 0);
    return 0;
}

// One subscriber object serves all topics by being pointed at each publisher's port in turn, so
// SetServicePort has to come before the call that uses it. A publisher without a port is skipped
// and the others are still handled. Nothing happens before OnInitialize has created the
// subscriber.
void CSmartControlManagerService::SubscribeOthers(bool subscribe) {
    CPortMap* poMap = CPortMap::GetInstance();
    if (m_poSubscriber == nullptr || poMap == nullptr)
        return;
    for (const OtherTopic& stTopic : kOtherTopics) {
        IPort* poPort = poMap->GetServicePort(stTopic.pcPublisher);
        if (poPort == nullptr)
            continue;
        m_poSubscriber->SetServicePort(poPort);
        if (subscribe)
            m_poSubscriber->Subscribe(GetName(), stTopic.pcTopic, 0, 0, 0);
        else
            m_poSubscriber->Unsubscribe(GetName(), stTopic.pcTopic, 0, 0, 0);
    }
}

int CSmartControlManagerService::OnStart() {
    const char* pcAlive = GetParameterValue("ALIVE_MODE");
    // A missing parameter keeps the present mode. Text that is not a number becomes 0 through
    // atoi, which makes OnMessage drop the alive timer.
    if (pcAlive != nullptr)
        m_nAliveMode = atoi(pcAlive);
    SubscribeOthers(true);
    return 0;
}

int CSmartControlManagerService::OnStop() {
    SubscribeOthers(false);
    return 0;
}

// The handshake server ends first: its requests read the normal state.
int CSmartControlManagerService::OnFinalize() {
    if (m_poControlPreConnector != nullptr) {
        m_poControlPreConnector->DoFinalize();
        delete m_poControlPreConnector;
        m_poControlPreConnector = nullptr;
    }
    if (CStateNormal::GetInstance() != nullptr)
        CStateNormal::DestroyInstance();
    // Cleared once the state is gone, so OnMessage and GetNameState find null instead of a
    // destroyed object.
    m_poState = nullptr;
    delete m_poSubscriber;
    m_poSubscriber = nullptr;
    return 0;
}

// Filters the alive timer, ages the handshake client on link ticks, then passes the message to the
// state machine. The tick is not consumed by the ageing; the state receives it as well.
int CSmartControlManagerService::OnMessage(AServiceMessage* message) {
    if (message == nullptr) {
        DEBG_Print(eDEBG_ERROR, "CSmartControlManagerService OnMessage : NULL pointer error - poMessage \n");
        return -1;
    }
    const int nId = message->GetMessageType();
    if (nId == eSMARTCONTROL_TIMER_ALIVE && m_nAliveMode == 0)
        return 0;
    // The count is 0 without a client and 1 after a connect. The first tick makes it 2, which is
    // not above kHandshakeTicks; the second makes it 3 and drops the client. The count is raised
    // only on a link tick with a client present, because the tests before it cut the expression
    // short.
    if (nId == eSMARTCONTROL_TIMER_LINK_TICK && m_nHandshakeCount > 0 &&
        ++m_nHandshakeCount > kHandshakeTicks && m_poControlPreConnector != nullptr) {
        m_poControlPreConnector->DoReconnect();
    }
    // A non-zero result from Run means the message is to be handled again, by whatever state is
    // current then. Rereading m_poState lets a state call ChangeState and pass the same message to
    // its successor. The loop ends at the first 0, so a state that keeps returning non-zero
    // without a change would hold the thread here.
    for (AStateSmartControl* poState = m_poState; poState != nullptr && poState->Run(message) != 0;
         poState = m_poState) {
    }
    return 0;
}

const char* CSmartControlManagerService::GetNameState() {
    AStateSmartControl* poState = m_poState;
    return poState != nullptr ? poState->GetNameState() : nullptr;
}

// Swaps the pointer and logs the change; the old state is neither deleted nor notified. When
// called from within Run, the new state sees the current message only if Run returns non-zero.
int CSmartControlManagerService::ChangeState(AStateSmartControl* next) {
    if (next == nullptr) {
        DEBG_Print(eDEBG_ERROR, "CSmartControlManagerService ChangeState : NULL pointer error - poState \n");
        return -1;
    }
    AStateSmartControl* poOld = m_poState;
    DEBG_Print(eDEBG_INFO, "\n*** CSmartControlManagerService::ChangeState, \"%s\" -> \"%s\" ***",
               poOld != nullptr ? poOld->GetNameState() : "", next->GetNameState());
    DEBG_Print(eDEBG_INFO, "\n*** Event : \"%s\" ***\n", next->GetNameEvent());
    m_poState = next;
    return 0;
}

const char* CSmartControlManagerService::GetServiceParameterValue(const char* name) {
    return GetParameterValue(name);
}

const char* CSmartControlManagerService::GetServiceName() {
    return GetName();
}

int CSmartControlManagerService::OnCWConnect() {
    // Starts the tick count at 1, since 0 means that no client is there; it does not count
    // clients.
    m_nHandshakeCount = 1;
    return 0;
}

int CSmartControlManagerService::OnCWDisconnect() {
    m_nHandshakeCount = 0;
    return 0;
}

// Returns 0 in all cases; a null frame, another message type or a text that fails to parse is
// logged and dropped without an answer to the client. The type is read from the header first, and
// the JSON text begins right behind that header.
int CSmartControlManagerService::OnCWRecvNotify(void* frame, unsigned int) {
    if (frame == nullptr) {
        DEBG_Print(eDEBG_ERROR,
                   "CSmartControlManagerService::OnCWRecvNotify : NULL pointer error - pvArg \n");
        return 0;
    }
    SmartControlManagerMessage_t stRequest;
    memset(&stRequest, 0, sizeof(stRequest));
    stRequest.nKind = eSCKIND_EMPTY;
    if (CCommunicationWorker::ExtractHeader(frame).nType != COMMUNICATION_TYPE_JSON) {
        DEBG_Print(eDEBG_WARN, "CSmartControlManagerService::OnCWRecvNotify : Not JSON Message - pvArg \n");
        return 0;
    }
    CSmartControlJSONMessageParser oParser;
    if (oParser.GetSmartControlManagerMsg(&stRequest,
                                          static_cast<const char*>(frame) + COMMUNICATION_HEADER_SIZE) == 0) {
        DEBG_Print(eDEBG_WARN,
                   "CSmartControlManagerService::OnCWRecvNotify : Can't Parsing JSON Message - pvArg \n");
        return 0;
    }
    // Other requests may parse well, but this port acts on CONNECT alone and leaves them
    // unanswered.
    if (stRequest.nKind == eSCKIND_CONNECT)
        CheckNameConnect(&stRequest);
    return 0;
}

void CSmartControlManagerService::CheckNameConnect(const SmartControlManagerMessage_t* request) {
    if (request->nCode == eSC_CONNECT_REQUEST)
        HandleConnectRequest();
    else if (request->nCode == eSC_CONNECT_BYE)
        HandleConnectBye();
}

// ENABLE is also the answer when no normal state exists, because busy needs both an instance and a
// non-zero connectivity.
void CSmartControlManagerService::HandleConnectRequest() {
    CStateNormal* poNormal = CStateNormal::GetInstance();
    const bool bBusy = poNormal != nullptr && poNormal->GetConnectivity() != 0;
    SendJSONMessageToClient(bBusy ? "{\"CONNECT\":\"DISABLE\"}" : "{\"CONNECT\":\"ENABLE\"}");
}

// Ends the handshake the same way as the tick limit does, but at once and only while the client is
// still connected.
void CSmartControlManagerService::HandleConnectBye() {
    if (m_poControlPreConnector->CheckIsConnected())
        m_poControlPreConnector->DoReconnect();
}

void CSmartControlManagerService::SendJSONMessageToClient(const char* text) {
    if (text == nullptr || text[0] == '\0') {
        DEBG_Print(eDEBG_WARN,
                   "CSmartControlManagerService::SendJSONMessageToClient - Message Buffer Empty\n");
        return;
    }
    // The length excludes the terminator. A negative result is logged and not reported to the
    // caller, so a lost answer is not sent again from here.
    if (m_poControlPreConnector->SendJSON(text, static_cast<unsigned int>(strlen(text))) < 0)
        DEBG_Print(eDEBG_WARN, "Send data fail\n");
}
