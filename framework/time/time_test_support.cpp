/*
 * Sets up the port map and mailboxes that the time service tests share, and reads timer expiries
 * back from the owner's mailbox. BuildTimePortMap has to run before the other functions, which
 * rely on the services it registers.
 */
#include "time/time_test_support.h"

#include "config/parameter_list.h"
#include "config/port_map.h"
#include "message/service_message.h"
#include "port/mailbox_port.h"
#include "support/received_frame.h"

namespace {

// Used in both the mailbox address and the port map entry, so that the two agree.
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
    // A non-zero id means an earlier fixture already built the map, so repeated calls add nothing
    // twice.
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

int NextExpiry(int timeoutMs) {
    // The timeout applies to each receive, so every frame passed over starts the wait anew.
    for (test_support::ReceivedFrame_t stFrame = test_support::ReceiveMessage("/owner", timeoutMs);
         !stFrame.vecFrame.empty(); stFrame = test_support::ReceiveMessage("/owner", timeoutMs)) {
        if (stFrame.nType == eMSGTYPE_FRAME_USER)
            return stFrame.nId;
    }
    return -1;
}

std::vector<int> TakeExpiries() {
    std::vector<int> ids;
    // Timeout 0 takes only what is already queued; id 0 counts as an expiry, and -1 ends the loop.
    for (int id = NextExpiry(0); id >= 0; id = NextExpiry(0))
        ids.push_back(id);
    return ids;
}
