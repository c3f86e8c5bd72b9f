#pragma once
// A broker instance: one per direct link of the node ("/broker_" + node + "_" + connect). Its
// link worker puts every frame that arrives on the link into the instance's mailbox; the
// instance's service thread routes each frame of that mailbox to a local service, to another
// broker instance of the node or onto the link, subscribes to topics on behalf of the
// subscribers on either side, fans publications out to them and hands the results of
// synchronous calls that come back from other nodes to their callers.
#include <string>
#include <vector>

#include "service/iservice.h"

class CParameterList;
class CWorker;
class IConnect;
class IPort;

class CBrokerService : public IService {
public:
    CBrokerService();
    // Stops and deletes the link workers that are left.
    ~CBrokerService() override;
    CBrokerService(const CBrokerService&) = delete;
    CBrokerService& operator=(const CBrokerService&) = delete;

    // Opens the instance's own link and starts its worker; in mode "sync" returns only once
    // the link is connected. 0.
    int Initialize() override;
    int Start() override;
    int Stop() override;
    // Stops the link workers, waiting for each unless "ForceWorkerFinalize" is set; 0.
    int Finalize() override;
    // Routes one frame; -1 after a finalize frame addressed to the instance, else 0.
    int OnReceive(AServiceMessage* message) override;
    void SetName(const char* name) override;
    const char* GetName() override;
    void SetParameterList(CParameterList* list) override;
    const char* GetParameterValue(const char* name) override;

    // Whether a received frame can be passed on: a header whose size field is exactly what
    // arrived, and a body that matches the checksum.
    static bool IsWholeFrame(AServiceMessage* message);

private:
    void StartLink(const char* connectName, IConnect* link, const char* path, const char* receiveSize,
                   const char* mode, int priority);
    void StopWorkers();
    bool IsReachable(const char* node) const;
    const char* GetServiceNodeOf(int id) const;
    void RouteSubscription(AServiceMessage* message, int self, int type);
    void RoutePublication(AServiceMessage* message, int self);
    void RouteFrame(AServiceMessage* message);
    // Forwards with the frame's own time-out to `destination`; a frame without a destination
    // (or whose destination is this instance's own mailbox) is dropped with `what` in the report.
    void Forward(AServiceMessage* message, IPort* destination, int keepChecksum, const char* what, int line);

    int m_nForceWorkerFinalize;
    char* m_pcName;
    // Nodes for which this instance's link is the way out: its direct connect and the relays
    // that lead through it.
    std::vector<std::string> m_vecReachableNodes;
    CParameterList* m_poParameterList;
    std::vector<CWorker*> m_vecWorkers;
    // This instance's link (belongs to the port map); null for an instance without one.
    IConnect* m_poLink;
};
