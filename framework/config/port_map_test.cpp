/*
 * Checks how the port map turns an XML configuration into services, ports, links, topics and
 * subscriber lists. Most tests build the map from the one text in kTwoLinks and then compare its
 * lookups with values that follow from that text. The fixture's Build parses and loads a text
 * while capturing error output, and its TearDown empties the map again. That release matters
 * because the map is a single shared object which refuses a second build while filled, so entries
 * left by one test would spoil the next.
 */
#include "config/port_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_test_support.h"
#include "config/parameter_files.h"
#include "config/parameter_list.h"
#include "config/port_map_reader.h"
#include "ipc/mail.h"
#include "link/iconnect.h"
#include "osal/debug.h"
#include "registry/class_entry.h"

namespace {

// A connector that only exists, so that the map has objects to hand out and share.
class CTestConnect : public IConnect {
public:
    int Open(const char*) override { return 0; }
    int Close() override { return 0; }
    int Send(const void*, int, int) override { return 0; }
    // Nothing arrives over this connector: Receive leaves the buffer untouched and answers -1 at
    // once, while the other calls returning int answer 0.
    int Receive(void*, int, int) override { return -1; }
    const char* GetName() override { return "test"; }
    int Connect() override { return 0; }
    int Disconnect() override { return 0; }
    int Reconnect() override { return 0; }
};
// The connect entries below give this class as text in their class attribute, so the registered
// name and that text have to match.
REGISTER_CLASS_FOR_NAME(IConnect, CTestConnect);

// Node /A reaches /B directly, /C through the link to /B, and /D directly.
const char* const kTwoLinks = R"(<?xml version="1.0"?>
<QVRP>
<nodeTable>
  <node name="/A" id="1">
    <connect name="/B" path="client/127.0.0.1:7000" rx_buff_size="1024" class="CTestConnect" priority="7"/>
    <connect name="/C" param1="link:/B" path="ignored"/>
    <connect name="/D" param1="client/127.0.0.1:7001" param2="2048" param3="sync" class="CTestConnect"/>
  </node>
  <node name="/B" id="2"><connect name="/A" path="server/0.0.0.0:7000" class="CTestConnect"/></node>
  <node name="/C" id="3"/>
  <node name="/D" id="4"/>
</nodeTable>
<serviceTable>
  <service name="/broker_A_B" class="CBrokerService" node="/A" id="1" mailbox_size="4000"/>
  <service name="/broker_A_D" class="CBrokerService" id="2"/>
  <service name="/broker_B_A" class="CBrokerService" node="/B" id="3"/>
  <service name="/Motion" class="CMotionService" node="local" id="11"><parameterFile file="Motion.xml"/></service>
  <service name="/Navi" class="CNavigationService" id="12" priority="20" mailbox_count="16" stack_size="65536"
           mail_size="4096" mailbox_size="10000"/>
  <service name="/App" class="CRoboApplication" id="13"/>
  <service name="/DAS" class="COutsideService" node="/B" id="14" mail_size="1024" mailbox_size="8192"/>
  <service name="/Watchdog" class="COutsideService" id="15" mail_size="512" mailbox_size="20000"/>
  <service name="/Ghost" id="16"/>
  <service name="/Vision" class="COutsideService" node="/C" id="17" mail_size="2048" mailbox_size="4096"/>
  <service name="/Logger" class="COutsideService" node="/D" id="18"/>
  <service name="/Nowhere" class="COutsideService" node="/E" id="19"/>
  <service name="/Empty" class="" node="/A" id="20"/>
</serviceTable>
<topicTable>
  <topic name="Sensor" id="771" publisher="/DAS"/>
  <topic name="DasEvent" id="774" ack="TRUE"/>
  <topic name="Event" id="258" publisher="/Navi" ack="true"/>
  <topic name="Quiet" id="5" ack="false"/>
</topicTable>
</QVRP>)";

