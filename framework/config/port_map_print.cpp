// The port map's node, service and topic lists, printed by the supervisor before it starts
// the broker.
#include "config/port_map.h"
#include "osal/debug.h"

namespace {
// Turns a missing optional text into an empty string, because passing null for %s is undefined.
const char* Text(const char* text) {
    return text != nullptr ? text : "";
}
}  // namespace

void CPortMap::PrintNodeList() const {
    DEBG_Print(eDEBG_INFO, "\nNode List:\n");
    if (m_poLocalNodeTag == nullptr)
        DEBG_AssertFailed("m_poLocalNodeTag", __func__, __LINE__);
    // The assertion above may return, so a missing local node is printed as id 0 with an empty
    // name.
    DEBG_Print(eDEBG_INFO, "Current Node:0x%x(Id) %s(name)\n",
               m_poLocalNodeTag != nullptr ? m_poLocalNodeTag->GetId() : 0,
               m_poLocalNodeTag != nullptr ? m_poLocalNodeTag->GetName() : "");
    for (const auto& node : m_mapNodes) {
        DEBG_Print(eDEBG_INFO, "  Node:0x%x(Id) %16s(name)\n", node.second->GetId(), node.second->GetName());
        for (const auto& connect : node.second->GetConnectMap()) {
            const CConnectTag& tag = *connect.second;
            DEBG_Print(eDEBG_INFO, "    Connect:%s %s %s %s\n", tag.GetName(), tag.GetPath(),
                       Text(tag.GetParam2()), Text(tag.GetParam3()));
        }
    }
}

void CPortMap::PrintServiceList() const {
    DEBG_Print(eDEBG_INFO, "\nService List:\n");
    for (const auto& service : m_mapServices) {
        CServiceTag& tag = *service.second;
        if (tag.GetLocation() == nullptr)
            DEBG_AssertFailed("m_poLocation", __func__, __LINE__);
        DEBG_Print(eDEBG_INFO, "  Service:0x%x(Id) %16s(name) %s(node)\n", tag.GetId(), tag.GetName(),
                   tag.GetLocation() != nullptr ? tag.GetLocation()->GetName() : "");
        // The loop walks a copy of the lists, so another thread can change the subscriptions while
        // the slow printing goes on.
        for (const TopicSubscribers_t& topic : CopyTopicLists(service.second.get())) {
            DEBG_Print(eDEBG_INFO, "    Topic: 0x%x\n", topic.nTopicId);
            // One output line is built from several prints: this heading, one item for each
            // subscriber such as "0x5(/a) ", then the newline. A subscriber id that is not in the
            // service map has a null name and shows as "0x5() ".
            DEBG_Print(eDEBG_INFO, "      Service list: ");
            for (int subscriber : topic.vecSubscribers) {
                DEBG_Print(eDEBG_INFO, "0x%x(%s) ", subscriber, Text(GetServiceName(subscriber)));
            }
            DEBG_Print(eDEBG_INFO, "\n");
        }
    }
}

void CPortMap::PrintTopicList() const {
    DEBG_Print(eDEBG_INFO, "\nTopic List:\n");
    for (const auto& topic : m_mapTopics) {
        const CTopicTag& tag = *topic.second;
        // As with a service's node above, a topic without a publisher is reported but still
        // listed, with an empty publisher name.
        if (tag.GetPublisher() == nullptr)
            DEBG_AssertFailed("m_poPublisher", __func__, __LINE__);
        DEBG_Print(eDEBG_INFO, "  Topic:0x%x(Id) %16s(name) %s(publisher)\n", tag.GetId(), tag.GetName(),
                   tag.GetPublisher() != nullptr ? tag.GetPublisher()->GetName() : "");
    }
}
