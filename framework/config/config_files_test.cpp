// The project's configuration files: config/robot (the robot's computers) and config/sim (every
// service on one machine).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "config/config_test_support.h"
#include "config/parameter_files.h"
#include "config/parameter_list.h"
#include "config/port_map.h"
#include "config/port_map_reader.h"
#include "osal/debug.h"
#include "port/port.h"

namespace {

namespace fs = std::filesystem;

// Host folder holding robot/ and sim/. The tests read the XML from here directly, and
// InstallParameters copies the params/ part into the robot's own tree.
const fs::path kConfig = CLEANER_CONFIG_DIR;

// Frame sizes: 32-byte header, 12-byte body head, payload.
constexpr int kMapFrame = 44 + 0x213C8;                   // navigation record with a grid-map copy
// 320 * 240 * 2 is 153600 bytes, so with the 44 bytes of headers and the 6 before the image the
// frame is 153650 bytes.
constexpr int kCameraFrame = 44 + 6 + 320 * 240 * 2;      // grabbed image
// Adds up to 262212 bytes, the largest of these frames, so it sets the biggest mailboxes that
// kLargeFrames demands.
constexpr int kBulkFrame = 44 + 4 + 16 + 4 + 256 * 1024;  // black-box bulk record
constexpr int kRecognitionFrame = 44 + 11056;              // voice-recognition result
constexpr int kRecordingFrame = 44 + 10252;                // end of an utterance recording

// One row of the parameterized tests. The folder also becomes the suffix of the test name, so it
// must be unique and hold only letters, digits and underscores.
struct Configuration {
    const char* folder;
    // Order matters: the first entry is the main node, on which ServicesTopicsAndIds builds its
    // map and from which it derives the collector's name. The list must not be empty.
    std::vector<const char*> nodes;
    // service -> class of the services each configuration must have
    std::map<std::string, std::string> services;
};

// Services that run under the same class in both configurations. A service whose class differs
// between robot and sim belongs in Configurations() instead.
std::map<std::string, std::string> RobotProgramServices() {
    return {
        {"/time", "CTimeService"},
        {"/App", "CRoboApplication"},
        {"/Event", "CEventService"},
        {"/Input", "CInputManagerService"},
        {"/Motion", "CMotionService"},
        {"/Navi", "CNavigationService"},
        {"/Planner", "CPlanningService"},
        {"/SmartControl", "CSmartControlManagerService"},
        {"/SmartData", "CSmartDataManagerService"},
        {"/BlackBox", "CBlackBoxService"},
        {"/Camera", "CCameraService"},
        {"/SLAM", "CSLAMService"},
        {"/Playback", "CPlaybackService"},
        {"/Sound", "CSoundService"},
        {"/Keyword", "CKeywordService"},
        {"/VR", "CVRService"},
        {"/SSL", "CSSLService"},
        {"/LS", "CLSService"},
    };
}

std::vector<Configuration> Configurations() {
    Configuration robot{"robot", {"/Robot", "/MainBoard", "/PC"}, RobotProgramServices()};
    // insert leaves an existing key alone, so a name already returned by RobotProgramServices
    // would keep its shared class and the entry here would be ignored.
    robot.services.insert({{"/collector_Robot", "CDebugCollector"},
                           {"/broker_Robot_MainBoard", "CBrokerService"},
                           {"/broker_Robot_PC", "CBrokerService"},
                           {"/DAS", "COutsideService"},
                           {"/Watchdog", "COutsideService"},
                           {"/logger_vision", "COutsideService"},
                           {"/logger_pc", "COutsideService"}});
    // With a single node there is no link and hence no broker; /DAS, /Watchdog and the loggers,
    // outside services on the robot, get simulated classes here.
    Configuration sim{"sim", {"/Sim"}, RobotProgramServices()};
    sim.services.insert({{"/collector_Sim", "CDebugCollector"},
                         {"/DAS", "CSimDasService"},
                         {"/Watchdog", "CSimWatchdogService"},
                         {"/logger_vision", "CSimLoggerService"},
                         {"/logger_pc", "CSimLoggerService"},
                         {"/Tester", "CSimTesterService"}});
    return {robot, sim};
}

// topic -> publisher, the same in every configuration
const std::map<std::string, std::string> kTopics = {
    {"Timer", "/time"},
    {"Sensor", "/DAS"},
    {"DasEvent", "/DAS"},
    {"ExtSensor", "/DAS"},
    {"RawSensor", "/DAS"},
    {"SensorAccBump", "/DAS"},
    {"Timetick", "/DAS"},
    {"BackupData", "/Watchdog"},
    {"UserInput", "/Input"},
    {"Event", "/Event"},
    {"MotionState", "/Motion"},
    {"WheeldropMotionFail", "/Motion"},
    {"CommandTransfer", "/Navi"},
    {"BehaviorTransfer", "/Navi"},
    {"ResponseBehavior", "/Navi"},
    {"CheckPoint", "/Navi"},
    {"DiagnosisResult", "/Navi"},
    {"AutoDocking", "/Navi"},
    {"AroundState", "/Navi"},
    {"PlanState", "/Planner"},
    {"SLAM_KREvent", "/SLAM"},
    {"SLAM_MapReuseEvent", "/SLAM"},
    {"SLAM_VCMapRotationEvent", "/SLAM"},
    {"PlaybackState", "/Playback"},
    {"Keyword", "/Keyword"},
    {"SoundAck", "/Sound"},
    {"VRResult", "/VR"},
    {"SSLResult", "/SSL"},
    {"SmartControlMessage", "/SmartControl"},
    {"SMARTCONTROL_DUMMY", "/SmartControl"},
    {"SmartDataMessage", "/SmartData"},
    {"BlackboxMessage", "/BlackBox"},
    {"CameraGrabImage", "/Camera"},
    {"CameraState", "/Camera"},
};

// Services that receive large frames: their mailboxes take one and hold two.
const std::map<std::string, int> kLargeFrames = {
    {"/Event", kMapFrame},   {"/Navi", kMapFrame},      {"/Planner", kMapFrame},
    {"/SLAM", kCameraFrame}, {"/BlackBox", kBulkFrame}, {"/SmartData", kBulkFrame},
    {"/Sound", kRecognitionFrame}, {"/LS", kRecordingFrame},
};

// The parameter folder as the supervisor is given it: the configuration's params/ under the root.
void InstallParameters(const fs::path& folder) {
    // Files of the same name left by another configuration are overwritten, so a test must install
    // its own folder before it builds a map.
    for (const auto& entry : fs::directory_iterator(folder / "params")) {
        WriteRobotFile("/usr/rcfg/" + entry.path().filename().string(), ReadHostFile(entry.path().string()));
    }
    // This is a path in the robot's tree, not on the host; WriteRobotFile resolved the same prefix
    // when it stored the copies.
    SetServiceIncludePath("/usr/rcfg");
}

bool IsBroker(const std::string& name) {
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test: "/broker_Robot_PC" passes, "/collector_Robot" does not.
    return name.rfind("/broker_", 0) == 0;
}

// Walks all subfolders, so parameter files are parsed as well as the port maps. ParseQvrp reports
// the error position itself, and the trace adds the file's name.
TEST(ConfigFiles, EveryXmlFileParses) {
    int count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kConfig)) {
        if (entry.path().extension() != ".xml")
            continue;
        SCOPED_TRACE(entry.path().string());
        EXPECT_FALSE(ParseQvrp(ReadHostFile(entry.path().string())).isEmpty());
        ++count;
    }
    // Keeps the test from passing on an empty folder, where the loop would check nothing; the two
    // port maps alone already make 2.
    EXPECT_GE(count, 2);
}