// Builds maps and releases them with the mailboxes they created.
class PortMapTest : public testing::Test {
protected:
    // The /Motion entry refers to Motion.xml by bare file name, so the include path and the file
    // must be in place before a test calls Build. The speed of 300 written here is the value
    // ServiceRecords looks up.
    void SetUp() override {
        SetServiceIncludePath("/usr/rcfg");
        WriteRobotFile(
            "/usr/rcfg/Motion.xml",
            R"(<QVRP><parameterTable><parameter name="speed" value="300"/></parameterTable></QVRP>)");
        map = CPortMap::GetInstance();
    }

    // Some tests also call this in mid-test to start over, and the framework then runs it once
    // more at the end, so releasing an already empty map has to work.
    void TearDown() override { ReleasePortMap(); }

    // Returns MakePortMap's result and leaves the error text in the output member, which each call
    // overwrites. The lambda captures locals by reference, so it relies on CaptureOutput running
    // it before returning.
    int Build(const char* text, const char* node) {
        int result = 0;
        output = CaptureOutput(eDEBG_ERROR, [&] { result = MakePortMap(ParseQvrp(text), node); });
        return result;
    }

    // A missing port becomes the text "<no port>", because a std::string must not be built from a
    // null pointer and the expected tables can then hold both outcomes as plain text.
    std::string PortName(const char* service) {
        IPort* port = map->GetServicePort(service);
        return port != nullptr ? port->GetName() : "<no port>";
    }

    // Points to the shared instance, which tests keep using after a release. ReleasePortMap
    // therefore has to empty the object and leave it alive.
    CPortMap* map = nullptr;
    std::string output;
};

// Mail size and ring size of a named mailbox; {-1, -1} when it does not exist.
std::pair<int, int> MailboxSizes(const char* name) {
    int mailSize = 0;
    const OSAL_HANDLE box = MAIL_Open(name, &mailSize);
    if (box == OSAL_INVALID_HANDLE)
        return {-1, -1};
    // Both sizes are read from the mailbox itself while the handle is still open, so the result
    // shows what was really created and not what the map recorded.
    const std::pair<int, int> sizes(MAIL_GetMailSize(box), MAIL_GetMailboxSize(box));
    MAIL_Close(box);
    return sizes;
}

// A port name reads service, mail count, mail size, mailbox size, as in /Navi:16:4096:10000. A
// local service gets a port of its own, while one on another node shares the port of the local
// broker for the link leading there. For /broker_A_B the mail size 2048 comes from /Vision, as the
// largest of 256, 1024, 512 and 2048, and the ring size 20000 comes from /Watchdog. An entry
// without a node attribute takes the node of the entry before it, which is how /Watchdog ends up
// on /B.
TEST_F(PortMapTest, ServicesGetPortsByNode) {
    ASSERT_EQ(Build(kTwoLinks, "/A"), 0) << output;
    struct Case {
        const char* service;
        const char* port;
    } const cases[] = {
        {"/Motion", "/Motion:256:256:1025"},  // defaults
        {"/Navi", "/Navi:16:4096:10000"},
        {"/App", "/App:256:256:1025"},
        // The broker carries the largest sizes of its own entry and of everything behind its link.
        {"/broker_A_B", "/broker_A_B:256:2048:20000"},
        {"/DAS", "/broker_A_B:256:2048:20000"},
        {"/Watchdog", "/broker_A_B:256:2048:20000"},
        {"/Vision", "/broker_A_B:256:2048:20000"},  // relay /C uses the link to /B
        {"/broker_A_D", "/broker_A_D:256:256:1025"},
        {"/Logger", "/broker_A_D:256:256:1025"},
        {"/broker_B_A", "<no port>"},  // another node's broker
        {"/Ghost", "<no port>"},       // no class
        {"/Empty", "<no port>"},       // empty class
        {"/Nowhere", "<no port>"},     // node without link
    };
    // Expectations that do not abort let one run report every wrong port, each labelled with its
    // service.
    for (const Case& c : cases)
        EXPECT_EQ(PortName(c.service), c.port) << c.service;

    // Only services with a port of their own own a mailbox. /DAS is reached through the broker's,
    // so no mailbox of its name may exist, and the helper's -1 pair stands for that.
    struct Mailbox {
        const char* name;
        int mailSize;
        int mailboxSize;
    } const mailboxes[] = {
        {"/Motion", 256, 1025},     {"/Navi", 4096, 10000}, {"/broker_A_B", 2048, 20000},
        {"/broker_A_D", 256, 1025}, {"/DAS", -1, -1},       {"/Ghost", -1, -1},
    };
    for (const Mailbox& m : mailboxes) {
        EXPECT_EQ(MailboxSizes(m.name), std::make_pair(m.mailSize, m.mailboxSize)) << m.name;
    }
    // /Nowhere names node /E, which the node table lacks. That raises an assertion message but
    // does not fail the build, which returned 0 above.
    EXPECT_NE(output.find("DEBG_Assert(poNodeTag):AddService, "), std::string::npos) << output;
}

