/*
 * Fixes who owns what in the connect and service records: a direct link deletes its connector, a
 * relay only borrows one, and a service closes and deletes its port.
 */
#include "config/port_map_tags.h"

#include <cstring>

#include "config/parameter_list.h"
#include "link/iconnect.h"

namespace {
// Keeps a missing attribute apart from an empty one: the getters return null for the first and ""
// for the second.
std::optional<std::string> OptionalText(const char* text) {
    if (text == nullptr)
        return std::nullopt;
    return std::string(text);
}

bool IsRelayPath(const char* path) {
    // Only the first four characters count, so "link" without a colon is a relay path too.
    return strncmp(path, "link", 4) == 0;
}
}  // namespace

CConnectTag::CConnectTag(const char* name, const char* path, const char* param2, const char* param3,
                         const char* ownerNode, int priority, const char* className, IConnect* connect)
    : CTag(name, 0),
      m_strPath(path != nullptr ? path : ""),
      m_optParam2(OptionalText(param2)),
      m_optParam3(OptionalText(param3)),
      m_strOwnerNode(ownerNode != nullptr ? ownerNode : ""),
      m_nPriority(priority),
      m_optClassName(OptionalText(className)),
      m_poConnect(connect),
      m_bOwnsConnect(!IsRelayPath(m_strPath.c_str())) {}

// Connectors are closed by the broker that opened them, not here.
CConnectTag::~CConnectTag() {
    // Ownership was fixed from the path given at construction; a later SetPath changes IsRelay but
    // not this.
    if (m_bOwnsConnect)
        delete m_poConnect;
}

bool CConnectTag::IsRelay() const {
    return IsRelayPath(m_strPath.c_str());
}

const char* CConnectTag::GetRelayTarget() const {
    if (!IsRelay())
        return nullptr;
    // "link:/b" gives "/b". The result points into the stored path, so SetPath invalidates it.
    const char* colon = strchr(m_strPath.c_str(), ':');
    return colon != nullptr ? colon + 1 : nullptr;
}

CServiceTag::CServiceTag(const char* name, int id, CNodeTag* location, const char* className, IPort* port,
                         int priority, int stackSize, int mailSize, int mailboxSize,
                         CParameterList* parameters)
    : CTag(name, id),
      m_poLocation(location),
      m_poPort(port),
      m_optClassName(OptionalText(className)),
      m_nPriority(priority),
      m_nStackSize(stackSize),
      m_nMailSize(mailSize),
      m_nMailboxSize(mailboxSize),
      m_poParameters(parameters),
      m_nPermission(7) {}

CServiceTag::~CServiceTag() {
    if (m_poPort != nullptr) {
        // The port is closed before it is deleted; the node belongs to the node map and is left
        // alone.
        m_poPort->Close();
        delete m_poPort;
    }
    delete m_poParameters;
}
