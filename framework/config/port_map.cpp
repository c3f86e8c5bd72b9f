/*
 * Holds the process's registry of nodes, connects, services and topics and answers queries about
 * them by name or id. Entries refer to each other: a connect is stored in its node, a service
 * points to its node and a topic to its publishing service. Nodes therefore have to be added
 * first, then services, then topics, and teardown goes the other way. One node can be marked as
 * local, and the connect queries without a node argument work on that one. Subscriber lists hang
 * on the publishing service and are read and changed under one lock.
 */
#include "config/port_map.h"

#include <cstring>

#include "osal/debug.h"

namespace {
// Gives "A" for "/A", "a/b" for "/a/b", and the name itself when it has no slash. The name must
// not be null, since strchr reads it.
const char* AfterFirstSlash(const char* name) {
    const char* slash = strchr(name, '/');
    return slash != nullptr ? slash + 1 : name;
}

// Shared by the name lookups of nodes, services and topics. The result is a borrowed pointer: the
// map keeps ownership, and replacing or deleting the entry ends its life.
template <typename Map>
typename Map::mapped_type::element_type* FindByName(const Map& map, const char* name) {
    if (name == nullptr)
        return nullptr;
    const auto it = map.find(name);
    return it != map.end() ? it->second.get() : nullptr;
}

// Lookups by id walk the map in name order and take the first match.
template <typename Map>
typename Map::mapped_type::element_type* FindById(const Map& map, int id) {
    for (const auto& entry : map) {
        if (entry.second->GetId() == id)
            return entry.second.get();
    }
    return nullptr;
}

// Takes the caller's function and line so that the report points at the getter that met the topic
// without a publisher, not at this helper.
const CServiceTag* CheckedPublisher(const CTopicTag* topic, const char* function, int line) {
    const CServiceTag* publisher = topic->GetPublisher();
    if (publisher == nullptr)
        DEBG_AssertFailed("m_poPublisher", function, line);
    return publisher;
}
}  // namespace

// For node "/A" and connect "/link" the result is "/broker_A_link". Neither argument may be null.
std::string MakeBrokerServiceName(const char* node, const char* connect) {
    return std::string("/broker_") + AfterFirstSlash(node) + "_" + AfterFirstSlash(connect);
}

// The map is created on the first call and destroyed at program end; callers must not delete the
// pointer.
CPortMap* CPortMap::GetInstance() {
    static CPortMap s_oInstance;
    return &s_oInstance;
}

// Deletes the referring entries before those they point to: topics before services, services
// before nodes.
CPortMap::~CPortMap() {
    DeleteAllTopic();
    DeleteAllService();
    DeleteAllConnect();
    DeleteAllNode();
}

CNodeTag* CPortMap::FindNode(const char* name) const {
    return FindByName(m_mapNodes, name);
}
CServiceTag* CPortMap::FindService(const char* name) const {
    return FindByName(m_mapServices, name);
}
CServiceTag* CPortMap::FindService(int id) const {
    return FindById(m_mapServices, id);
}
CTopicTag* CPortMap::FindTopic(const char* name) const {
    return FindByName(m_mapTopics, name);
}
CTopicTag* CPortMap::FindTopic(int id) const {
    return FindById(m_mapTopics, id);
}

// The node must have been added already. An unknown or null name leaves no local node, and
// GetConnectMap and GetConnectPort then return null.
void CPortMap::SetLocalNodeName(const char* name) {
    m_poLocalNodeTag = FindNode(name);
}

const char* CPortMap::GetLocalNodeName() const {
    DEBG_ASSERT(m_poLocalNodeTag);
    return m_poLocalNodeTag != nullptr ? m_poLocalNodeTag->GetName() : nullptr;
}

void CPortMap::AddNode(const char* name, int id) {
    if (name == nullptr)
        return;
    std::unique_ptr<CNodeTag>& entry = m_mapNodes[name];
    // Has to be worked out before the assignment below, which destroys the old tag. Without it,
    // replacing the local node would leave m_poLocalNodeTag pointing at the destroyed one.
    const bool wasLocal = entry != nullptr && entry.get() == m_poLocalNodeTag;
    entry = std::make_unique<CNodeTag>(name, id);
    if (wasLocal)
        m_poLocalNodeTag = entry.get();
}