TEST_F(PortMapTest, ServiceRecords) {
    ASSERT_EQ(Build(kTwoLinks, "/A"), 0) << output;
    EXPECT_STREQ(map->GetLocalNodeName(), "/A");
    // Lookups from name to id answer 0 for an unknown name, and lookups from id to name answer
    // null for an unknown id.
    EXPECT_EQ(map->GetServiceId("/Navi"), 12);
    EXPECT_EQ(map->GetServiceId("/Unknown"), 0);
    EXPECT_STREQ(map->GetServiceName(14), "/DAS");
    EXPECT_EQ(map->GetServiceName(99), nullptr);
    EXPECT_EQ(map->GetServicePort(14), map->GetServicePort("/DAS"));
    EXPECT_STREQ(map->GetServiceNode("/Navi"), "/A");
    // /App has no node attribute and follows /Navi, which follows /Motion with node "local". The
    // resolved name /A is what gets passed along, never the word "local".
    EXPECT_STREQ(map->GetServiceNode("/App"), "/A");
    EXPECT_STREQ(map->GetServiceNode("/Watchdog"), "/B");
    EXPECT_STREQ(map->GetServiceClassName("/Navi"), "CNavigationService");
    EXPECT_EQ(map->GetServiceClassName("/Ghost"), nullptr);
    EXPECT_EQ(map->GetServicePriority("/Navi"), 20);
    EXPECT_EQ(map->GetServiceStackSize("/Navi"), 65536);
    // Without a stack_size attribute the map reports 0, whereas the mail and mailbox sizes fall
    // back to 256 and 1025.
    EXPECT_EQ(map->GetServiceStackSize("/Motion"), 0);
    EXPECT_EQ(map->GetServiceMailSize("/Motion"), 256);
    EXPECT_EQ(map->GetServiceMailboxSize("/Motion"), 1025);
    EXPECT_EQ(map->GetServiceMailSize("/broker_A_B"), 2048);  // its thread must take the largest mail
    EXPECT_EQ(map->GetServiceMailSize("/DAS"), 1024);
    // /Ghost has no class, and its mail size is then 0 and not the default 256.
    EXPECT_EQ(map->GetServiceMailSize("/Ghost"), 0);
    ASSERT_NE(map->GetServiceParameterList("/Motion"), nullptr);
    EXPECT_STREQ(map->GetServiceParameterList("/Motion")->GetValue("speed"), "300");
    // /App names no parameter file and still has a list, so a null list marks a service of another
    // node and not a service without parameters.
    ASSERT_NE(map->GetServiceParameterList("/App"), nullptr);
    EXPECT_EQ(map->GetServiceParameterList("/DAS"), nullptr);  // another node's service

    // The table sets no permission for service 11 (/Motion), so 7 is the starting value. An
    // unknown id gives 0.
    EXPECT_EQ(map->GetServicePermission(11), 7);
    map->SetServicePermission(11, 5);
    EXPECT_EQ(map->GetServicePermission(11), 5);
    EXPECT_EQ(map->GetServicePermission(99), 0);

    // The service exists but its node was not found, so the lookup prints an assertion message,
    // returns null and carries on. This local output hides the fixture's member of the same name.
    const std::string output =
        CaptureOutput(eDEBG_ERROR, [&] { EXPECT_EQ(map->GetServiceNode("/Nowhere"), nullptr); });
    EXPECT_NE(output.find("DEBG_Assert(m_poLocation):GetServiceNode, "), std::string::npos) << output;
}

