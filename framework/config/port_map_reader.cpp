/*
 * Turns the XML port-map document into the records of the process-wide CPortMap, and releases them
 * again. MakePortMap runs the table readers in a fixed order, since each relies on earlier
 * results: links belong to a local node that must already be stored, services need the links to
 * choose a mailbox, and topics need their publisher among the services. Services take two passes,
 * because the mailbox sizes of a broker depend on all the entries behind its link. A reader
 * reports a configuration error as -1 and leaves in the map what it had stored before.
 */
#include "config/port_map_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "config/parameter_files.h"
#include "config/port_map.h"
#include "osal/debug.h"
#include "port/mailbox_port.h"
#include "registry/object_for_name.h"

namespace {
// Names that agree in their first 256 characters count as the same.
constexpr size_t NAME_COMPARE = 256;

// Both names must be non-null, so callers test optional attributes first.
bool SameName(const char* a, const char* b) {
    return strncmp(a, b, NAME_COMPARE) == 0;
}

// Numbers are decimal text read up to the first non-digit; none reads as 0.
int Number(const char* text) {
    // "12ab" gives 12 and "0x10" gives 0, since atoi stops at the x. A missing attribute is 0 as
    // well, which makes 0 the default priority.
    return text != nullptr ? atoi(text) : 0;
}

const char* Shown(const char* text) {
    return text != nullptr ? text : "(null)";
}

// The first attribute name that is present wins; the second is not read then.
const char* AttributeEither(const XMLNode& element, const char* first, const char* second) {
    // When neither attribute is present, the lookup of the second one gives the null that callers
    // test for.
    return element.getAttribute(element.isAttributeSet(first) ? first : second);
}

const char* AttributeOr(const XMLNode& element, const char* name, const char* fallback) {
    const char* value = element.getAttribute(name);
    return value != nullptr ? value : fallback;
}

// Walks the children of that name in document order.
template <typename Visit>
void ForEachChild(const XMLNode& parent, const char* name, Visit visit) {
    // The index is carried from call to call, so each search resumes after the child found last. A
    // missing table has no children, so the visitor is not called and the reader reports no error.
    // A visitor returns false to end the walk early.
    int index = 0;
    for (XMLNode child = parent.getChildNode(name, &index); !child.isEmpty();
         child = parent.getChildNode(name, &index)) {
        if (!visit(child))
            return;
    }
}

// Compares only the part before the first underscore: "/broker_a_b" and "/broker" match, while
// "/broker2_a" does not because its part is one character longer.
bool IsBrokerName(const char* name) {
    const char* underscore = strchr(name, '_');
    const size_t length = underscore != nullptr ? static_cast<size_t>(underscore - name) : strlen(name);
    return length == strlen("/broker") && strncmp(name, "/broker", length) == 0;
}

// One "service" element as the table gives it.
struct ServiceEntry_t {
    std::string strName;
    std::string strNode;
    int nId;
    std::string strClass;  // empty: no class
    int nPriority;
    // The count and the sizes stay text because they are pasted into the mailbox's open string;
    // they are converted only where a number is needed.
    std::string strCount;
    std::string strStackSize;
    std::string strMailSize;
    std::string strMailboxSize;
};

// Reads the table up to its first error. 0, or -1 with the message printed.
int ReadServiceEntries(const XMLNode& root, const char* localNode, std::vector<ServiceEntry_t>* entries) {
    const CPortMap* map = CPortMap::GetInstance();
    int result = 0;
    // Counts the named services read so far, so the message gives a position from 0: a nameless
    // third element is reported as 2.
    int sequence = 0;
    std::string lastNode;
    std::set<int> ids;
    ForEachChild(root.getChildNode("serviceTable"), "service", [&](const XMLNode& service) {
        const char* name = service.getAttribute("name");
        if (name == nullptr) {
            DEBG_Print(eDEBG_ERROR, "cleanerd: Service Name isn't exist. check seq. %d\n", sequence);
            DEBG_ASSERT(0);
            result = -1;
            return false;
        }
        ++sequence;
        const char* node = service.getAttribute("node");
        // A service without a node attribute inherits the node of the service before it, so one
        // attribute can head a whole group. "local" is replaced by the local node's name here, and
        // the later steps see only real names.
        if (node != nullptr)
            lastNode = SameName(node, "local") ? localNode : node;
        if (lastNode.empty()) {
            DEBG_Print(eDEBG_ERROR, "cleanerd: Service(%s) has no node.\n", name);
            DEBG_ASSERT(0);
            result = -1;
            return false;
        }
        const char* idText = service.getAttribute("id");
        if (idText == nullptr) {
            DEBG_Print(eDEBG_ERROR, "cleanerd: Service(%s) Id is wrong.\n", name);
            DEBG_ASSERT(0);
            result = -1;
            return false;
        }
        const int id = Number(idText);
        // The set catches repeats within this table, whose entries are not in the map yet; the map
        // lookup catches ids of services stored earlier.
        if (!ids.insert(id).second || map->GetServiceName(id) != nullptr) {
            DEBG_Print(eDEBG_ERROR, "cleanerd: Service(%s) Id(%d) is duplicated.\n", name, id);
            DEBG_ASSERT(0);
            result = -1;
            return false;
        }
        const char* className = service.getAttribute("class");
        entries->push_back(ServiceEntry_t{
            name, lastNode, id, className != nullptr ? className : "",
            Number(service.getAttribute("priority")), AttributeOr(service, "mailbox_count", "256"),
            AttributeOr(service, "stack_size", "0"), AttributeOr(service, "mail_size", "256"),
            AttributeOr(service, "mailbox_size", "1025")});
        return true;
    });
    // On an error the entries collected so far stay in the vector, and AddServices still adds
    // them.
    return result;
}

struct MailSizes_t {
    int nMailSize;
    int nMailboxSize;
};

// A broker's mailbox is created by whichever process opens it first, so every opener must ask
// for the same sizes: the largest of the broker's own entry and of every service behind its link.
std::map<std::string, MailSizes_t> BrokerMailSizes(const std::vector<ServiceEntry_t>& entries,
                                                   const char* localNode) {
    // Requires a local node, since the connect map is dereferenced unchecked; AddServices returns
    // before this call when there is none.
    CPortMap* map = CPortMap::GetInstance();
    std::map<std::string, std::string> brokerLinks;  // broker instance name -> link name
    for (const auto& connect : *map->GetConnectMap()) {
        // Relays get no entry of their own: GetConnectName follows them, so their traffic is
        // counted on the direct link they lead to.
        if (!connect.second->IsRelay())
            brokerLinks[MakeBrokerServiceName(localNode, connect.first.c_str())] = connect.first;
    }
    std::map<std::string, MailSizes_t> sizes;  // link name -> sizes
    for (const ServiceEntry_t& entry : entries) {
        // A service without a class gets no port, so its sizes must not influence a broker.
        if (entry.strClass.empty())
            continue;
        const char* link = nullptr;
        // A local service counts only if it is the broker of one of the links; other local
        // services have a mailbox of their own.
        if (SameName(entry.strNode.c_str(), localNode)) {
            const auto it = brokerLinks.find(entry.strName);
            if (it != brokerLinks.end())
                link = it->second.c_str();
        } else if (!IsBrokerName(entry.strName.c_str())) {
            link = map->GetConnectName(localNode, entry.strNode.c_str());
        }
        // Either an ordinary local service, a broker on another node or a service that no link
        // reaches.
        if (link == nullptr)
            continue;
        // The first entry of a link starts from 0 and 0; later ones find the stored pair. The two
        // maxima are independent: entries of 256/4096 and 1024/2048 give 1024/4096.
        MailSizes_t& largest = sizes.emplace(link, MailSizes_t{0, 0}).first->second;
        largest.nMailSize = std::max(largest.nMailSize, Number(entry.strMailSize.c_str()));
        largest.nMailboxSize = std::max(largest.nMailboxSize, Number(entry.strMailboxSize.c_str()));
    }
    return sizes;
}

IPort* OpenMailboxPort(const std::string& name, const std::string& count, const std::string& mailSize,
                       const std::string& mailboxSize) {
    IPort* port = new CMailboxPort();
    // The open string is name:count:mail size:mailbox size, for example "/a:256:256:1025" with the
    // default values.
    port->Open((name + ":" + count + ":" + mailSize + ":" + mailboxSize).c_str());
    return port;
}
}  // namespace