void CPortMap::AddConnect(const char* node, const char* name, const char* path, const char* param2,
                          const char* param3, int priority, const char* className, IConnect* connect) {
    // Built before the checks, so when the node is unknown or the name is null the tag is
    // destroyed again on return.
    auto tag = std::make_unique<CConnectTag>(name, path, param2, param3, node, priority, className, connect);
    CNodeTag* poNodeTag = FindNode(node);
    DEBG_ASSERT(poNodeTag);
    if (poNodeTag == nullptr || name == nullptr)
        return;
    poNodeTag->GetConnectMap()[name] = std::move(tag);
}

void CPortMap::AddService(const char* name, int id, const char* node, const char* className, IPort* port,
                          int priority, int stackSize, int mailSize, int mailboxSize,
                          CParameterList* parameters) {
    // An unknown node is reported but does not stop the service from being added; its location is
    // then null, which GetServiceNode has to handle.
    CNodeTag* poNodeTag = FindNode(node);
    DEBG_ASSERT(poNodeTag);
    auto tag = std::make_unique<CServiceTag>(name, id, poNodeTag, className, port, priority, stackSize,
                                             mailSize, mailboxSize, parameters);
    if (name == nullptr)
        return;
    // A later service of the same name takes the place of the earlier tag.
    m_mapServices[name] = std::move(tag);
}

void CPortMap::AddTopic(const char* name, int id, const char* publisher, int ack) {
    // As with a service's node, an unknown publisher is reported and the topic is still stored,
    // with a null publisher that CheckedPublisher reports on later queries.
    CServiceTag* poServiceTag = FindService(publisher);
    DEBG_ASSERT(poServiceTag);
    if (name == nullptr)
        return;
    m_mapTopics[name] = std::make_unique<CTopicTag>(name, id, poServiceTag, ack);
}

void CPortMap::DeleteConnect(const char* node, const char* name) {
    CNodeTag* poNodeTag = FindNode(node);
    if (poNodeTag != nullptr && name != nullptr)
        poNodeTag->GetConnectMap().erase(name);
}

void CPortMap::SetConnectPath(const char* node, const char* name, const char* path) {
    CNodeTag* poNodeTag = FindNode(node);
    if (poNodeTag == nullptr || name == nullptr)
        return;
    // Uses find instead of the index operator, which would create an empty entry for an unknown
    // connect.
    const auto it = poNodeTag->GetConnectMap().find(name);
    if (it != poNodeTag->GetConnectMap().end())
        it->second->SetPath(path);
}

IPort* CPortMap::GetServicePort(const char* name) const {
    const CServiceTag* tag = FindService(name);
    return tag != nullptr ? tag->GetPort() : nullptr;
}

// An unknown service gives 0, here and in the other numeric getters, so the result alone does not
// tell it from a stored 0.
int CPortMap::GetServiceId(const char* name) const {
    const CServiceTag* tag = FindService(name);
    return tag != nullptr ? tag->GetId() : 0;
}

// Three cases return null: a null name and a service without location are reported, while an
// unknown name is silent.
const char* CPortMap::GetServiceNode(const char* name) const {
    if (name == nullptr) {
        DEBG_ASSERT(0);
        return nullptr;
    }
    const CServiceTag* tag = FindService(name);
    if (tag == nullptr)
        return nullptr;
    const CNodeTag* location = tag->GetLocation();
    if (location == nullptr)
        DEBG_AssertFailed("m_poLocation", __func__, __LINE__);
    return location != nullptr ? location->GetName() : nullptr;
}

const char* CPortMap::GetServiceClassName(const char* name) const {
    const CServiceTag* tag = FindService(name);
    return tag != nullptr ? tag->GetClassName() : nullptr;
}

int CPortMap::GetServicePriority(const char* name) const {
    const CServiceTag* tag = FindService(name);
    return tag != nullptr ? tag->GetPriority() : 0;
}

int CPortMap::GetServiceStackSize(const char* name) const {
    const CServiceTag* tag = FindService(name);
    return tag != nullptr ? tag->GetStackSize() : 0;
}

int CPortMap::GetServiceMailSize(const char* name) const {
    const CServiceTag* tag = FindService(name);
    return tag != nullptr ? tag->GetMailSize() : 0;
}

int CPortMap::GetServiceMailboxSize(const char* name) const {
    const CServiceTag* tag = FindService(name);
    return tag != nullptr ? tag->GetMailboxSize() : 0;
}