TEST_F(PortMapTest, NodesAndLinks) {
    ASSERT_EQ(Build(kTwoLinks, "/A"), 0) << output;
    EXPECT_EQ(map->GetNodeId("/C"), 3);
    EXPECT_EQ(map->GetNodeId("/E"), 0);
    EXPECT_STREQ(map->GetNodeName(4), "/D");
    EXPECT_EQ(map->GetNodeName(9), nullptr);

    // The answer is the name of the link that carries the traffic: /C has the path link:/B, so
    // asking for /C yields /B, while the direct links yield themselves.
    EXPECT_STREQ(map->GetConnectName("/A", "/B"), "/B");
    EXPECT_STREQ(map->GetConnectName("/A", "/C"), "/B");
    EXPECT_STREQ(map->GetConnectName("/A", "/D"), "/D");
    EXPECT_EQ(map->GetConnectName("/A", "/E"), nullptr);
    EXPECT_EQ(map->GetConnectName("/B", "/A"), nullptr);  // only the local node's links are read

    // The null check must come first, since two missing ports would compare equal on the next line
    // and let the relay test pass for nothing.
    ASSERT_NE(map->GetConnectPort("/B"), nullptr);
    EXPECT_EQ(map->GetConnectPort("/C"), map->GetConnectPort("/B"));
    EXPECT_NE(map->GetConnectPort("/D"), map->GetConnectPort("/B"));
    // The relay keeps its own entry with its own path text. Only the port is shared with /B.
    const CConnectTag& relay = *map->GetConnectMap()->at("/C");
    EXPECT_STREQ(relay.GetPath(), "link:/B");  // param1 wins over path
    const CConnectTag& direct = *map->GetConnectMap()->at("/D");
    // The /D entry uses param2 and param3, while /B gives its second value as rx_buff_size, and an
    // omitted third value reads as null.
    EXPECT_STREQ(direct.GetParam2(), "2048");
    EXPECT_STREQ(direct.GetParam3(), "sync");
    EXPECT_EQ(map->GetConnectMap()->at("/B")->GetPriority(), 7);
    EXPECT_EQ(map->GetConnectMap()->at("/B")->GetParam3(), nullptr);
}

// A topic without a publisher attribute takes the publisher of the topic before it, so DasEvent
// belongs to /DAS and Quiet to /Navi.
TEST_F(PortMapTest, Topics) {
    ASSERT_EQ(Build(kTwoLinks, "/A"), 0) << output;
    struct Case {
        const char* topic;
        int id;
        const char* publisher;
        int ack;
    } const cases[] = {
        {"Sensor", 771, "/DAS", 1},    // no "ack": acknowledged
        {"DasEvent", 774, "/DAS", 0},  // "TRUE" is not "true"; publisher of the topic before
        {"Event", 258, "/Navi", 1},
        {"Quiet", 5, "/Navi", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map->GetTopicId(c.topic), c.id) << c.topic;
        EXPECT_STREQ(map->GetTopicName(c.id), c.topic);
        EXPECT_STREQ(map->GetTopicPublisherName(c.topic), c.publisher) << c.topic;
        // The publisher's id has to agree with the service table whether the topic is given by
        // name or by number, for example 14 for both Sensor and DasEvent.
        EXPECT_EQ(map->GetTopicPublisherId(c.topic), map->GetServiceId(c.publisher)) << c.topic;
        EXPECT_EQ(map->GetTopicPublisherId(c.id), map->GetServiceId(c.publisher)) << c.topic;
        EXPECT_EQ(map->GetTopicAckFlag(c.id), c.ack) << c.topic;
    }
    // Starting from -1 shows that the 0 checked below came from the lookup itself.
    int id = -1;
    const std::string output = CaptureOutput(eDEBG_INFO, [&] { id = map->GetTopicId("Nothing"); });
    EXPECT_EQ(id, 0);
    EXPECT_EQ(output, "PortMap:: Cannot Find Topic Name :[Nothing]\n");
    EXPECT_EQ(map->GetTopicName(6), nullptr);
    EXPECT_EQ(map->GetTopicPublisherId(6), 0);
}

