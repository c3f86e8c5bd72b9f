#include "support/port_map_fixture.h"

#include <gtest/gtest.h>

#include "config/port_map.h"
#include "config/port_map_reader.h"
#include "port/port.h"
#include "xml/xml_node.h"

namespace test_support {

void BuildPortMap(const char* xmlText, const char* node) {
    if (CPortMap::GetInstance()->IsInitialized())
        return;
    XMLResults oResults;
    XMLNode oRoot = XMLNode::parseString(xmlText, "QVRP", &oResults);
    ASSERT_EQ(oResults.eError, eXMLErrorNone) << XMLNode::getError(oResults.eError) << " at line "
                                              << oResults.nLine << ", column " << oResults.nColumn;
    ASSERT_EQ(MakePortMap(oRoot, node), 0);
}

std::vector<unsigned char> ReceiveFrame(const char* service, int timeoutMs) {
    CPortMap* poMap = CPortMap::GetInstance();
    IPort* poPort = poMap->GetServicePort(service);
    const int nMailSize = poMap->GetServiceMailSize(service);
    if (poPort == nullptr || nMailSize <= 0)
        return {};
    std::vector<unsigned char> vecFrame(static_cast<size_t>(nMailSize));
    const int nLength = poPort->Receive(vecFrame.data(), nMailSize, timeoutMs);
    if (nLength <= 0)
        return {};
    vecFrame.resize(static_cast<size_t>(nLength));
    return vecFrame;
}

void DrainMailbox(const char* service) {
    while (!ReceiveFrame(service, 0).empty()) {
    }
}

}  // namespace test_support