int SetLocalNodeName(const char* name) {
    CPortMap* map = CPortMap::GetInstance();
    if (name == nullptr) {
        DEBG_Print(eDEBG_ERROR, "cleanerd: Current Node Name Error.\n");
        return -1;
    }
    // Checked before calling the map, whose setter would drop the current local node for an
    // unknown name. A failed call here leaves the earlier choice in place.
    if (map->GetNodeMap().count(name) == 0) {
        DEBG_Print(eDEBG_ERROR, "cleanerd: There is no Node(%s) in config.xml for setting current node.\n",
                   name);
        return -1;
    }
    map->SetLocalNodeName(name);
    return 0;
}

int MakePortMap(XMLNode root, const char* localNode) {
    CPortMap* map = CPortMap::GetInstance();
    if (map->IsInitialized())
        return -1;
    // Set before anything is read, so a failed build also counts as built: DeletePortMap has to
    // run before another attempt.
    map->SetInitialized(1);
    // An error here does not end the build, because the local node may have been stored before the
    // faulty element.
    int result = AddNodes(root);
    // Without its own node the process cannot tell its services from the others.
    if (SetLocalNodeName(localNode) != 0)
        return -1;
    // Each reader runs even if an earlier one failed, so one start reports the errors of several
    // tables; any failure makes the result -1.
    if (AddConnects(root) != 0)
        result = -1;
    if (AddServices(root) != 0)
        result = -1;
    if (AddTopics(root) != 0)
        result = -1;
    return result;
}