TEST_F(PortMapTest, SubscribersNewestFirstAndOnce) {
    ASSERT_EQ(Build(kTwoLinks, "/A"), 0) << output;
    // The arguments are the publisher's id, the topic id and the subscriber's id. The result
    // counts the publisher's topic lists and not the subscribers, so it stays 1 until topic 774
    // opens a second list.
    EXPECT_EQ(map->AddSubscriber(14, 771, 11), 1);
    EXPECT_EQ(map->AddSubscriber(14, 771, 12), 1);
    EXPECT_EQ(map->AddSubscriber(14, 771, 11), 1);  // already there: unchanged
    EXPECT_EQ(map->GetSubscriberList(14, 771), (std::vector<int>{12, 11}));
    EXPECT_EQ(map->AddSubscriber(14, 774, 13), 2);
    // Topic id 0 is rejected with -1, both here and when removing.
    EXPECT_EQ(map->AddSubscriber(14, 0, 13), -1);

    const std::vector<TopicSubscribers_t> topics = map->GetTopicLists(14);
    ASSERT_EQ(topics.size(), 2u);
    EXPECT_EQ(topics[0].nTopicId, 774);  // the newest topic list first
    EXPECT_EQ(topics[1].nTopicId, 771);

    // Removing returns how many subscribers remain. Service 12 leaves one behind, removing it
    // again changes nothing and still gives 1, and removing 11 gives 0.
    EXPECT_EQ(map->RemoveSubscriber(14, 771, 12), 1);
    EXPECT_EQ(map->RemoveSubscriber(14, 771, 12), 1);
    EXPECT_EQ(map->RemoveSubscriber(14, 771, 11), 0);
    EXPECT_TRUE(map->GetSubscriberList(14, 771).empty());
    EXPECT_EQ(map->GetTopicLists(14).size(), 2u);  // an emptied list stays
    // Publisher 14 has no list for topic 258, which counts as nobody left and is no error.
    EXPECT_EQ(map->RemoveSubscriber(14, 258, 11), 0);
    EXPECT_EQ(map->RemoveSubscriber(14, 0, 11), -1);
    EXPECT_TRUE(map->GetSubscriberList(12, 258).empty());
}

TEST_F(PortMapTest, ListsPrintAtInfoOnly) {
    ASSERT_EQ(Build(kTwoLinks, "/A"), 0) << output;
    // Service 12 is added last and so has to be printed before 11, as 0xc and then 0xb in the
    // expected text.
    map->AddSubscriber(14, 771, 11);
    map->AddSubscriber(14, 771, 12);
    const auto print = [&] {
        map->PrintNodeList();
        map->PrintServiceList();
        map->PrintTopicList();
    };
    // The lists are printed at info level, so with the limit at warnings not even a heading may
    // appear.
    EXPECT_EQ(CaptureOutput(eDEBG_WARN, print).find("List:"), std::string::npos);

    const std::string lists = CaptureOutput(eDEBG_INFO, print);
    // Names are printed right-aligned in 16 columns.
    const auto pad = [](const std::string& name) { return std::string(16 - name.size(), ' ') + name; };
    // Ids are printed in hexadecimal: service 14 is 0xe, topic 771 is 0x303 and topic 258 is
    // 0x102. Entries come in order of name and not of the XML, so /App opens the service list and
    // /Empty directly follows /DAS although it is the last entry in the text. A missing link
    // parameter prints as nothing but keeps its separating blank.
    const std::string lines[] = {
        "\nNode List:\nCurrent Node:0x1(Id) /A(name)\n  Node:0x1(Id) " + pad("/A") +
            "(name)\n"
            "    Connect:/B client/127.0.0.1:7000 1024 \n    Connect:/C link:/B  \n"
            "    Connect:/D client/127.0.0.1:7001 2048 sync\n  Node:0x2(Id) " +
            pad("/B") + "(name)\n",
        "\nService List:\n  Service:0xd(Id) " + pad("/App") + "(name) /A(node)\n",
        "  Service:0xe(Id) " + pad("/DAS") +
            "(name) /B(node)\n    Topic: 0x303\n"
            "      Service list: 0xc(/Navi) 0xb(/Motion) \n  Service:0x14(Id) " +
            pad("/Empty") + "(name) /A(node)\n",
        "\nTopic List:\n  Topic:0x306(Id) " + pad("DasEvent") + "(name) /DAS(publisher)\n  Topic:0x102(Id) " +
            pad("Event") + "(name) /Navi(publisher)\n",
    };
    // Each piece is searched for on its own, so the test fixes the order inside a piece but not
    // between pieces.
    for (const std::string& line : lines) {
        EXPECT_NE(lists.find(line), std::string::npos) << line << "\nin:\n" << lists;
    }
}

