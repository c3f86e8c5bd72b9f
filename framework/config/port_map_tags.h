#pragma once
// The records of the port map: nodes with the local node's links, services and topics.
#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "config/subscriber_list.h"

class IPort;
class IConnect;
class CParameterList;

class CTag {
public:
    CTag(const char* name, int id) : m_strName(name != nullptr ? name : ""), m_nId(id) {}
    virtual ~CTag() = default;
    CTag(const CTag&) = delete;
    CTag& operator=(const CTag&) = delete;

    const char* GetName() const { return m_strName.c_str(); }
    int GetId() const { return m_nId; }

private:
    std::string m_strName;
    int m_nId;
};

// One link of the local node, named after the node it reaches. A relay (path beginning with
// "link") uses the connector of the connect its path names and does not own it.
class CConnectTag : public CTag {
public:
    CConnectTag(const char* name, const char* path, const char* param2, const char* param3,
                const char* ownerNode, int priority, const char* className, IConnect* connect);
    ~CConnectTag() override;

    const char* GetPath() const { return m_strPath.c_str(); }
    void SetPath(const char* path) { m_strPath = path != nullptr ? path : ""; }
    // Null when the attribute was not given.
    const char* GetParam2() const { return m_optParam2 ? m_optParam2->c_str() : nullptr; }
    const char* GetParam3() const { return m_optParam3 ? m_optParam3->c_str() : nullptr; }
    const char* GetOwnerNode() const { return m_strOwnerNode.c_str(); }
    int GetPriority() const { return m_nPriority; }
    const char* GetClassName() const { return m_optClassName ? m_optClassName->c_str() : nullptr; }
    IConnect* GetConnect() const { return m_poConnect; }
    bool IsRelay() const;
    // The connect a relay names (the text after the first ":" of its path); null otherwise.
    const char* GetRelayTarget() const;

private:
    std::string m_strPath;
    std::optional<std::string> m_optParam2;
    std::optional<std::string> m_optParam3;
    std::string m_strOwnerNode;
    int m_nPriority;
    std::optional<std::string> m_optClassName;
    IConnect* m_poConnect;
    bool m_bOwnsConnect;
};

using CConnectMap = std::map<std::string, std::unique_ptr<CConnectTag>>;

class CNodeTag : public CTag {
public:
    using CTag::CTag;
    // Filled for the local node only.
    CConnectMap& GetConnectMap() { return m_mapConnects; }
    const CConnectMap& GetConnectMap() const { return m_mapConnects; }

private:
    CConnectMap m_mapConnects;
};

// A service; it owns its port and its parameter list.
class CServiceTag : public CTag {
public:
    CServiceTag(const char* name, int id, CNodeTag* location, const char* className, IPort* port,
                int priority, int stackSize, int mailSize, int mailboxSize, CParameterList* parameters);
    ~CServiceTag() override;

    CNodeTag* GetLocation() const { return m_poLocation; }
    IPort* GetPort() const { return m_poPort; }
    // Null for a service without class.
    const char* GetClassName() const { return m_optClassName ? m_optClassName->c_str() : nullptr; }
    int GetPriority() const { return m_nPriority; }
    int GetStackSize() const { return m_nStackSize; }
    int GetMailSize() const { return m_nMailSize; }
    int GetMailboxSize() const { return m_nMailboxSize; }
    CParameterList* GetParameterList() const { return m_poParameters; }
    int GetPermission() const { return m_nPermission.load(); }
    void SetPermission(int bits) { m_nPermission.store(bits); }
    // Guarded by the port map's subscriber lock.
    CSubscriberList& GetSubscribers() { return m_oSubscribers; }

private:
    CNodeTag* m_poLocation;
    IPort* m_poPort;
    CSubscriberList m_oSubscribers;
    std::optional<std::string> m_optClassName;
    int m_nPriority;
    int m_nStackSize;
    int m_nMailSize;
    int m_nMailboxSize;
    CParameterList* m_poParameters;
    // Set by the receiver's thread, read by senders on other threads.
    std::atomic<int> m_nPermission;
};

class CTopicTag : public CTag {
public:
    CTopicTag(const char* name, int id, CServiceTag* publisher, int ack)
        : CTag(name, id), m_poPublisher(publisher), m_nAck(ack) {}

    CServiceTag* GetPublisher() const { return m_poPublisher; }
    int GetAckFlag() const { return m_nAck; }

private:
    CServiceTag* m_poPublisher;
    int m_nAck;
};