int InitialPortMap(XMLNode root, const char* localNode) {
    MakePortMap(root, localNode);
    return -1;
}

int DeletePortMap() {
    CPortMap* map = CPortMap::GetInstance();
    // Topics point to their publisher services and services to their nodes, so records go before
    // the ones they point to. The flag is cleared last, which allows a new MakePortMap.
    map->DeleteAllTopic();
    map->DeleteAllService();
    map->DeleteAllConnect();
    map->DeleteAllNode();
    map->SetInitialized(0);
    return 0;
}

IPort* GetLocalPort() {
    return new CMailboxPort();
}

int AddNodes(XMLNode root) {
    CPortMap* map = CPortMap::GetInstance();
    int result = 0;
    ForEachChild(root.getChildNode("nodeTable"), "node", [&](const XMLNode& node) {
        const char* name = node.getAttribute("name");
        const char* idText = node.getAttribute("id");
        if (name == nullptr) {
            DEBG_Print(eDEBG_ERROR, "cleanerd: Node name is wrong.(%s)\n", Shown(name));
        } else if (idText == nullptr) {
            DEBG_Print(eDEBG_ERROR, "cleanerd: Node Id is wrong.(%s)\n", Shown(idText));
        } else if (map->GetNodeName(Number(idText)) != nullptr) {
            DEBG_Print(eDEBG_ERROR, "cleanerd: Node Id is duplicated.(%s: %d)\n", name, Number(idText));
        } else {
            map->AddNode(name, Number(idText));
            return true;
        }
        // Reached from the three error branches only; a stored node has already returned true. The
        // walk ends here and later nodes are not read.
        DEBG_ASSERT(0);
        result = -1;
        return false;
    });
    return result;
}

