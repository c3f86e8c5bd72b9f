#pragma once
// Map-viewer drawings of pose graphs: an origin, the poses and the links between them. A link
// entry is 60 bytes whose meaning belongs to the visual SLAM service that draws them. Pose and
// link counts beyond a graph's capacity are cut to it.
#include "library/geometry_types.h"
#include "library/map_viewer_record.h"

constexpr int MBDRAW_POSE_LINK_SIZE = 60;
constexpr int MBDRAW_LOCAL_POSES = 30;
constexpr int MBDRAW_GLOBAL_POSES = 128;

template <int N>
struct MbDrawPoseGraph_t {
    XYThetaFloat32_t stOrigin;
    XYThetaFloat32_t astPoses[N];
    int32_t nPoseCount;
    uint8_t aanLinks[N][MBDRAW_POSE_LINK_SIZE];
    int32_t nLinkCount;
};

struct MbDrawPoseGraphStyle_t {
    MbDrawColour_t stFirstColour;
    MbDrawColour_t stSecondColour;
    LineType_t nLineType;
    int32_t nWidth;
    int32_t nPointSize;
};
static_assert(sizeof(MbDrawPoseGraphStyle_t) == 20, "pose-graph style is 20 bytes");

class CMbDrawLocalPoseGraph : public CMbDraw {
public:
    CMbDrawLocalPoseGraph();
    // `links` holds `linkCount` entries of 60 bytes.
    CMbDrawLocalPoseGraph(const XYThetaFloat32_t* origin, const XYThetaFloat32_t* poses, int count,
                          const char* links, int linkCount, int id);

private:
    MbDrawPoseGraph_t<MBDRAW_LOCAL_POSES> m_stGraph;
    MbDrawPoseGraphStyle_t m_stStyle;
};
static_assert(sizeof(CMbDrawLocalPoseGraph) == 2212, "local pose-graph record is 2212 bytes");

class CMbDrawGlobalPoseGraph : public CMbDraw {
public:
    CMbDrawGlobalPoseGraph();
    CMbDrawGlobalPoseGraph(const XYThetaFloat32_t* origin, const XYThetaFloat32_t* poses, int count,
                           const char* links, int linkCount, int id, XYThetaFloat32_t extra);

private:
    MbDrawPoseGraph_t<MBDRAW_GLOBAL_POSES> m_stGraph;
    XYThetaFloat32_t m_stExtra;
    MbDrawPoseGraphStyle_t m_stStyle;
};
static_assert(sizeof(CMbDrawGlobalPoseGraph) == 9280, "global pose-graph record is 9280 bytes");
