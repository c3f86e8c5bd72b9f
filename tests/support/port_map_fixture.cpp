/*
 * Gives tests one port map per process, built from XML, and helpers that work on it through the
 * CPortMap singleton. The map can come from a suite calling BuildPortMap or from a gtest
 * environment that builds it before the first test and deletes it after the last. The mailbox and
 * subscription helpers look services up by name, so the map has to be built before they are used.
 */
#include "support/port_map_fixture.h"

#include <gtest/gtest.h>

#include "config/port_map.h"
#include "config/port_map_reader.h"
#include "port/port.h"
#include "xml/xml_node.h"

namespace test_support {

namespace {

// Keeps its own copies of both texts, because SetUp runs long after the registering call has
// returned.
class CPortMapEnvironment : public ::testing::Environment {
public:
    CPortMapEnvironment(const char* xmlText, const char* node) : m_strText(xmlText), m_strNode(node) {}
    void SetUp() override { BuildPortMap(m_strText.c_str(), m_strNode.c_str()); }
    void TearDown() override { DeletePortMap(); }

private:
    std::string m_strText;
    std::string m_strNode;
};

}  // namespace

void BuildPortMap(const char* xmlText, const char* node) {
    // The first map wins: a later call keeps it even when its XML or node differs.
    if (CPortMap::GetInstance()->IsInitialized())
        return;
    XMLResults oResults;
    XMLNode oRoot = XMLNode::parseString(xmlText, "QVRP", &oResults);
    // A failed ASSERT returns from this function only, so no map is made from a bad text, but the
    // caller carries on.
    ASSERT_EQ(oResults.eError, eXMLErrorNone) << XMLNode::getError(oResults.eError) << " at line "
                                              << oResults.nLine << ", column " << oResults.nColumn;
    ASSERT_EQ(MakePortMap(oRoot, node), 0);
}

// gtest owns and deletes the registered environment. The constant result only gives a
// namespace-scope variable an initialiser, which makes the registration happen before the tests
// run.
bool BuildPortMapForAllTests(const char* xmlText, const char* node) {
    ::testing::AddGlobalTestEnvironment(new CPortMapEnvironment(xmlText, node));
    return true;
}

std::vector<unsigned char> ReceiveFrame(const char* service, int timeoutMs) {
    CPortMap* poMap = CPortMap::GetInstance();
    IPort* poPort = poMap->GetServicePort(service);
    const int nMailSize = poMap->GetServiceMailSize(service);
    // A service without a port or mail size looks like an empty mailbox, which lets
    // DrainAllMailboxes walk the whole service map.
    if (poPort == nullptr || nMailSize <= 0)
        return {};
    std::vector<unsigned char> vecFrame(static_cast<size_t>(nMailSize));
    const int nLength = poPort->Receive(vecFrame.data(), nMailSize, timeoutMs);
    if (nLength <= 0)
        return {};
    // Cuts the buffer to what came: with a mail size of 256 and a frame of 40 bytes, the caller
    // gets 40.
    vecFrame.resize(static_cast<size_t>(nLength));
    return vecFrame;
}

void DrainMailbox(const char* service) {
    while (!ReceiveFrame(service, 0).empty()) {
    }
}

void Subscribe(const char* publisher, const char* topic, const char* subscriber) {
    CPortMap* poMap = CPortMap::GetInstance();
    const int nPublisher = poMap->GetServiceId(publisher);
    const int nTopic = poMap->GetTopicId(topic);
    const int nSubscriber = poMap->GetServiceId(subscriber);
    for (int nId : poMap->GetSubscriberList(nPublisher, nTopic)) {
        if (nId == nSubscriber)
            return;
    }
    poMap->AddSubscriber(nPublisher, nTopic, nSubscriber);
}

void DrainAllMailboxes() {
    for (const auto& stService : CPortMap::GetInstance()->GetServiceMap())
        DrainMailbox(stService.first.c_str());
}

}  // namespace test_support
