/*
 * Builds services from the port map and runs them to their end. rprun turns each name, or each
 * direct link for a broker name, into a call of ActivateService, which looks up the class, creates
 * the service and hands it to an activity with its own thread. The activities gather in the port
 * map's list, and rprun then joins and deletes them one by one, so it blocks until the last
 * service has ended.
 */
#include "service/service_activation.h"

#include <cstring>
#include <string>

#include "config/port_map.h"
#include "osal/debug.h"
#include "registry/object_for_name.h"
#include "service/iservice.h"
#include "service/service_activity.h"

namespace {

constexpr size_t kNameCompare = 256;

bool IsBrokerName(const char* name) {
    return std::strncmp(name, "broker", kNameCompare) == 0 ||
           std::strncmp(name, "/broker", kNameCompare) == 0;
}

void Activate(const char* serviceName) {
    if (ActivateService(serviceName) == nullptr) {
        DEBG_AssertFailed("poServiceActivity", "rprun", __LINE__);
    }
    DEBG_Print(eDEBG_INFO, "rprun: Service(%s) added.\n", serviceName);
}

// Every broker instance of the local node: one per direct link (relays use another link's).
void ActivateBrokers(CPortMap* portMap, const char* localNode) {
    // Broker names are made from the local node and the link's name, as in /broker_A_B, so a
    // process needs just the word broker to get all of them.
    CConnectMap* connects = portMap->GetConnectMap();
    if (connects == nullptr) {
        return;
    }
    for (const auto& entry : *connects) {
        const CConnectTag* connect = entry.second.get();
        // The connect map also holds links owned by other nodes, which are skipped along with the
        // relays.
        if (connect->IsRelay() || std::strncmp(connect->GetOwnerNode(), localNode, kNameCompare) != 0) {
            continue;
        }
        Activate(MakeBrokerServiceName(localNode, connect->GetName()).c_str());
    }
}

}  // namespace

CServiceActivity* ActivateService(const char* serviceName) {
    CPortMap* portMap = CPortMap::GetInstance();
    const char* localNode = portMap->GetLocalNodeName();
    // The null test on the name comes first because the lookups below need a name; a missing name
    // and an unknown node then share one error path.
    const char* serviceNode = serviceName != nullptr ? portMap->GetServiceNode(serviceName) : nullptr;
    if (localNode == nullptr || serviceNode == nullptr) {
        DEBG_Print(eDEBG_ERROR, "cleanerd: Wrong Node Name. Check (%s) configuration\n",
                   serviceName != nullptr ? serviceName : "");
        DEBG_AssertFailed("0", "ActivateService", __LINE__);
        return nullptr;
    }
    // A service of another node is no configuration error, so it returns null without a message of
    // its own.
    if (std::strncmp(localNode, serviceNode, kNameCompare) != 0) {
        return nullptr;
    }
    const char* className = portMap->GetServiceClassName(serviceName);
    if (className == nullptr) {
        DEBG_Print(eDEBG_ERROR, "cleanerd: Can't find the %s service class name.\n", serviceName);
        DEBG_AssertFailed("0", "ActivateService", __LINE__);
        return nullptr;
    }
    IService* service = ServiceForName(className);
    if (service == nullptr) {
        DEBG_Print(eDEBG_INFO, "cleanerd: Service Instance(%s) not exist.\n", className);
        DEBG_AssertFailed("0", "ActivateService", __LINE__);
        return nullptr;
    }
    // From here on the service is reached through its activity; rprun deletes both after the join.
    CServiceActivity* activity = new CServiceActivity(service, portMap->GetServicePriority(serviceName));
    activity->SetName(serviceName);
    activity->SetServicePort(portMap->GetServicePort(serviceName));
    activity->SetParameterList(portMap->GetServiceParameterList(serviceName));
    activity->SetMessageSize(portMap->GetServiceMailSize(serviceName));
    activity->SetStackSize(portMap->GetServiceStackSize(serviceName));
    // The configuration above has to be complete before Create and Start, since the new thread
    // works with it. Entering the activity in the list is what lets rprun find, join and delete
    // it.
    portMap->AddServiceActivity(activity);
    activity->Create();
    activity->Initialize();
    activity->Start();
    return activity;
}

int rprun(int count, char** names, CPortMap* portMap) {
    if (portMap == nullptr) {
        portMap = CPortMap::GetInstance();
    }
    const char* localNode = portMap->GetLocalNodeName();
    for (int i = 0; i < count; ++i) {
        if (names[i] == nullptr) {
            continue;
        }
        // One broker name can stand for several services or for none, so it is expanded here and
        // not passed on as a service name.
        if (IsBrokerName(names[i])) {
            if (localNode != nullptr) {
                ActivateBrokers(portMap, localNode);
            }
            continue;
        }
        Activate(names[i]);
    }
    std::list<CServiceActivity*>& activities = portMap->GetServiceActivities();
    DEBG_Print(eDEBG_INFO, "rprun:activate service numbers: (%d)\n", static_cast<int>(activities.size()));
    int result = 0;
    for (CServiceActivity* activity : activities) {
        // Joining comes before the deletes, because the service thread uses both objects until it
        // ends.
        activity->Join();
        // One failure sticks: with outcomes good, failed, good the result goes 0, -1, -1.
        result = activity->Failed() ? -1 : result;
        DEBG_Print(eDEBG_INFO, "rprun:service(%s) is joined.\n",
                   activity->GetName() != nullptr ? activity->GetName() : "");
        // The service is reached through the activity, so it must be deleted first.
        delete activity->GetService();
        delete activity;
    }
    // The list still holds pointers to the deleted activities, and it belongs to the port map,
    // which outlives this call.
    activities.clear();
    return result;
}
