#pragma once
// The configuration of the whole robot in memory, one per process: nodes, the local node's
// links, services with their ports and parameters, topics, and the subscriptions recorded in
// this process. Every name of the system is resolved here: a service name becomes its 16-bit
// id and the port to write to.
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "config/port_map_tags.h"

class CServiceActivity;

using CNodeMap = std::map<std::string, std::unique_ptr<CNodeTag>>;
using CServiceMap = std::map<std::string, std::unique_ptr<CServiceTag>>;
using CTopicMap = std::map<std::string, std::unique_ptr<CTopicTag>>;

// Name of the broker instance of `node` for its link `connect`: "/broker_" + node + "_" +
// connect, each name taken after its first "/" (whole when it has none).
std::string MakeBrokerServiceName(const char* node, const char* connect);

class CPortMap {
public:
    // The process's map, created on first use and destroyed at exit.
    static CPortMap* GetInstance();
    virtual ~CPortMap();
    CPortMap(const CPortMap&) = delete;
    CPortMap& operator=(const CPortMap&) = delete;

    int IsInitialized() const { return m_nInitialized; }
    void SetInitialized(int initialized) { m_nInitialized = initialized; }

    // The local node becomes the node of that name (none when unknown).
    void SetLocalNodeName(const char* name);
    CNodeTag* GetLocalNodeTag() const { return m_poLocalNodeTag; }
    // Null, with the assertion text, without a local node.
    const char* GetLocalNodeName() const;

    // Adding a name that is already in its map replaces the entry.
    void AddNode(const char* name, int id);
    void AddConnect(const char* node, const char* name, const char* path, const char* param2,
                    const char* param3, int priority, const char* className, IConnect* connect);
    void AddService(const char* name, int id, const char* node, const char* className, IPort* port,
                    int priority, int stackSize, int mailSize, int mailboxSize, CParameterList* parameters);
    void AddTopic(const char* name, int id, const char* publisher, int ack);
    void DeleteConnect(const char* node, const char* name);
    void SetConnectPath(const char* node, const char* name, const char* path);

    // Services by name: 0 or null for an unknown name.
    IPort* GetServicePort(const char* name) const;
    int GetServiceId(const char* name) const;
    const char* GetServiceNode(const char* name) const;
    const char* GetServiceClassName(const char* name) const;
    int GetServicePriority(const char* name) const;
    int GetServiceStackSize(const char* name) const;
    int GetServiceMailSize(const char* name) const;
    int GetServiceMailboxSize(const char* name) const;
    CParameterList* GetServiceParameterList(const char* name) const;

    // Services by id: the first match in name order.
    IPort* GetServicePort(int id) const;
    const char* GetServiceName(int id) const;
    int GetServicePermission(int id) const;
    void SetServicePermission(int id, int bits);

    // Topics: 0 or null when unknown.
    int GetTopicId(const char* name) const;
    const char* GetTopicName(int id) const;
    int GetTopicAckFlag(int id) const;
    const char* GetTopicPublisherName(const char* name) const;
    int GetTopicPublisherId(const char* name) const;
    int GetTopicPublisherId(int id) const;

    int GetNodeId(const char* name) const;
    const char* GetNodeName(int id) const;

    // The local node's links; null without a local node.
    CConnectMap* GetConnectMap();
    // The connector of the local node's connect of that name; null when there is none.
    IConnect* GetConnectPort(const char* name) const;
    // The name of the direct link of `node` through which `target` is reached, following
    // relays; null when there is none or when the relays loop.
    const char* GetConnectName(const char* node, const char* target) const;
    // The direct connect reached from `node`'s connect `target`; null when there is none. Sets
    // *loops to 1 when the relays named on the way loop back on themselves.
    const CConnectTag* ResolveConnect(const char* node, const char* target, int* loops = nullptr) const;

    // Subscriptions recorded on the publisher's record; safe from any thread of the process.
    // Number of the publisher's topic lists; -1 for topic 0 or an unknown publisher.
    int AddSubscriber(int publisher, int topic, int subscriber);
    // Subscribers left in the topic's list; 0 without a list; -1 for topic 0.
    int RemoveSubscriber(int publisher, int topic, int subscriber);
    // Copy of the topic's subscriber ids, newest first; empty when none (and for topic 0).
    std::vector<int> GetSubscriberList(int publisher, int topic) const;
    // Copy of all the publisher's topic lists, newest first.
    std::vector<TopicSubscribers_t> GetTopicLists(int publisher) const;

    // The activities started in this process, the most recent first; the list's length.
    int AddServiceActivity(CServiceActivity* activity);
    std::list<CServiceActivity*>& GetServiceActivities() { return m_lstActivities; }

    const CNodeMap& GetNodeMap() const { return m_mapNodes; }
    const CServiceMap& GetServiceMap() const { return m_mapServices; }
    const CTopicMap& GetTopicMap() const { return m_mapTopics; }

    // At debug level info only.
    void PrintNodeList() const;
    void PrintServiceList() const;
    void PrintTopicList() const;

    void DeleteAllTopic();
    void DeleteAllService();
    void DeleteAllConnect();
    void DeleteAllNode();

private:
    CPortMap() = default;

    CNodeTag* FindNode(const char* name) const;
    CServiceTag* FindService(const char* name) const;
    CServiceTag* FindService(int id) const;
    CTopicTag* FindTopic(const char* name) const;
    CTopicTag* FindTopic(int id) const;
    std::vector<TopicSubscribers_t> CopyTopicLists(CServiceTag* tag) const;

    CNodeMap m_mapNodes;
    CServiceMap m_mapServices;
    CTopicMap m_mapTopics;
    std::list<CServiceActivity*> m_lstActivities;
    CNodeTag* m_poLocalNodeTag = nullptr;
    int m_nInitialized = 0;
    // Publishing threads read the subscriber lists while the service and broker threads change them.
    mutable std::mutex m_oSubscriberLock;
};