TEST(ConfigFiles, ParameterFilesNamedByThePortMapExist) {
    for (const Configuration& configuration : Configurations()) {
        const fs::path folder = kConfig / configuration.folder;
        const XMLNode table =
            ParseQvrp(ReadHostFile((folder / "portmap.xml").string())).getChildNode("serviceTable");
        // Collected first and checked afterwards, so that a port map in which no parameterFile is
        // found fails as an empty list instead of passing without a single check.
        std::vector<std::string> files;
        for (int i = 0; i < table.nChildNode("service"); ++i) {
            const XMLNode service = table.getChildNode("service", i);
            for (int j = 0; j < service.nChildNode("parameterFile"); ++j) {
                files.push_back(service.getChildNode("parameterFile", j).getAttribute("file"));
            }
        }
        EXPECT_FALSE(files.empty());
        for (const std::string& file : files) {
            EXPECT_TRUE(fs::is_regular_file(folder / "params" / file))
                << configuration.folder << ": " << file;
        }
        // Required in each configuration whether or not a service names it in a parameterFile
        // element.
        EXPECT_TRUE(fs::is_regular_file(folder / "params" / "general.xml")) << configuration.folder;
    }
}

// Each test of this suite runs once per Configuration, which it reads through GetParam().
class PortMapFile : public testing::TestWithParam<Configuration> {};

