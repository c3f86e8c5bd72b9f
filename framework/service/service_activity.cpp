/*
 * Runs one service on its own thread: Run calls the service's Start, then hands it frame after
 * frame from the port until OnReceive returns -1 or m_nEnd is set. SetServicePort builds the
 * control message from the name, so the name must come first, and Run reads the buffer size once,
 * so it must be set before Start. The control message belongs to this class, while the service and
 * the port are only borrowed and must outlive the thread.
 */
#include "service/service_activity.h"

#include <memory>

#include "message/lockstep_report.h"
#include "message/service_message.h"
#include "osal/debug.h"
#include "osal/host_lockstep.h"
#include "port/port.h"
#include "service/iservice.h"

CServiceActivity::CServiceActivity(IService* service, int priority)
    : OSAC::CThread(nullptr),
      m_poPort(nullptr),
      m_nEnd(0),
      m_poService(service),
      m_nPriority(priority),
      m_nMessageSize(0),
      m_nStackSize(0),
      m_poControlMessage(nullptr),
      m_bFailed(false) {}

CServiceActivity::~CServiceActivity() {
    delete m_poControlMessage;
}

void CServiceActivity::SetName(const char* name) {
    m_strName = name != nullptr ? name : "";
    if (m_poService != nullptr) {
        m_poService->SetName(name);
    }
}

void CServiceActivity::SetServicePort(IPort* port) {
    m_poPort = port;
    delete m_poControlMessage;
    m_poControlMessage = new AServiceMessage(m_strName.c_str(), m_strName.c_str(), 0);
    m_poControlMessage->SetServicePort(port);
}

void CServiceActivity::SetParameterList(CParameterList* list) {
    if (m_poService != nullptr) {
        m_poService->SetParameterList(list);
    }
}

int CServiceActivity::Create() {
    return 0;
}

int CServiceActivity::Initialize() {
    if (m_poService != nullptr) {
        m_poService->Initialize();
    }
    return 0;
}

int CServiceActivity::Start() {
    // Cleared before the thread exists; clearing it afterwards could wipe the 1 that Run sets when
    // the service fails to start.
    m_nEnd = 0;
    if (m_poService != nullptr) {
        OSAC::CThread::Create(m_poService->GetName(), nullptr, m_nPriority, m_nStackSize);
    }
    return 0;
}

int CServiceActivity::Stop() {
    return 0;
}

int CServiceActivity::Finalize() {
    RequestFinalize();
    return 0;
}

int CServiceActivity::RequestFinalize() {
    if (m_poControlMessage == nullptr) {
        return -1;
    }
    // The flag goes first: a receive woken by the frame then finds it set at the next loop test.
    m_nEnd = 1;
    return m_poControlMessage->SendFrameworkMessage(eMSGTYPE_FRAME_FINALIZE);
}

int CServiceActivity::Run(void*) {
    const int size = m_nMessageSize > 0 ? m_nMessageSize : 0;
    // A size of 0 or less still allocates one byte, but Receive is told 0.
    std::unique_ptr<signed char[]> buffer(new signed char[size > 0 ? size : 1]());
    DEBG_Print(eDEBG_INFO, "%s Start...\n", m_strName.c_str());
    const int nOwnId = m_poControlMessage != nullptr ? m_poControlMessage->GetMessageSender() : -1;
    HOST_LockstepServing(nOwnId, true);
    if (m_poService->Start() < 0) {
        // Running on regardless would look like a working robot that is not one.
        DEBG_Print(eDEBG_ERROR, "%s could not initialise: the service ends\n", m_strName.c_str());
        m_bFailed = true;
        // Skips the loop, while the lockstep calls and the clean-up below still run.
        m_nEnd = 1;
    }
    HOST_LockstepStarted(nOwnId);
    while (m_nEnd == 0 && m_poPort != nullptr) {
        const int received = m_poPort->Receive(buffer.get(), size, IPort::IPORT_INFINITE_TIMEOUT);
        if (received < 1) {
            continue;
        }
        // The message knows only the bytes that arrived, so a frame that claims more is refused.
        AServiceMessage message(buffer.get(), received);
        if (!HOST_LockstepTakeTurn(nOwnId)) {
            LOCKSTEP_Report("%s waited %d ms for its turn, the turns end", m_strName.c_str(),
                            HOST_LOCKSTEP_GIVE_UP_MS);
        }
        if (m_poService->OnReceive(&message) == -1) {
            m_nEnd = 1;
        }
        HOST_LockstepHandled(nOwnId);
    }
    HOST_LockstepServing(nOwnId, false);
    delete m_poControlMessage;
    // From here RequestFinalize answers -1 and the destructor has nothing left to free.
    m_poControlMessage = nullptr;
    return 0;
}