CParameterList* CPortMap::GetServiceParameterList(const char* name) const {
    const CServiceTag* tag = FindService(name);
    return tag != nullptr ? tag->GetParameterList() : nullptr;
}

IPort* CPortMap::GetServicePort(int id) const {
    const CServiceTag* tag = FindService(id);
    return tag != nullptr ? tag->GetPort() : nullptr;
}

const char* CPortMap::GetServiceName(int id) const {
    const CServiceTag* tag = FindService(id);
    return tag != nullptr ? tag->GetName() : nullptr;
}

int CPortMap::GetServicePermission(int id) const {
    const CServiceTag* tag = FindService(id);
    return tag != nullptr ? tag->GetPermission() : 0;
}

// An unknown id is ignored without a report.
void CPortMap::SetServicePermission(int id, int bits) {
    CServiceTag* tag = FindService(id);
    if (tag != nullptr)
        tag->SetPermission(bits);
}

int CPortMap::GetTopicId(const char* name) const {
    const CTopicTag* tag = FindTopic(name);
    if (tag == nullptr) {
        // The name may be null here, and %s needs a valid text, so an empty one is printed
        // instead.
        DEBG_Print(eDEBG_INFO, "PortMap:: Cannot Find Topic Name :[%s]\n", name != nullptr ? name : "");
        // 0 stands for "no such topic"; AddSubscriber and RemoveSubscriber refuse it with -1.
        return 0;
    }
    return tag->GetId();
}

const char* CPortMap::GetTopicName(int id) const {
    const CTopicTag* tag = FindTopic(id);
    return tag != nullptr ? tag->GetName() : nullptr;
}

int CPortMap::GetTopicAckFlag(int id) const {
    const CTopicTag* tag = FindTopic(id);
    return tag != nullptr ? tag->GetAckFlag() : 0;
}

const char* CPortMap::GetTopicPublisherName(const char* name) const {
    const CTopicTag* tag = FindTopic(name);
    if (tag == nullptr)
        return nullptr;
    const CServiceTag* publisher = CheckedPublisher(tag, __func__, __LINE__);
    return publisher != nullptr ? publisher->GetName() : nullptr;
}

int CPortMap::GetTopicPublisherId(const char* name) const {
    const CTopicTag* tag = FindTopic(name);
    if (tag == nullptr)
        return 0;
    const CServiceTag* publisher = CheckedPublisher(tag, __func__, __LINE__);
    return publisher != nullptr ? publisher->GetId() : 0;
}

int CPortMap::GetTopicPublisherId(int id) const {
    const CTopicTag* tag = FindTopic(id);
    if (tag == nullptr)
        return 0;
    const CServiceTag* publisher = CheckedPublisher(tag, __func__, __LINE__);
    return publisher != nullptr ? publisher->GetId() : 0;
}

int CPortMap::GetNodeId(const char* name) const {
    const CNodeTag* tag = FindNode(name);
    return tag != nullptr ? tag->GetId() : 0;
}

const char* CPortMap::GetNodeName(int id) const {
    const CNodeTag* tag = FindById(m_mapNodes, id);
    return tag != nullptr ? tag->GetName() : nullptr;
}

// Hands out the local node's own map, not a copy, so changes by the caller take effect in the
// registry.
CConnectMap* CPortMap::GetConnectMap() {
    return m_poLocalNodeTag != nullptr ? &m_poLocalNodeTag->GetConnectMap() : nullptr;
}

IConnect* CPortMap::GetConnectPort(const char* name) const {
    if (m_poLocalNodeTag == nullptr || name == nullptr)
        return nullptr;
    const CConnectMap& connects = m_poLocalNodeTag->GetConnectMap();
    const auto it = connects.find(name);
    return it != connects.end() ? it->second->GetConnect() : nullptr;
}

