#include "debug/debug_test_support.h"

#include <gtest/gtest.h>

#include "config/port_map.h"
#include "config/port_map_reader.h"
#include "message/service_message.h"
#include "port/port.h"
#include "xml/xml_node.h"

namespace {

constexpr int kMailSize = 1024;

const char kPortMap[] = R"(<QVRP>
  <nodeTable><node name="/a/b" id="1"/></nodeTable>
  <serviceTable>
    <service name="/collector_a_b" class="CDebugCollector" node="local" id="11" mail_size="1024" mailbox_size="16384"/>
    <service name="/Svc" class="CTestService" id="12" mail_size="1024" mailbox_size="16384"/>
    <service name="/Tool" class="CTestService" id="13"/>
  </serviceTable>
</QVRP>)";

class CPortMapEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(0, MakePortMap(XMLNode::parseString(kPortMap, "QVRP"), "/a/b")); }
    void TearDown() override { DeletePortMap(); }
};
::testing::Environment* const g_poEnvironment = ::testing::AddGlobalTestEnvironment(new CPortMapEnvironment);

}  // namespace

bool ReceiveControl(const char* service, ControlFrame_t* frame, int timeoutMs) {
    signed char buffer[kMailSize] = {};
    const int received =
        CPortMap::GetInstance()->GetServicePort(service)->Receive(buffer, sizeof(buffer), timeoutMs);
    if (received < CDebugMessage::GetHeaderSize()) {
        return false;
    }
    AServiceMessage message(buffer, received);
    if (!message.IsFrameValid() || message.GetMessageFrameworkType() != eMSGTYPE_FRAME_DEBUG) {
        return false;
    }
    CDebugMessage control(&message);
    frame->nSender = message.GetMessageSender();
    frame->nReceiver = message.GetMessageReceiver();
    frame->nTimeout = message.GetMessageTimeout();
    frame->stControl = *control.GetDebugMsgHeader();
    const int length = message.GetMessageFrameworkSize() - CDebugMessage::GetHeaderSize();
    if (length < 0 || static_cast<uint32_t>(length) != frame->stControl.nLength) {
        return false;
    }
    frame->vecData.assign(control.GetDebugMsgBodyPtr(), control.GetDebugMsgBodyPtr() + length);
    return true;
}

void DrainDebugMailboxes() {
    for (const char* service : {"/collector_a_b", "/Svc", "/Tool"}) {
        signed char buffer[kMailSize];
        IPort* port = CPortMap::GetInstance()->GetServicePort(service);
        while (port->Receive(buffer, sizeof(buffer), IPort::IPORT_NONBLOCK_TIMEOUT) >= 0) {
        }
    }
}

std::vector<signed char> MakeUserFrame(int size) {
    std::vector<signed char> frame(size);
    AServiceMessage message(frame.data(), size);
    FrameworkMessageHeader_t* header = message.GetHeader();
    ServiceMessageBody_t* body = message.GetBody();
    header->m_nVersion = 1;
    header->m_SenderId = 13;
    header->m_RecieverId = 12;
    header->m_nFrameworkType = eMSGTYPE_FRAME_USER;
    header->m_nTotalSize = static_cast<uint32_t>(size);
    body->m_nFrameMessageType = 0x123;
    body->m_nLength = static_cast<uint32_t>(size - FRAME_PAYLOAD_OFFSET);
    for (int i = FRAME_PAYLOAD_OFFSET; i < size; ++i) {
        frame[i] = static_cast<signed char>(i);
    }
    header->m_nChecksum = AServiceMessage::GetChecksum(body, static_cast<unsigned>(size - FRAME_HEADER_SIZE));
    return frame;
}