int AddConnects(XMLNode root) {
    CPortMap* map = CPortMap::GetInstance();
    const char* localNode = map->GetLocalNodeName();
    if (localNode == nullptr)
        return 0;
    XMLNode local;
    // Finds the first node element with the local name. If there is none, local stays an empty
    // node and the loop below visits nothing.
    ForEachChild(root.getChildNode("nodeTable"), "node", [&](const XMLNode& node) {
        const char* name = node.getAttribute("name");
        if (name == nullptr || !SameName(name, localNode))
            return true;
        local = node;
        return false;
    });

    int result = 0;
    ForEachChild(local, "connect", [&](const XMLNode& connect) {
        const char* name = connect.getAttribute("name");
        const char* path = AttributeEither(connect, "param1", "path");
        const char* param2 = AttributeEither(connect, "param2", "rx_buff_size");
        const char* param3 = AttributeEither(connect, "param3", "mode");
        const char* className = connect.getAttribute("class");
        if (path == nullptr) {
            // The rest of the table would be lost: a configuration error.
            DEBG_Print(eDEBG_ERROR, "rpname: Connect(%s) param1 error.\n", Shown(name));
            result = -1;
            return false;
        }
        IConnect* connector = nullptr;
        // A path such as "link:/b" marks a relay, which shares the connector already stored for
        // /b. The connect /b must therefore come earlier in the document, otherwise the relay
        // keeps a null connector. A relay needs no class.
        if (strncmp(path, "link", 4) == 0) {
            const char* colon = strchr(path, ':');
            if (colon == nullptr) {
                DEBG_Print(eDEBG_ERROR, "cleanerd : wrong connect string (%s)\n", path);
                result = -1;
                return false;
            }
            connector = map->GetConnectPort(colon + 1);
        } else if (className == nullptr) {
            DEBG_Print(eDEBG_ERROR, "cleanerd: There is no class for connector(%s).\n", Shown(name));
            result = -1;
            return false;
        }
        if (name == nullptr) {
            DEBG_Print(eDEBG_ERROR, "cleanerd: Connect node name or connect name error.\n");
            result = -1;
            return false;
        }
        // An unknown node name is only logged: the connect is still stored and the result does not
        // change.
        if (map->GetNodeMap().count(name) == 0) {
            DEBG_Print(eDEBG_ERROR, "cleanerd: There is no node(%s) or name(%s) for connect.\n", localNode,
                       name);
        }
        // The connector is created after the last error return, so no failed element leaves one
        // behind. The record made by AddConnect then owns it.
        if (strncmp(path, "link", 4) != 0)
            connector = ConnectForName(className);
        map->AddConnect(localNode, name, path, param2, param3, Number(connect.getAttribute("priority")),
                        className, connector);
        return true;
    });

    // Loops are checked only once all connects are stored, since a relay may name a later one.
    // With /a as "link:/b" and /b as "link:/a", both are reported and the result is -1.
    for (const auto& connect : *map->GetConnectMap()) {
        int loops = 0;
        if (connect.second->IsRelay())
            map->ResolveConnect(localNode, connect.first.c_str(), &loops);
        if (loops != 0) {
            DEBG_Print(eDEBG_ERROR, "cleanerd: Relay connect(%s) loops back on itself (%s).\n",
                       connect.first.c_str(), connect.second->GetPath());
            result = -1;
        }
    }
    return result;
}