TEST_P(PortMapFile, BuildsForEveryNodeWithoutError) {
    const Configuration& configuration = GetParam();
    const fs::path folder = kConfig / configuration.folder;
    InstallParameters(folder);
    const std::string text = ReadHostFile((folder / "portmap.xml").string());
    for (const char* node : configuration.nodes) {
        SCOPED_TRACE(node);
        // Starts as a failure value, so the check below passes only if MakePortMap really returned
        // 0.
        int result = -1;
        // A return value of 0 is not enough: anything printed at warning level also fails the
        // test, and the comparison with "" shows the text.
        const std::string output =
            CaptureOutput(eDEBG_WARN, [&] { result = MakePortMap(ParseQvrp(text), node); });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(output, "");
        // CPortMap is a single instance, so the map of one node has to be gone before the next is
        // built; the robot configuration goes through this three times.
        ReleasePortMap();
    }
}

TEST_P(PortMapFile, ServicesTopicsAndIds) {
    const Configuration& configuration = GetParam();
    const fs::path folder = kConfig / configuration.folder;
    InstallParameters(folder);
    const char* node = configuration.nodes.front();
    // Asserted, because without a map the lookups below would only add a string of follow-up
    // failures.
    ASSERT_EQ(MakePortMap(ParseQvrp(ReadHostFile((folder / "portmap.xml").string())), node), 0);
    const CPortMap* map = CPortMap::GetInstance();

    for (const auto& service : configuration.services) {
        SCOPED_TRACE(service.first);
        // The class name is compared as text with a std::string on the next line, which must not
        // be given a null pointer, hence the assertion first.
        ASSERT_NE(map->GetServiceClassName(service.first.c_str()), nullptr);
        EXPECT_EQ(map->GetServiceClassName(service.first.c_str()), service.second);
        // Every service of the configuration can be written to from the main node.
        EXPECT_NE(map->GetServicePort(service.first.c_str()), nullptr);
    }
    for (const auto& service : map->GetServiceMap()) {
        const int id = service.second->GetId();
        // Two separate id ranges: brokers take 1 to 10, every other service 11 to 255. A new
        // service with id 10 fails here unless it is a broker.
        if (IsBroker(service.first)) {
            EXPECT_TRUE(id >= 1 && id <= 10) << service.first << " " << id;
        } else {
            EXPECT_TRUE(id >= 11 && id <= 255) << service.first << " " << id;
        }
    }
    // Equal sizes together with the lookup of each expected name below rule out an additional
    // topic, so a new topic must be entered in kTopics too.
    EXPECT_EQ(map->GetTopicMap().size(), kTopics.size());
    for (const auto& topic : kTopics) {
        SCOPED_TRACE(topic.first);
        EXPECT_NE(map->GetTopicId(topic.first.c_str()), 0);
        const char* publisher = map->GetTopicPublisherName(topic.first.c_str());
        ASSERT_NE(publisher, nullptr);
        EXPECT_EQ(publisher, topic.second);
    }
    for (const auto& node : map->GetNodeMap())
        EXPECT_NE(node.second->GetId(), 0) << node.first;

    for (const auto& receiver : kLargeFrames) {
        SCOPED_TRACE(receiver.first);
        // For /LS the frame is 44 + 10252 = 10296 bytes, so one mail must take at least 10304
        // bytes and the mailbox at least 2 * 10300 = 20600.
        EXPECT_GE(map->GetServiceMailSize(receiver.first.c_str()), receiver.second + 8);
        EXPECT_GE(map->GetServiceMailboxSize(receiver.first.c_str()), 2 * (receiver.second + 4));
    }

    const CParameterList* time = map->GetServiceParameterList("/time");
    ASSERT_NE(time, nullptr);
    EXPECT_STREQ(time->GetValue("frequence"), "10");
    // node + 1 skips the leading slash: "/Robot" gives "/collector_Robot" and "/Sim" gives
    // "/collector_Sim".
    const std::string collector = std::string("/collector_") + (node + 1);
    ASSERT_NE(map->GetServiceParameterList(collector.c_str()), nullptr);
    EXPECT_STREQ(map->GetServiceParameterList(collector.c_str())->GetValue("HARVEST_PERIOD"), "100");
    ReleasePortMap();
}

