/*
 * Builds the pose-graph records in their constructors, leaving objects whose own bytes are ready
 * for CMbDraw::Draw. Each default constructor delegates to the full one with null arrays and zero
 * counts. The full one gives the base its type, id and whole-object size, sets the style, and lets
 * FillGraph copy the caller's arrays, so the record keeps no pointer to them.
 */
#include "library/map_viewer_pose_graph.h"

#include <algorithm>
#include <cstring>

namespace {

// A null array or a count of zero or less keeps nothing. With capacity 30, a count of 40 gives 30
// and -1 gives 0, so the memcpy sizes stay within the arrays.
int Kept(const void* data, int count, int capacity) {
    return data != nullptr && count > 0 ? std::min(count, capacity) : 0;
}

template <int N>
void FillGraph(MbDrawPoseGraph_t<N>* graph, const XYThetaFloat32_t* origin, const XYThetaFloat32_t* poses,
               int count, const char* links, int linkCount) {
    // Unused slots are sent with the record, so they must be zeroed first. A null origin also
    // stays zero.
    std::memset(graph, 0, sizeof(*graph));
    if (origin != nullptr) {
        graph->stOrigin = *origin;
    }
    graph->nPoseCount = Kept(poses, count, N);
    if (graph->nPoseCount > 0) {
        std::memcpy(graph->astPoses, poses, sizeof(XYThetaFloat32_t) * graph->nPoseCount);
    }
    graph->nLinkCount = Kept(links, linkCount, N);
    if (graph->nLinkCount > 0) {
        std::memcpy(graph->aanLinks, links, static_cast<size_t>(MBDRAW_POSE_LINK_SIZE) * graph->nLinkCount);
    }
}

}  // namespace

CMbDrawLocalPoseGraph::CMbDrawLocalPoseGraph() : CMbDrawLocalPoseGraph(nullptr, nullptr, 0, nullptr, 0, 0) {}

CMbDrawLocalPoseGraph::CMbDrawLocalPoseGraph(const XYThetaFloat32_t* origin, const XYThetaFloat32_t* poses,
                                             int count, const char* links, int linkCount, int id)
    : CMbDraw(eMBDRAW_LOCAL_POSE_GRAPH, id, sizeof(CMbDrawLocalPoseGraph)),
      m_stStyle{Colour(153, 102, 0), Colour(255, 0, 0), MBDRAW_DEFAULT_LINE_TYPE, 1, 80} {
    FillGraph(&m_stGraph, origin, poses, count, links, linkCount);
}

CMbDrawGlobalPoseGraph::CMbDrawGlobalPoseGraph()
    : CMbDrawGlobalPoseGraph(nullptr, nullptr, 0, nullptr, 0, 0, XYThetaFloat32_t{0, 0, 0}) {}

CMbDrawGlobalPoseGraph::CMbDrawGlobalPoseGraph(const XYThetaFloat32_t* origin, const XYThetaFloat32_t* poses,
                                               int count, const char* links, int linkCount, int id,
                                               XYThetaFloat32_t extra)
    : CMbDraw(eMBDRAW_GLOBAL_POSE_GRAPH, id, sizeof(CMbDrawGlobalPoseGraph)),
      m_stExtra(extra),
      m_stStyle{Colour(0, 255, 255), Colour(255, 0, 0), 11, 3, 100} {
    FillGraph(&m_stGraph, origin, poses, count, links, linkCount);
}