TEST_F(PortMapTest, BuiltOnceUntilDeleted) {
    ASSERT_EQ(Build(kTwoLinks, "/A"), 0) << output;
    IPort* port = map->GetServicePort("/Motion");
    // A build on a filled map is refused before it changes anything: the port object and the local
    // node name are the ones from the first build.
    EXPECT_EQ(Build(kTwoLinks, "/B"), -1);
    EXPECT_EQ(map->GetServicePort("/Motion"), port);
    EXPECT_STREQ(map->GetLocalNodeName(), "/A");
    EXPECT_EQ(InitialPortMap(ParseQvrp(kTwoLinks), "/A"), -1);

    TearDown();
    EXPECT_EQ(map->GetServiceId("/Motion"), 0);
    EXPECT_EQ(map->GetTopicId("Sensor"), 0);
    EXPECT_EQ(map->GetNodeId("/A"), 0);
    EXPECT_EQ(map->GetConnectMap(), nullptr);
    // The same text is read from the other side. /DAS is now local and gets a mailbox with its own
    // sizes, 1024 and 8192, in place of the broker's.
    ASSERT_EQ(Build(kTwoLinks, "/B"), 0) << output;
    EXPECT_EQ(PortName("/DAS"), "/DAS:256:1024:8192");
    EXPECT_EQ(PortName("/Motion"), "/Motion:256:256:1025");  // "local" is /B now
    EXPECT_STREQ(map->GetServiceNode("/App"), "/B");
    // This broker belongs to /A, so on /B it gets no port, just as /broker_B_A gets none on /A.
    EXPECT_EQ(PortName("/broker_A_B"), "<no port>");
    EXPECT_EQ(PortName("/Vision"), "<no port>");  // /B has no way to /C
}

