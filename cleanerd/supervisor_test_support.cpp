/*
 * Gives the supervisor's unit tests a fixed port map to run against and a readable view of the
 * frames that reach its mailboxes. BuildTestPortMap comes first, since the other calls name
 * services of that map. DrainAll then empties the local mailboxes, so that a frame left by an
 * earlier case is not taken for the answer to this one. Receive takes one raw frame and copies its
 * header, body and payload into plain fields.
 */
#include "cleanerd/supervisor_test_support.h"

#include <cstring>

#include "config/port_map.h"
#include "message/framework_message.h"
#include "support/port_map_fixture.h"

namespace supervisor_test {

namespace {

// "/Far" sits on node "/B" and so is not in LocalServices. A service added here for this node has
// to be added there too, or DrainAll leaves its frames behind.
const char kPortMap[] = R"(<QVRP>
  <nodeTable>
    <node name="/A" id="1">
      <connect name="/B" param1="127.0.0.1:47001" param2="4096" class="CUdpConnect"/>
      <connect name="/C" param1="link:/B"/>
    </node>
    <node name="/B" id="2"/>
    <node name="/C" id="3"/>
  </nodeTable>
  <serviceTable>
    <service name="/broker_A_B" class="CBrokerService" node="/A" id="1"/>
    <service name="/App" class="CTestService" id="13"/>
    <service name="/Motion" class="CTestService" id="16"/>
    <service name="/logger_pc" class="CTestService" id="33" mail_size="512" mailbox_size="4096"/>
    <service name="/Far" class="CTestService" node="/B" id="40"/>
  </serviceTable>
</QVRP>)";

}  // namespace

void BuildTestPortMap() {
    test_support::BuildPortMap(kPortMap, "/A");
}

std::vector<std::string> LocalServices() {
    return {"/App", "/Motion", "/broker_A_B", "/logger_pc"};
}

void DrainAll() {
    for (const std::string& service : LocalServices())
        test_support::DrainMailbox(service.c_str());
}

bool Receive(const char* service, Frame_t* frame, int timeoutMs) {
    const std::vector<unsigned char> bytes = test_support::ReceiveFrame(service, timeoutMs);
    // Also catches the timeout, so false does not tell a missing frame from one too short to hold
    // a payload.
    if (bytes.size() < static_cast<size_t>(FRAME_PAYLOAD_OFFSET))
        return false;
    FrameworkMessageHeader_t stHeader;
    // Copied rather than cast, because a byte buffer promises no alignment for the structure.
    std::memcpy(&stHeader, bytes.data(), sizeof(stHeader));
    ServiceMessageBody_t stBody;
    std::memcpy(&stBody, bytes.data() + FRAME_HEADER_SIZE, sizeof(stBody));
    frame->nSender = stHeader.m_SenderId;
    frame->nReceiver = stHeader.m_RecieverId;
    frame->nType = stHeader.m_nFrameworkType;
    frame->nParam = stHeader.m_nParam;
    frame->nTimeout = stHeader.m_nTimeout;
    frame->nId = stBody.m_nFrameMessageType;
    const size_t length = stBody.m_nLength;
    // The length is the sender's claim. If it says 10 and only 4 bytes follow, the payload comes
    // back empty and the call still returns true.
    frame->strPayload =
        bytes.size() >= FRAME_PAYLOAD_OFFSET + length
            ? std::string(reinterpret_cast<const char*>(bytes.data()) + FRAME_PAYLOAD_OFFSET, length)
            : std::string();
    return true;
}

}  // namespace supervisor_test
