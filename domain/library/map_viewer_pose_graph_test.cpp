/*
 * Compares both pose-graph records byte for byte with expectations written field by field, so a
 * changed order, size, colour or default shows up. Poses and Links make the input, AppendGraph
 * writes the part both records share behind a 12-byte head, and each case adds its own tail. The
 * cases are filled first and compared in one loop at the end.
 */
#include "library/map_viewer_pose_graph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/map_viewer_test_support.h"

namespace {

// The three factors differ so that swapped fields or shifted poses are noticed: pose 2 is (3,
// -4.5, 20).
std::vector<XYThetaFloat32_t> Poses(int count) {
    std::vector<XYThetaFloat32_t> poses;
    for (int i = 0; i < count; ++i) {
        poses.push_back({i * 1.5f, -i * 2.25f, i * 10.0f});
    }
    return poses;
}

// The byte pattern repeats only every 256 bytes, which is no multiple of the 60-byte entry, so
// neighbouring entries differ: entry 0 starts with 1, entry 1 with 60 * 7 + 1 = 421, which is 165
// as a byte.
std::vector<char> Links(int count) {
    std::vector<char> links(static_cast<size_t>(count) * MBDRAW_POSE_LINK_SIZE);
    for (size_t i = 0; i < links.size(); ++i) {
        links[i] = static_cast<char>(i * 7 + 1);
    }
    return links;
}

// Origin, `capacity` pose slots with the first `count` poses, the count, `capacity` link slots
// with the first `linkCount` links, the link count.
CRecordBytes& AppendGraph(CRecordBytes& bytes, const XYThetaFloat32_t& origin,
                          const std::vector<XYThetaFloat32_t>& poses, int count,
                          const std::vector<char>& links, int linkCount, int capacity) {
    bytes.F32(origin.fXmm).F32(origin.fYmm).F32(origin.fTheta);
    for (int i = 0; i < count; ++i) {
        bytes.F32(poses[i].fXmm).F32(poses[i].fYmm).F32(poses[i].fTheta);
    }
    // The count stands behind all the slots, used or not. With 3 of 30 poses, 27 * 12 = 324 zero
    // bytes come before it.
    bytes.Zeros(12 * (capacity - count)).I32(count);
    bytes.Raw(links.data(), static_cast<size_t>(linkCount) * MBDRAW_POSE_LINK_SIZE);
    // The same builder is handed back so that the caller can chain the fields that follow the
    // graph.
    return bytes.Zeros(static_cast<size_t>(capacity - linkCount) * MBDRAW_POSE_LINK_SIZE).I32(linkCount);
}

TEST(MapViewerPoseGraphTest, GraphsHoldTheirFieldsAndCutCountsToTheirCapacity) {
    const XYThetaFloat32_t origin = {100.5f, -20.25f, 90.0f};
    const XYThetaFloat32_t zero = {0, 0, 0};
    const XYThetaFloat32_t extra = {1.0f, 2.0f, -3.0f};
    // 200 entries exceed both capacities, 30 and 128, and really exist, so the cut cases pass
    // counts that match readable data.
    const std::vector<XYThetaFloat32_t> poses = Poses(200);
    const std::vector<char> links = Links(200);
    struct Case {
        std::string strName;
        bool bGuardHeld;
        std::vector<uint8_t> vecRecord;
        CRecordBytes oExpected;
    };
    Case cases[6];
    cases[0].strName = "local default";
    cases[0].vecRecord = BuildGuarded<CMbDrawLocalPoseGraph>(&cases[0].bGuardHeld);
    // The sizes add up to the head's 2212: 12 for the head, 12 for the origin, 360 + 4 for poses
    // and count, 1800 + 4 for links and count, 20 for the style.
    AppendGraph(cases[0].oExpected.U32(130).I32(0).U32(2212), zero, poses, 0, links, 0, 30)
        .Colour(153, 102, 0)
        .Colour(255, 0, 0)
        .I32(10)
        .I32(1)
        .I32(80);
    cases[1].strName = "local";
    cases[1].vecRecord = BuildGuarded<CMbDrawLocalPoseGraph>(&cases[1].bGuardHeld, &origin, poses.data(), 3,
                                                             links.data(), 2, 5);
    AppendGraph(cases[1].oExpected.U32(130).I32(5).U32(2212), origin, poses, 3, links, 2, 30)
        .Colour(153, 102, 0)
        .Colour(255, 0, 0)
        .I32(10)
        .I32(1)
        .I32(80);
    // 40 poses and links: the first 30 are kept.
    cases[2].strName = "local cut";
    cases[2].vecRecord = BuildGuarded<CMbDrawLocalPoseGraph>(&cases[2].bGuardHeld, &origin, poses.data(), 40,
                                                             links.data(), 40, 6);
    AppendGraph(cases[2].oExpected.U32(130).I32(6).U32(2212), origin, poses, 30, links, 30, 30)
        .Colour(153, 102, 0)
        .Colour(255, 0, 0)
        .I32(10)
        .I32(1)
        .I32(80);
    cases[3].strName = "global default";
    cases[3].vecRecord = BuildGuarded<CMbDrawGlobalPoseGraph>(&cases[3].bGuardHeld);
    // The 12 zero bytes behind the graph are the extra pose, which only the global record has; it
    // lies between the link count and the style.
    AppendGraph(cases[3].oExpected.U32(131).I32(0).U32(9280), zero, poses, 0, links, 0, 128)
        .Zeros(12)
        .Colour(0, 255, 255)
        .Colour(255, 0, 0)
        .I32(11)
        .I32(3)
        .I32(100);
    cases[4].strName = "global";
    cases[4].vecRecord = BuildGuarded<CMbDrawGlobalPoseGraph>(&cases[4].bGuardHeld, &origin, poses.data(), 4,
                                                              links.data(), 3, 7, extra);
    AppendGraph(cases[4].oExpected.U32(131).I32(7).U32(9280), origin, poses, 4, links, 3, 128)
        .F32(1.0f)
        .F32(2.0f)
        .F32(-3.0f)
        .Colour(0, 255, 255)
        .Colour(255, 0, 0)
        .I32(11)
        .I32(3)
        .I32(100);
    // 200 poses and links: the first 128 are kept.
    cases[5].strName = "global cut";
    cases[5].vecRecord = BuildGuarded<CMbDrawGlobalPoseGraph>(&cases[5].bGuardHeld, &origin, poses.data(),
                                                              200, links.data(), 200, 8, extra);
    AppendGraph(cases[5].oExpected.U32(131).I32(8).U32(9280), origin, poses, 128, links, 128, 128)
        .F32(1.0f)
        .F32(2.0f)
        .F32(-3.0f)
        .Colour(0, 255, 255)
        .Colour(255, 0, 0)
        .I32(11)
        .I32(3)
        .I32(100);
    for (const Case& c : cases) {
        // The trace names the failing case, since all six share the same two checks.
        SCOPED_TRACE(c.strName);
        EXPECT_TRUE(c.bGuardHeld);
        EXPECT_EQ(c.oExpected.Get(), c.vecRecord);
    }
}

}  // namespace