// The folder names the instances, for example
// Configurations/PortMapFile.ServicesTopicsAndIds/robot.
INSTANTIATE_TEST_SUITE_P(Configurations, PortMapFile, testing::ValuesIn(Configurations()),
                         [](const testing::TestParamInfo<Configuration>& info) { return info.param.folder; });

// The links of the robot's main computer and the brokers that serve them.
TEST(RobotPortMap, BrokersCarryTheLargestFramesOfTheirLinks) {
    const fs::path folder = kConfig / "robot";
    InstallParameters(folder);
    ASSERT_EQ(MakePortMap(ParseQvrp(ReadHostFile((folder / "portmap.xml").string())), "/Robot"), 0);
    CPortMap* map = CPortMap::GetInstance();
    struct Link {
        const char* broker;
        std::vector<const char*> remote;
    } const links[] = {
        {"/broker_Robot_MainBoard", {"/DAS", "/Watchdog"}},
        {"/broker_Robot_PC", {"/logger_vision", "/logger_pc"}},
    };
    for (const Link& link : links) {
        SCOPED_TRACE(link.broker);
        // The colon ends the mailbox part of a port name, so a mailbox whose name merely begins
        // with the broker's name does not match.
        const std::string mailbox = std::string(link.broker) + ":";
        EXPECT_EQ(std::string(map->GetServicePort(link.broker)->GetName()).rfind(mailbox, 0), 0u);
        for (const char* service : link.remote) {
            // A remote service has no mailbox of its own here: its port leads into the broker's.
            // The broker must therefore accept any mail the service accepts, which the two size
            // checks below compare.
            EXPECT_EQ(std::string(map->GetServicePort(service)->GetName()).rfind(mailbox, 0), 0u) << service;
            EXPECT_GE(map->GetServiceMailSize(link.broker), map->GetServiceMailSize(service)) << service;
            EXPECT_GE(map->GetServiceMailboxSize(link.broker), map->GetServiceMailboxSize(service))
                << service;
        }
        // The name with the two nodes swapped must have no port on this node.
        EXPECT_EQ(map->GetServicePort("/broker_MainBoard_Robot"), nullptr);
    }
    const CConnectMap& connects = *map->GetConnectMap();
    ASSERT_EQ(connects.size(), 2u);
    for (const auto& connect : connects) {
        EXPECT_NE(connect.second->GetParam2(), nullptr)
            << connect.first;  // a direct link needs a receive buffer
        // The broker's name is built from this node and the link's name; a non-zero id shows that
        // the port map has a service for it.
        EXPECT_EQ(map->GetServiceId(MakeBrokerServiceName("/Robot", connect.first.c_str()).c_str()) != 0,
                  true);
    }
    // at() throws if the link is missing, which fails the test as well.
    EXPECT_STREQ(connects.at("/MainBoard")->GetClassName(), "CUartConnect");
    EXPECT_STREQ(connects.at("/PC")->GetClassName(), "CUdpConnect");
    ReleasePortMap();
}

}  // namespace
