#include "broker/connect_work.h"

#include <cstdlib>
#include <memory>

#include "broker/broker_service.h"
#include "config/port_map.h"
#include "link/iconnect.h"
#include "message/service_message.h"
#include "osal/debug.h"
#include "osal/task.h"
#include "service/iservice.h"

namespace {

constexpr int kDefaultTimeoutMs = 10;
constexpr int kReconnectPeriodMs = 1000;
// Steps of the reconnection waits, so that a finalize is not held up for a whole period.
constexpr int kSleepStepMs = 10;

}  // namespace

CConnectWork::CConnectWork(IConnect* link, int receiveSize, IService* broker, const char* workerName)
    : m_poLink(link),
      m_nReceiveSize(receiveSize),
      m_nStop(0),
      m_strWorkerName(workerName != nullptr ? workerName : ""),
      m_poBroker(broker) {
    m_oConnected.Create(m_strWorkerName.c_str(), 0);
}

CConnectWork::~CConnectWork() {
    m_oConnected.Close();
    m_oConnected.Destroy();
}

int CConnectWork::DoFinalize() {
    m_nStop = 1;
    return 0;
}

int CConnectWork::WaitConnected() {
    return m_oConnected.Wait(-1);
}

bool CConnectWork::Sleep(int ms) {
    for (int slept = 0; slept < ms && m_nStop == 0; slept += kSleepStepMs)
        TASK_Delay(kSleepStepMs, 0);
    return m_nStop == 0;
}

int CConnectWork::ReadParameter(const char* suffix, int fallback, const char* report) {
    const std::string strName = m_strWorkerName + suffix;
    const char* pcValue = m_poBroker != nullptr ? m_poBroker->GetParameterValue(strName.c_str()) : nullptr;
    if (pcValue == nullptr)
        return fallback;
    const int nValue = atoi(pcValue);
    DEBG_Print(eDEBG_INFO, report, m_strWorkerName.c_str(), nValue);
    return nValue;
}

void CConnectWork::ConnectLink() {
    int nResult = m_poLink->Connect();
    while (nResult == -1 && m_nStop == 0) {
        nResult = m_poLink->Reconnect();
        Sleep(kReconnectPeriodMs);
    }
}

void CConnectWork::ReconnectLink() {
    DEBG_Print(eDEBG_ERROR, "CBrokerService::CConnectWorker::Reconnect wait.\n");
    while (Sleep(kReconnectPeriodMs) && m_poLink->Reconnect() == -1) {
    }
    DEBG_Print(eDEBG_ERROR, "CBrokerService::CConnectWorker::Reconnected.\n");
}

void CConnectWork::DoProcess(const char* name, int length) {
    if (m_poLink == nullptr || name == nullptr || length <= 0 || m_nReceiveSize < FRAME_HEADER_SIZE) {
        m_oConnected.Post();  // an Initialize waiting in mode "sync" must not wait for ever
        return;
    }
    std::unique_ptr<signed char[]> pcBuffer(new signed char[m_nReceiveSize]());
    AServiceMessage oFrame(pcBuffer.get(), m_nReceiveSize);
    const int nTimeout = ReadParameter(".Timeout", kDefaultTimeoutMs, "\n\tCConnectWork.Timeout(%s):%d ms\n");
    ReadParameter(".TimeoutCount", 0, "\n\tCConnectWork.TimeoutCount(%s):%d times\n");
    IPort* poOwnPort = CPortMap::GetInstance()->GetServicePort(name);

    ConnectLink();
    m_oConnected.Post();

    while (m_nStop == 0) {
        const int nReceived = m_poLink->Receive(pcBuffer.get(), m_nReceiveSize, nTimeout);
        if (nReceived < 0)
            continue;
        if (nReceived == 0) {
            ReconnectLink();
            continue;
        }
        oFrame.Unserialize(reinterpret_cast<char*>(pcBuffer.get()), nReceived);
        // Only what arrived is passed on: a size field that claims more (or less) than the link
        // delivered would make the next hop read past the frame or cut it.
        if (!CBrokerService::IsWholeFrame(&oFrame)) {
            // A UDP client's greeting is shorter than a header: no error there.
            DEBG_Print(nReceived < FRAME_HEADER_SIZE ? eDEBG_INFO : eDEBG_ERROR,
                       "CConnectWork(%s): Refused frame of %d bytes (size field %d).\n",
                       m_strWorkerName.c_str(), nReceived, oFrame.GetMessageFrameworkSize());
            continue;
        }
        oFrame.SetServicePort(poOwnPort);
        oFrame.Forward(oFrame.GetMessageTimeout(), 1);
    }
    m_poLink->Disconnect();
    m_poLink->Close();
}
