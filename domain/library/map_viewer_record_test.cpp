/*
 * Sends drawings and clears through a service's debug buffer and reads them back to check service
 * name, tag, payload and order. A global environment makes the port map that names "/Draw" before
 * any test runs, and the fixture opens that service anew for each test. A second test makes the
 * same kinds of call from a thread without a service and expects the buffer to stay empty.
 */
#include "library/map_viewer_record.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "config/port_map.h"
#include "config/port_map_reader.h"
#include "library/map_viewer_pose_graph.h"
#include "library/map_viewer_shapes.h"
#include "library/map_viewer_test_support.h"
#include "service/current_service.h"
#include "support/debug_records.h"
#include "xml/xml_node.h"

namespace {

const char kPortMap[] = R"(<QVRP>
  <nodeTable><node name="/N" id="1"/></nodeTable>
  <serviceTable>
    <service name="/collector_N" class="CDebugCollector" node="local" id="11"/>
    <service name="/Draw" class="CDrawingService" id="12"/>
  </serviceTable>
</QVRP>)";

class CPortMapEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(0, MakePortMap(XMLNode::parseString(kPortMap, "QVRP"), "/N")); }
    void TearDown() override { DeletePortMap(); }
};
::testing::Environment* const g_poEnvironment = ::testing::AddGlobalTestEnvironment(new CPortMapEnvironment);

// The test thread runs "/Draw" with a debug buffer that takes records.
class MapViewerRecordTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_oService.Open("/Draw", 16384)); }
    // gtest destroys the fixture, and m_oService with it, after TearDown, so the pointer is
    // cleared while the service still exists.
    void TearDown() override { tl_poService = nullptr; }

    test_support::CDebugBufferService m_oService;
};

TEST_F(MapViewerRecordTest, DrawingsAndClearsReachTheServiceDebugBuffer) {
    const CMbDrawLine line({1, 2}, {3, 4}, 1552);
    const XYThetaFloat32_t origin = {1.0f, 2.0f, 3.0f};
    // The origin doubles as a one-element pose array, and null links with count 0 leave the link
    // slots zero.
    const CMbDrawGlobalPoseGraph graph(&origin, &origin, 1, nullptr, 0, 9, origin);
    EXPECT_EQ(0, line.Draw());
    EXPECT_EQ(0, graph.Draw());
    EXPECT_EQ(0, CMbDraw::ClearObject(1568));
    EXPECT_EQ(0, CMbDraw::ClearAll());

    struct Expected {
        const char* pcTag;
        std::vector<uint8_t> vecPayload;
    };
    const Expected expected[] = {
        {"MBDRAWOBJ", BytesOf(line)},
        {"MBDRAWOBJ", BytesOf(graph)},
        {"MBCLEAROBJ", CRecordBytes().I32(1568).Get()},
        {"MBCLEARALLOBJ", CRecordBytes().I32(0).Get()},
    };
    const std::vector<test_support::DebugRecord_t> records = test_support::ReadDebugRecords("/Draw");
    // This must stop the test on a mismatch, because the loop below indexes expected by the number
    // of records read.
    ASSERT_EQ(std::size(expected), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ("/Draw", records[i].strService);
        EXPECT_EQ(expected[i].pcTag, records[i].strTag);
        EXPECT_EQ(expected[i].vecPayload, records[i].vecPayload);
    }
}

TEST_F(MapViewerRecordTest, DrawingOffTheServiceThreadWritesNothingAndReturns) {
    // Starting from 0, the success value, means a -1 can only come from the calls themselves.
    int results[3] = {0, 0, 0};
    std::thread worker([&results] {
        results[0] = CMbDrawCircle({0, 0, 500}, 79).Draw();
        results[1] = CMbDraw::ClearObject(79);
        results[2] = CMbDraw::ClearAll();
    });
    // The join must come before the results are read, as the worker writes them through a
    // reference.
    worker.join();
    for (int result : results) {
        EXPECT_EQ(-1, result);
    }
    EXPECT_TRUE(test_support::ReadDebugRecords("/Draw").empty());
}

}  // namespace