// Each configuration error makes MakePortMap fail and keeps what was read before it.
TEST_F(PortMapTest, ConfigurationErrors) {
    struct Case {
        const char* what;
        const char* node;
        const char* text;
        // Searched for inside the captured text, so further error output around it does not fail
        // the case.
        const char* message;
        // These lists show how far reading went. A duplicate service id ends the service table,
        // leaving /S3 unread, yet the topics are still read. An unknown publisher ends the topic
        // table at T2, whereas a topic without a name is passed over and the T2 after it is kept.
        // With both lists empty, only the result and the message are checked.
        std::vector<const char*> present;  // services and topics read
        std::vector<const char*> absent;
    } const cases[] = {
        {"duplicate service id",
         "/A",
         R"(<QVRP><nodeTable><node name="/A" id="1"/></nodeTable><serviceTable>
            <service name="/S1" class="C" node="/A" id="11"/><service name="/S2" class="C" id="11"/>
            <service name="/S3" class="C" id="12"/></serviceTable>
            <topicTable><topic name="T1" id="1" publisher="/S1"/><topic name="T2" id="2"/></topicTable></QVRP>)",
         "cleanerd: Service(/S2) Id(11) is duplicated.\n",
         {"/S1", "T1", "T2"},
         {"/S2", "/S3"}},
        {"relay loop",
         "/A",
         R"(<QVRP><nodeTable><node name="/A" id="1"><connect name="/X" path="link:/Y"/>
            <connect name="/Y" path="link:/X"/></node><node name="/X" id="2"/><node name="/Y" id="3"/></nodeTable>
            <serviceTable><service name="/R" class="C" node="/X" id="11"/></serviceTable></QVRP>)",
         "cleanerd: Relay connect(/X) loops back on itself (link:/Y).\n",
         {"/R"},
         {}},
        {"unknown local node",
         "/Z",
         R"(<QVRP><nodeTable><node name="/A" id="1"/></nodeTable><serviceTable>
            <service name="/S1" class="C" node="/A" id="11"/></serviceTable></QVRP>)",
         "cleanerd: There is no Node(/Z) in config.xml for setting current node.\n",
         {},
         {"/S1"}},
        {"service without node",
         "/A",
         R"(<QVRP><nodeTable><node name="/A" id="1"/></nodeTable><serviceTable>
            <service name="/S1" class="C" id="11"/><service name="/S2" class="C" node="/A" id="12"/></serviceTable>
            </QVRP>)",
         "cleanerd: Service(/S1) has no node.\n",
         {},
         {"/S1", "/S2"}},
        {"connect without path",
         "/A",
         R"(<QVRP><nodeTable><node name="/A" id="1"><connect name="/B" class="CTestConnect"/>
            <connect name="/C" path="client/127.0.0.1:7000" rx_buff_size="64" class="CTestConnect"/></node>
            <node name="/B" id="2"/><node name="/C" id="3"/></nodeTable></QVRP>)",
         "rpname: Connect(/B) param1 error.\n",
         {},
         {}},
        {"topic without name",
         "/A",
         R"(<QVRP><nodeTable><node name="/A" id="1"/></nodeTable><serviceTable>
            <service name="/S1" class="C" node="/A" id="11"/></serviceTable>
            <topicTable><topic id="1" publisher="/S1"/><topic name="T2" id="2" publisher="/S1"/></topicTable>
            </QVRP>)",
         "cleanerd: Topic name isn't exist. check seq. 0\n",
         {"/S1", "T2"},
         {}},
        {"unknown publisher",
         "/A",
         R"(<QVRP><nodeTable><node name="/A" id="1"/></nodeTable><serviceTable>
            <service name="/S1" class="C" node="/A" id="11"/></serviceTable>
            <topicTable><topic name="T1" id="1" publisher="/S1"/><topic name="T2" id="2" publisher="/S9"/>
            <topic name="T3" id="3" publisher="/S1"/></topicTable></QVRP>)",
         "cleanerd: Topic(T2) publisher(/S9) was not find in services.\n",
         {"T1"},
         {"T2", "T3"}},
        {"duplicate node id",
         "/A",
         R"(<QVRP><nodeTable><node name="/A" id="1"/><node name="/B" id="1"/></nodeTable></QVRP>)",
         "cleanerd: Node Id is duplicated.(/B: 1)\n",
         {},
         {}},
        {"service without id",
         "/A",
         R"(<QVRP><nodeTable><node name="/A" id="1"/></nodeTable><serviceTable>
            <service name="/S1" class="C" node="/A"/></serviceTable></QVRP>)",
         "cleanerd: Service(/S1) Id is wrong.\n",
         {},
         {"/S1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Build(c.text, c.node), -1);
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        // Service names start with a slash and topic names do not, which decides where to look. An
        // id of 0 means unknown, so the entries in these texts need ids other than 0.
        const auto known = [&](const char* name) {
            return name[0] == '/' ? map->GetServiceId(name) != 0 : map->GetTopicId(name) != 0;
        };
        for (const char* name : c.present)
            EXPECT_TRUE(known(name)) << name;
        for (const char* name : c.absent)
            EXPECT_FALSE(known(name)) << name;
        // What was read before an error stays in the map, so without this release /S1 from the
        // first case could still be found in later cases that expect it absent.
        TearDown();
    }
    // A null node name is an error of its own. The text is compared whole here, so no other error
    // may be printed.
    EXPECT_EQ(Build(R"(<QVRP><nodeTable><node name="/A" id="1"/></nodeTable></QVRP>)", nullptr), -1);
    EXPECT_EQ(output, "cleanerd: Current Node Name Error.\n");
}

// The broker's name joins the local and the remote node, and the slash of each is dropped only if
// there is one. The service table has to spell its broker entries this way, as in /broker_A_D. No
// map is involved, so the fixture is not needed.
TEST(BrokerServiceName, NamesWithoutTheirFirstSlash) {
    EXPECT_EQ(MakeBrokerServiceName("/A", "/B"), "/broker_A_B");
    EXPECT_EQ(MakeBrokerServiceName("Robot", "/PC"), "/broker_Robot_PC");
}

}  // namespace