// Follows relays within one node until it meets a connect that is not a relay. Null means an
// unknown node, a target that is not in the map, a relay without target, or a loop; `loops`
// becomes 1 in the last case and is 0 otherwise.
const CConnectTag* CPortMap::ResolveConnect(const char* node, const char* target, int* loops) const {
    // Cleared first, so that the early returns below also leave a defined value.
    if (loops != nullptr)
        *loops = 0;
    const CNodeTag* poNodeTag = FindNode(node);
    DEBG_ASSERT(poNodeTag);
    if (poNodeTag == nullptr)
        return nullptr;
    const CConnectMap& connects = poNodeTag->GetConnectMap();
    // A chain longer than the number of connects has visited one of them twice.
    for (size_t step = 0; step <= connects.size() && target != nullptr; ++step) {
        const auto it = connects.find(target);
        if (it == connects.end())
            return nullptr;
        const CConnectTag* connect = it->second.get();
        if (!connect->IsRelay())
            return connect;
        // With two connects that relay to each other, the steps 0, 1 and 2 look up the first, the
        // second and the first again. Step 3 exceeds the size of 2, so the loop ends with a target
        // still set.
        target = connect->GetRelayTarget();
    }
    if (target != nullptr && loops != nullptr)
        *loops = 1;
    return nullptr;
}

// Returns the name at the end of the relay chain: if one connect relays to a second that is no
// relay, asking for the first gives the second's name.
const char* CPortMap::GetConnectName(const char* node, const char* target) const {
    const CConnectTag* connect = ResolveConnect(node, target);
    return connect != nullptr ? connect->GetName() : nullptr;
}

int CPortMap::AddSubscriber(int publisher, int topic, int subscriber) {
    CServiceTag* poServiceTag = FindService(publisher);
    DEBG_ASSERT(poServiceTag);
    if (poServiceTag == nullptr || topic == 0)
        return -1;
    // Guards the subscriber lists, not the service map, which was searched before. Services must
    // therefore not be added or deleted while subscriptions are being changed or read.
    std::lock_guard<std::mutex> lock(m_oSubscriberLock);
    return poServiceTag->GetSubscribers().Add(topic, subscriber);
}

int CPortMap::RemoveSubscriber(int publisher, int topic, int subscriber) {
    CServiceTag* poServiceTag = FindService(publisher);
    DEBG_ASSERT(poServiceTag);
    // Topic 0 gives -1, but an unknown publisher gives 0 here, unlike in AddSubscriber, where both
    // give -1.
    if (topic == 0)
        return -1;
    if (poServiceTag == nullptr)
        return 0;
    std::lock_guard<std::mutex> lock(m_oSubscriberLock);
    return poServiceTag->GetSubscribers().Remove(topic, subscriber);
}

std::vector<int> CPortMap::GetSubscriberList(int publisher, int topic) const {
    CServiceTag* poServiceTag = FindService(publisher);
    if (poServiceTag == nullptr || topic == 0)
        return {};
    std::lock_guard<std::mutex> lock(m_oSubscriberLock);
    // The returned vector is built before the lock is released, so the caller can walk it while
    // others subscribe.
    return poServiceTag->GetSubscribers().Get(topic);
}

std::vector<TopicSubscribers_t> CPortMap::GetTopicLists(int publisher) const {
    CServiceTag* poServiceTag = FindService(publisher);
    return poServiceTag != nullptr ? CopyTopicLists(poServiceTag) : std::vector<TopicSubscribers_t>();
}

// Copies the whole list under the lock, so the caller works on a snapshot that later subscriptions
// do not change.
std::vector<TopicSubscribers_t> CPortMap::CopyTopicLists(CServiceTag* tag) const {
    std::lock_guard<std::mutex> lock(m_oSubscriberLock);
    const std::list<TopicSubscribers_t>& topics = tag->GetSubscribers().GetTopics();
    return std::vector<TopicSubscribers_t>(topics.begin(), topics.end());
}

int CPortMap::AddServiceActivity(CServiceActivity* activity) {
    // The newest activity comes first; the return value is the count including it.
    m_lstActivities.push_front(activity);
    return static_cast<int>(m_lstActivities.size());
}

void CPortMap::DeleteAllTopic() {
    m_mapTopics.clear();
}

void CPortMap::DeleteAllService() {
    m_mapServices.clear();
}

void CPortMap::DeleteAllConnect() {
    // Empties the connects of every node, local or not, while the nodes themselves stay.
    for (auto& node : m_mapNodes)
        node.second->GetConnectMap().clear();
}

void CPortMap::DeleteAllNode() {
    m_mapNodes.clear();
    // The local node was destroyed with the map, so the pointer is cleared; SetLocalNodeName has
    // to be called again after new nodes are added.
    m_poLocalNodeTag = nullptr;
}
