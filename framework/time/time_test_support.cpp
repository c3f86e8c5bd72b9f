#include "time/time_test_support.h"

#include "config/parameter_list.h"
#include "config/port_map.h"
#include "message/service_message.h"
#include "port/mailbox_port.h"

namespace {

constexpr int kMailSize = 256;

void AddMailboxService(const char* name, int id, const char* className, CParameterList* parameters) {
    char acAddress[64];
    snprintf(acAddress, sizeof(acAddress), "%s:64:%d:16384", name, kMailSize);
    CMailboxPort* poPort = new CMailboxPort();
    poPort->Open(acAddress);
    CPortMap::GetInstance()->AddService(name, id, "/N", className, poPort, 0, 0, kMailSize, 16384,
                                        parameters);
}

}  // namespace

void BuildTimePortMap() {
    CPortMap* poMap = CPortMap::GetInstance();
    if (poMap->GetServiceId("/time") != 0)
        return;
    poMap->AddNode("/N", 1);
    poMap->SetLocalNodeName("/N");
    AddMailboxService("/time", 11, "CTimeService", new CParameterList());
    AddMailboxService("/owner", kTestOwnerId, "COwner", new CParameterList());
    poMap->AddTopic("Timer", 1, "/time", 1);
    poMap->SetInitialized(1);
}

void SetTimeFrequence(const char* value) {
    CPortMap::GetInstance()->GetServiceParameterList("/time")->AddParameter("frequence", value);
}

bool ReceiveFrame(const char* service, std::vector<signed char>* frame, int timeoutMs) {
    frame->assign(kMailSize, 0);
    const int n =
        CPortMap::GetInstance()->GetServicePort(service)->Receive(frame->data(), kMailSize, timeoutMs);
    if (n <= 0)
        return false;
    frame->resize(static_cast<size_t>(n));
    return true;
}

void DrainMailbox(const char* service) {
    std::vector<signed char> frame;
    while (ReceiveFrame(service, &frame, 0)) {
    }
}

std::vector<int> TakeExpiries() {
    std::vector<int> ids;
    std::vector<signed char> frame;
    while (ReceiveFrame("/owner", &frame, 0)) {
        AServiceMessage oExpiry(frame.data(), static_cast<int>(frame.size()));
        if (oExpiry.GetMessageFrameworkType() == eMSGTYPE_FRAME_USER)
            ids.push_back(oExpiry.GetMessageType());
    }
    return ids;
}
