/*
 * Builds the one-node port map that the message tests share and finds its ports by service name;
 * EnsurePortMap has to run before PortOf, which reads the same CPortMap instance.
 */
#include "message/message_test_support.h"

#include "config/port_map.h"

namespace message_test {

namespace {

// The ids must agree with the constants in the header. The 100 bytes of /Small hold one smallest
// frame of 32 + 20 = 52 bytes, but not two.
const char* const kPortMapText = R"(<QVRP>
  <nodeTable>
    <node name="/N" id="1"/>
  </nodeTable>
  <serviceTable>
    <service name="/A" class="CTestService" node="local" id="11" mailbox_size="4096"/>
    <service name="/B" class="CTestService" id="12" mailbox_size="4096"/>
    <service name="/Small" class="CTestService" id="13" mailbox_size="100"/>
    <service name="/time" class="CTimeService" id="14" mailbox_size="4096"/>
    <service name="/Watchdog" class="CTestService" id="15" mailbox_size="4096"/>
    <service name="/Portless" id="16"/>
  </serviceTable>
  <topicTable>
    <topic name="AckTopic" id="100" publisher="/A" ack="true"/>
    <topic name="LossyTopic" id="101" publisher="/A" ack="false"/>
    <topic name="Timer" id="102" publisher="/time"/>
    <topic name="BackupData" id="103" publisher="/Watchdog"/>
    <topic name="UnusedTopic" id="104" publisher="/A"/>
  </topicTable>
</QVRP>)";

}  // namespace

void EnsurePortMap() {
    test_support::BuildPortMap(kPortMapText, "/N");
}

IPort* PortOf(const char* service) {
    return CPortMap::GetInstance()->GetServicePort(service);
}

const std::vector<std::string>& AllServices() {
    // /Portless is missing because it has no class and so no mailbox.
    static const std::vector<std::string> vecNames = {"/A", "/B", "/Small", "/time", "/Watchdog"};
    return vecNames;
}

}  // namespace message_test