int AddServices(XMLNode root) {
    CPortMap* map = CPortMap::GetInstance();
    const char* localNode = map->GetLocalNodeName();
    if (localNode == nullptr)
        return -1;
    std::vector<ServiceEntry_t> entries;
    const int result = ReadServiceEntries(root, localNode, &entries);
    // Has to be complete before the first mailbox is opened, because a service further down the
    // table can still raise a broker's sizes.
    const std::map<std::string, MailSizes_t> brokerSizes = BrokerMailSizes(entries, localNode);

    for (const ServiceEntry_t& entry : entries) {
        const char* name = entry.strName.c_str();
        const char* node = entry.strNode.c_str();
        // Without a class only the name, id and node are recorded; there is no port to write to.
        if (entry.strClass.empty()) {
            map->AddService(name, entry.nId, node, nullptr, nullptr, 0, 0, 0, 0, nullptr);
            continue;
        }
        std::string mailSize = entry.strMailSize;
        std::string mailboxSize = entry.strMailboxSize;
        IPort* port = nullptr;
        CParameterList* parameters = nullptr;
        if (SameName(node, localNode)) {
            // If this service is the broker of a link, the combined sizes replace its own, both
            // for the mailbox and for the record.
            for (const auto& link : brokerSizes) {
                if (MakeBrokerServiceName(localNode, link.first.c_str()) != entry.strName)
                    continue;
                mailSize = std::to_string(link.second.nMailSize);
                mailboxSize = std::to_string(link.second.nMailboxSize);
            }
            port = OpenMailboxPort(entry.strName, entry.strCount, mailSize, mailboxSize);
            parameters = ParameterForService(root, name);
        } else {
            // A service on another node is written to through the local broker of the link that
            // leads there. On node /a, a service on /c reached through /b gets a port on mailbox
            // "/broker_a_b".
            const char* link = map->GetConnectName(localNode, node);
            if (link != nullptr && !IsBrokerName(name)) {
                // The lookup cannot fail, because BrokerMailSizes made an entry under these same
                // conditions: a class, another node, no broker name and a link. Change both places
                // together, or at() throws.
                const MailSizes_t& sizes = brokerSizes.at(link);
                port = OpenMailboxPort(MakeBrokerServiceName(localNode, link), entry.strCount,
                                       std::to_string(sizes.nMailSize), std::to_string(sizes.nMailboxSize));
            }
        }
        // The record takes over the port and the parameters. A remote service keeps its own sizes
        // here, although its port was opened with the broker's.
        map->AddService(name, entry.nId, node, entry.strClass.c_str(), port, entry.nPriority,
                        Number(entry.strStackSize.c_str()), Number(mailSize.c_str()),
                        Number(mailboxSize.c_str()), parameters);
    }
    return result;
}

int AddTopics(XMLNode root) {
    CPortMap* map = CPortMap::GetInstance();
    int result = 0;
    int sequence = 0;
    std::string lastPublisher;
    ForEachChild(root.getChildNode("topicTable"), "topic", [&](const XMLNode& topic) {
        const char* name = topic.getAttribute("name");
        const char* idText = topic.getAttribute("id");
        ++sequence;
        if (name == nullptr) {
            // A topic without a name cannot be recorded; the others still are.
            DEBG_Print(eDEBG_ERROR, "cleanerd: Topic name isn't exist. check seq. %d\n", sequence - 1);
            result = -1;
            return true;
        }
        if (idText == nullptr) {
            DEBG_Print(eDEBG_ERROR, "cleanerd: Topic(%s) Id is wrong.\n", name);
            DEBG_ASSERT(0);
            result = -1;
            return false;
        }
        const int id = Number(idText);
        if (map->GetTopicName(id) != nullptr) {
            DEBG_Print(eDEBG_ERROR, "cleanerd: Topic(%s) Id(%d) is duplicated.\n", name, id);
            DEBG_ASSERT(0);
            result = -1;
            return false;
        }
        const char* publisher = topic.getAttribute("publisher");
        // As with the nodes of services, a topic without a publisher attribute inherits the one
        // before it.
        if (publisher != nullptr)
            lastPublisher = publisher;
        // The publisher must already be in the service map, so a service lost to an error in its
        // own table also ends the reading of topics here.
        if (lastPublisher.empty() || map->GetServiceMap().count(lastPublisher) == 0) {
            DEBG_Print(eDEBG_ERROR, "cleanerd: Topic(%s) publisher(%s) was not find in services.\n", name,
                       lastPublisher.c_str());
            result = -1;
            return false;
        }
        const char* ack = topic.getAttribute("ack");
        // Acknowledgement is on by default: a missing attribute or "true" gives 1, and other text,
        // "True" included, gives 0.
        map->AddTopic(name, id, lastPublisher.c_str(), ack == nullptr || SameName(ack, "true") ? 1 : 0);
        return true;
    });
    return result;
}
