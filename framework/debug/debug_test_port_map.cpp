// The port map of the debug tests' program: the node /a/b with its collector "/collector_a_b",
// a service "/Svc" and a tool "/Tool" that sends debug-control frames.
#include "support/port_map_fixture.h"

namespace {

const char kPortMap[] = R"(<QVRP>
  <nodeTable><node name="/a/b" id="1"/></nodeTable>
  <serviceTable>
    <service name="/collector_a_b" class="CDebugCollector" node="local" id="11" mail_size="1024" mailbox_size="16384"/>
    <service name="/Svc" class="CTestService" id="12" mail_size="1024" mailbox_size="16384"/>
    <service name="/Tool" class="CTestService" id="13"/>
  </serviceTable>
</QVRP>)";

const bool g_bPortMap = test_support::BuildPortMapForAllTests(kPortMap, "/a/b");

}  // namespace
