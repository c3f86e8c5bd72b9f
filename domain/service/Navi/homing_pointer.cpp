/*
 * Keeps home poses and the ways to them in the navigation map's frame, fed by service messages.
 * Initialize must run first, as it allocates the homing data and the robot pose that the handlers
 * use. OnMessageHandler sorts the messages: sensor packets update the robot pose and drive the
 * docking windows, requests set or clear poses, and a map rotation turns poses and ways together.
 * Reset draws the known ways into the old map, then plans new ones and moves poses and ways to a
 * frame based on where the robot stands. Poses change here through SetHomingPoint, which keeps the
 * viewer's circles in step.
 */
#include "Navi/homing_pointer.h"

#include <cmath>

#include "Navi/docking_signal_check.h"
#include "library/navi_parameter.h"
#include "library/navi_print.h"
#include "library/path_planner.h"
#include "catalog/das_service_message.h"
#include "catalog/navigation_service_message.h"
#include "library/grid_map.h"
#include "library/map_viewer_shapes.h"
#include "library/rp_math.h"
#include "osal/debug.h"
#include "service/aservice.h"
#include "service/current_service.h"

namespace {

// The origin of the map frame that every service of the system uses when none is configured.
constexpr float kDefaultOriginXmm = 550.0f;
constexpr float kDefaultOriginYmm = 50.0f;
// In whole degrees, like the ORIGIN_ANGLE_DEG parameter it stands in for; poses hold hundredths of
// a degree, so it is multiplied by 100 when the start point is set.
constexpr int kDefaultOriginAngleDeg = 180;

// Each pose owns one viewer object, this base plus its index (80 for pose 0, 83 for pose 3), so
// one circle can be cleared without touching the others.
constexpr int kViewerObjectBase = 80;
constexpr int kViewerCircleRadius = 100;
constexpr int kViewerCircleWidth = 3;
constexpr unsigned char kViewerColours[HOMING_POSE_COUNT][3] = {
    {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}};

constexpr int kTrajectoryValue = 3;    // covered and observed
constexpr int kTrajectoryWidth = 200;  // two cells

constexpr uint32_t kAutoDockingReceiver0BeamB = 0x10;
constexpr uint32_t kAutoDockingReceiver1BeamA = 0x100;
constexpr int kAutoDockingUltrasonicMM = 140;
constexpr int kCenterWindow = 20;
constexpr int kCenterNeeded = 2;
constexpr int kSignalWindow = 50;
constexpr int kSignalNeeded = 3;
constexpr int kAutoDockingWindow = 100;
constexpr int kAutoDockingNeeded = 6;

// The operation travels as the message parameter of a homing point request, so these values are
// part of the message format and must match what senders use.
enum eHomingRequest_t {
    eHOMING_REQUEST_ABSOLUTE = 0,
    eHOMING_REQUEST_RELATIVE = 1,
    eHOMING_REQUEST_RESET = 2,
    eHOMING_REQUEST_RESET_TOPMOST = 3,
};
constexpr int kCommandHoming = 3;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

const char* ServiceName() {
    AService* poService = GetService();
    const char* pcName = poService == nullptr ? nullptr : poService->GetName();
    return pcName == nullptr ? "/Navi" : pcName;
}

XYInt32_t Truncated(XYFloat32_t p) {
    return XYInt32_t{CRPMath::TruncateToInt32(p.fXmm), CRPMath::TruncateToInt32(p.fYmm)};
}

// R(-r)(p - T): a position of the old frame in the frame where the robot stands at the origin,
// rounded so that a float's last bit does not move a point by a millimetre.
XYInt32_t IntoNewFrame(XYInt32_t p, XYFloat32_t shift, float robotDeg) {
    // Example with the origin at (0, 0) and the robot at (1000, 0) heading 90 degrees: the shift
    // is (1000, 0), so (1000, 1000) becomes (0, 1000) after the subtraction and (1000, 0) after
    // the turn by -90 degrees, that is, one metre straight ahead.
    XYFloat32_t stOut;
    CRPMath::Transform2DPointCoordinate(
        XYFloat32_t{static_cast<float>(p.nXmm) - shift.fXmm, static_cast<float>(p.nYmm) - shift.fYmm},
        XYThetaFloat32_t{0.0f, 0.0f, robotDeg}, &stOut);
    return XYInt32_t{CRPMath::TruncateToInt32(std::round(stOut.fXmm)),
                     CRPMath::TruncateToInt32(std::round(stOut.fYmm))};
}

}  // namespace

// Static, so the windows run on when a CHomingPointer is destroyed or initialized again; no method
// sets them back outside the normal end of a window. The last field counts down and therefore
// starts at a full window.
CHomingPointer::DockingCounters_t CHomingPointer::m_stDockingCounters = {0, 0, 0, 0, 0, kAutoDockingWindow};

// Stores the map pointer without taking ownership: the map must outlive this object, and Finalize
// does not delete it. A null map is allowed; drawing and transforming then return early.
CHomingPointer::CHomingPointer(CGridMap* map)
    : m_poNaviMessage(nullptr), m_poGridMap(map), m_pstRobotPose(nullptr), m_pstHomingData(nullptr) {}

CHomingPointer::~CHomingPointer() {
    Finalize();
}

// Each allocation is skipped when the object already exists, so a second call keeps the buffers
// and only clears the poses and way counts.
int CHomingPointer::Initialize() {
    if (m_poNaviMessage == nullptr)
        m_poNaviMessage = new CNavigationServiceMessage(ServiceName(), ServiceName());
    if (m_pstHomingData == nullptr) {
        m_pstHomingData = new HomingData_t();
        m_pstHomingData->nCountWayPointMax = INITIAL_WAY_POINTS;
        for (std::vector<XYInt32_t>& vecWay : m_pstHomingData->avecWayPoints)
            vecWay.assign(INITIAL_WAY_POINTS, XYInt32_t{0, 0});
    }
    if (m_pstRobotPose == nullptr)
        m_pstRobotPose = new XYThetaInt32_t{0, 0, 0};
    // Needed even for fresh data: value initialization leaves every x at 0, which IsSet would take
    // for a real position, while an unset pose must hold HOMING_POSE_UNSET.
    InitializeHomingData();
    NAVI_Print("\n=== CHomingPointer::Initialize m_pstHomingData = 0x%p ===\n",
               static_cast<void*>(m_pstHomingData));
    NAVI_Print("\n=== CHomingPointer::Initialize m_pstHomingData->nCountWayPointMax = %d ===\n",
               m_pstHomingData->nCountWayPointMax);
    return 0;
}

// Sets every pointer to null after the delete, so the destructor may run it again after an
// explicit call, and messages that still arrive are dropped by the null check in OnMessageHandler.
int CHomingPointer::Finalize() {
    delete m_poNaviMessage;
    m_poNaviMessage = nullptr;
    delete m_pstHomingData;
    m_pstHomingData = nullptr;
    delete m_pstRobotPose;
    m_pstRobotPose = nullptr;
    return 0;
}

// Points at the first pose of the block owned here and is valid until Finalize. Writing through it
// bypasses SetHomingPoint and leaves the viewer's circle where it was.
XYThetaInt32_t* CHomingPointer::GetHomingPose() {
    return m_pstHomingData == nullptr ? nullptr : m_pstHomingData->astHomingPose;
}

// The pointer leads into the vector's own storage, which ReallocateHomingData can move. Fetch it
// again after a Reset, and read no further than GetWayPointCount allows, as the entries behind
// that are leftovers.
const XYInt32_t* CHomingPointer::GetWayPoints(int index) const {
    if (m_pstHomingData == nullptr || index < 0 || index >= HOMING_WAY_COUNT)
        return nullptr;
    return m_pstHomingData->avecWayPoints[index].data();
}

int CHomingPointer::GetWayPointCount(int index) const {
    if (m_pstHomingData == nullptr || index < 0 || index >= HOMING_WAY_COUNT)
        return 0;
    return m_pstHomingData->anCountWayPoint[index];
}

// Checks neither the index nor the data pointer, so callers must have done both. Only x carries
// the mark; y and the heading of an unset pose mean nothing.
bool CHomingPointer::IsSet(int index) const {
    return m_pstHomingData->astHomingPose[index].nXmm != HOMING_POSE_UNSET;
}

// Goes through SetHomingPoint so that the circle disappears too. The way is dropped by its count
// alone and its storage stays for the next plan; the start point has no count to clear.
void CHomingPointer::Unset(int index) {
    SetHomingPoint(index, HOMING_POSE_UNSET, 0, 0);
    if (index < HOMING_WAY_COUNT)
        m_pstHomingData->anCountWayPoint[index] = 0;
}

// An index out of range is ignored. The way count is left as it is, which HandleRequestRotateMap
// relies on: it moves the poses first and then still needs the counts to turn the way points.
void CHomingPointer::SetHomingPoint(int index, int x, int y, int theta) {
    if (m_pstHomingData == nullptr || index < 0 || index >= HOMING_POSE_COUNT)
        return;
    m_pstHomingData->astHomingPose[index] = XYThetaInt32_t{x, y, theta};
    const int nObject = kViewerObjectBase + index;
    // Clearing comes before the check for an unset pose, so unsetting removes the circle and
    // moving a pose does not leave the old one behind.
    CMbDraw::ClearObject(nObject);
    if (x == HOMING_POSE_UNSET)
        return;
    const unsigned char* pucColour = kViewerColours[index];
    CMbDrawCircle(Circle_t{x, y, kViewerCircleRadius}, nObject, MBDRAW_DEFAULT_LINE_TYPE, kViewerCircleWidth,
                  pucColour[0], pucColour[1], pucColour[2])
        .Draw();
}

void CHomingPointer::InitializeHomingData() {
    if (m_pstHomingData == nullptr)
        return;
    for (int i = 0; i < HOMING_POSE_COUNT; ++i)
        Unset(i);
}

int CHomingPointer::ReallocateHomingData(int needed) {
    if (m_pstHomingData == nullptr)
        return -1;
    int nCapacity = m_pstHomingData->nCountWayPointMax;
    // The upper limit is exclusive because one more point than `needed` must fit: 199 needs 200
    // entries and passes, 200 is refused. A refusal leaves the arrays and the capacity unchanged.
    if (nCapacity <= 0 || needed < 0 || needed >= MAX_WAY_POINTS) {
        DEBG_AssertFailed("0", __func__, __LINE__);
        return -1;
    }
    // Starting from 100 entries, needed = 150 doubles once to 200, which covers 151. The cap below
    // cannot undercut the request, since needed + 1 is at most MAX_WAY_POINTS here; a smaller
    // request never shrinks the arrays.
    while (nCapacity < needed + 1)
        nCapacity *= 2;
    if (nCapacity > MAX_WAY_POINTS)
        nCapacity = MAX_WAY_POINTS;
    // resize keeps the points already stored, also those transformed earlier in the same reset.
    for (std::vector<XYInt32_t>& vecWay : m_pstHomingData->avecWayPoints)
        vecWay.resize(static_cast<size_t>(nCapacity), XYInt32_t{0, 0});
    m_pstHomingData->nCountWayPointMax = nCapacity;
    return 0;
}

int CHomingPointer::OnMessageHandler(AServiceMessage* message) {
    // The test on the homing data also covers the robot pose, because Initialize creates and
    // Finalize deletes the two together. The handlers below dereference both without checking
    // again.
    if (message == nullptr || m_pstHomingData == nullptr)
        return 0;
    switch (message->GetMessageType()) {
        case eDASSERVICE_PUBLISH_SENSORDATA:
            HandlePublishSensorData(message);
            break;
        case eDASSERVICE_PUBLISH_EVENT:
            HandlePublishDasEvent(message);
            break;
        case eNAVIGATIONSERVICE_REQUEST_COMMANDTRANSFER:
            HandleRequestTransfer(message);
            break;
        case eNAVIGATIONSERVICE_REQUEST_ROTATEMAP:
            HandleRequestRotateMap(message);
            break;
        case eNAVIGATIONSERVICE_REQUEST_HOMINGPOINT:
            HandleSetHomingPoint(message);
            break;
        default:
            break;
    }
    return 0;
}

void CHomingPointer::HandlePublishSensorData(AServiceMessage* message) {
    SensorData_t* pstData = CDataAccessServiceMessage(message).DasGetSensorData();
    if (pstData == nullptr)
        return;
    *m_pstRobotPose = XYThetaInt32_t{pstData->m_nPoseXmm, pstData->m_nPoseYmm, pstData->m_nPoseTheta};
    // Has to follow the pose update: a window that ends with this packet stores the robot pose as
    // a homing point, and with the order reversed it would store the previous packet's position.
    CheckDockingSignal(pstData->m_anDockingSignal, pstData->m_anUltrasonic);
}

void CHomingPointer::HandlePublishDasEvent(AServiceMessage* message) {
    const DasEvent_t* pstEvent = CDataAccessServiceMessage(message).DasGetEvent();
    // Off the charger's contacts the dock may have been moved: no homing pose can be trusted.
    if (pstEvent != nullptr && pstEvent->m_nEventType == eDASEVENT_CHARGER && pstEvent->m_nEventParam == 0)
        InitializeHomingData();
}

void CHomingPointer::HandleRequestTransfer(AServiceMessage* message) {
    if (message->GetMessageParam() == kCommandHoming)
        DrawHomingTrajectory();
}

void CHomingPointer::HandleSetHomingPoint(AServiceMessage* message) {
    const NavigationHomingPointData_t* pstPayload =
        reinterpret_cast<const NavigationHomingPointData_t*>(message->GetPayload());
    // A payload too short for the structure is treated as absent. The check does not reject the
    // message itself, because the two reset operations carry no data and must still work; the set
    // operations return on null.
    if (message->GetPayloadCapacity() < static_cast<int>(sizeof(NavigationHomingPointData_t)))
        pstPayload = nullptr;
    switch (message->GetMessageParam()) {
        case eHOMING_REQUEST_ABSOLUTE:
            HandleSetHomingPointAbsolute(pstPayload);
            break;
        case eHOMING_REQUEST_RELATIVE:
            HandleSetHomingPointRelative(pstPayload);
            break;
        case eHOMING_REQUEST_RESET:
            HandleResetHomingPoint();
            break;
        case eHOMING_REQUEST_RESET_TOPMOST:
            HandleResetHomingPointTopmost();
            break;
        default:
            break;
    }
}

void CHomingPointer::HandleSetHomingPointAbsolute(const NavigationHomingPointData_t* payload) {
    if (payload == nullptr || payload->nIndex < 0 || payload->nIndex >= HOMING_POSE_COUNT)
        return;
    const XYThetaInt32_t& p = payload->stPose;
    SetHomingPoint(payload->nIndex, p.nXmm, p.nYmm, p.nTheta);
    // The stored way led to the old position, so it is dropped with it; a new way comes only from
    // the planning in the next Reset.
    if (payload->nIndex < HOMING_WAY_COUNT)
        m_pstHomingData->anCountWayPoint[payload->nIndex] = 0;
}

// The offset is given in the robot's own axes, x along its heading and y 90 degrees to the left.
// With the robot at (1000, 0, 9000), the offset (100, 50, 500) gives x = 1000 + 0 - 50 = 950, y =
// 0 + 100 + 0 = 100 and heading 9500. The heading is not wrapped at 36000.
void CHomingPointer::HandleSetHomingPointRelative(const NavigationHomingPointData_t* payload) {
    if (payload == nullptr || payload->nIndex < 0 || payload->nIndex >= HOMING_POSE_COUNT)
        return;
    const XYThetaInt32_t& r = *m_pstRobotPose;
    const XYThetaInt32_t& d = payload->stPose;
    const double dHeading = static_cast<double>(r.nTheta) * 0.01 * kRadiansPerDegree;
    const double dSide = dHeading + 90.0 * kRadiansPerDegree;
    const int32_t x = CRPMath::TruncateToInt32(r.nXmm + d.nXmm * cos(dHeading) + d.nYmm * cos(dSide));
    const int32_t y = CRPMath::TruncateToInt32(r.nYmm + d.nXmm * sin(dHeading) + d.nYmm * sin(dSide));
    SetHomingPoint(payload->nIndex, x, y, r.nTheta + d.nTheta);
    if (payload->nIndex < HOMING_WAY_COUNT)
        m_pstHomingData->anCountWayPoint[payload->nIndex] = 0;
}

void CHomingPointer::HandleResetHomingPoint() {
    InitializeHomingData();
}

// Clears at most one pose per request, the set one with the lowest index, so repeated requests
// peel them off in order. The start point lies outside the loop.
void CHomingPointer::HandleResetHomingPointTopmost() {
    for (int i = 0; i < HOMING_WAY_COUNT; ++i) {
        if (IsSet(i)) {
            Unset(i);
            return;
        }
    }
}

void CHomingPointer::HandleRequestRotateMap(AServiceMessage* message) {
    const XYThetaFloat32_t* pstTransform = CNavigationServiceMessage(message).GetMapRotateTransform();
    if (pstTransform == nullptr)
        return;
    const XYThetaFloat32_t stTransform = *pstTransform;
    for (int i = 0; i < HOMING_POSE_COUNT; ++i) {
        // Turning an unset pose would change its x from the marker to an ordinary number, and it
        // would then count as set.
        if (!IsSet(i))
            continue;
        const XYThetaInt32_t& p = m_pstHomingData->astHomingPose[i];
        XYFloat32_t stMoved;
        CRPMath::Transform2DPoint(XYFloat32_t{static_cast<float>(p.nXmm), static_cast<float>(p.nYmm)},
                                  stTransform, &stMoved);
        const XYInt32_t stPos = Truncated(stMoved);
        // The position turns by +t while the heading is decreased by t: the way the rest of the
        // system reads a turned map.
        const int32_t nTheta = CRPMath::TruncateToInt32(p.nTheta - 100.0 * stTransform.fTheta);
        SetHomingPoint(i, stPos.nXmm, stPos.nYmm, nTheta);
    }
    for (int i = 0; i < HOMING_WAY_COUNT; ++i) {
        std::vector<XYInt32_t>& vecWay = m_pstHomingData->avecWayPoints[i];
        // Way points are stored in the same map frame as the poses, so they need the same
        // transform or a later drawing would miss the turned map. Only the counted entries are
        // touched.
        for (int k = 0; k < m_pstHomingData->anCountWayPoint[i]; ++k) {
            XYFloat32_t stMoved;
            CRPMath::Transform2DPoint(
                XYFloat32_t{static_cast<float>(vecWay[k].nXmm), static_cast<float>(vecWay[k].nYmm)},
                stTransform, &stMoved);
            vecWay[k] = Truncated(stMoved);
        }
    }
}

// Runs three separate windows of 20, 50 and 100 packets. Each counts matching packets, decides on
// its last packet and starts again from zero whatever the outcome, so sightings on both sides of a
// boundary do not add up.
void CHomingPointer::CheckDockingSignal(unsigned char* word, short* ultrasonic) {
    if (word == nullptr || ultrasonic == nullptr)
        return;
    DockingCounters_t& c = m_stDockingCounters;
    const uint32_t w = CDockingSignalCheck::GetDockingWord(word);
    const XYThetaInt32_t& r = *m_pstRobotPose;
    if ((w & DOCKING_CENTER_NEAR_MASK) != 0)
        ++c.nCenterCount;
    if (++c.nCenterWindow >= kCenterWindow) {
        if (c.nCenterCount >= kCenterNeeded) {
            // The stored position is the robot's at the end of the window, not where the beam was
            // seen: sightings in packets 1 and 2 still store the pose of packet 20.
            SetHomingPoint(eHOMING_POINT_CENTER, r.nXmm, r.nYmm, r.nTheta);
            NAVI_Print("\n*** CHomingPointer::CheckCenterSignal, SetHome[1](%d, %d, %d) ***\n", r.nXmm,
                       r.nYmm, r.nTheta);
        }
        c.nCenterCount = 0;
        c.nCenterWindow = 0;
    }
    if ((w & DOCKING_ANY_NEAR_MASK) != 0)
        ++c.nSignalCount;
    if (++c.nSignalWindow >= kSignalWindow) {
        if (c.nSignalCount >= kSignalNeeded) {
            SetHomingPoint(eHOMING_POINT_SIGNAL, r.nXmm, r.nYmm, r.nTheta);
            NAVI_Print("\n*** CHomingPointer::CheckDockingSignal, SetHome[2](%d, %d, %d) ***\n", r.nXmm,
                       r.nYmm, r.nTheta);
        }
        c.nSignalCount = 0;
        c.nSignalWindow = 0;
    }
    // Both beams must appear in the same packet, and one of the two ultrasonic readings must be
    // below 140 mm; exactly 140 does not count.
    if ((w & kAutoDockingReceiver0BeamB) != 0 && (w & kAutoDockingReceiver1BeamA) != 0 &&
        (ultrasonic[0] < kAutoDockingUltrasonicMM || ultrasonic[1] < kAutoDockingUltrasonicMM))
        ++c.nAutoDockingCount;
    // Publishes on every hundredth packet, with 0 as well as 1, so listeners also learn that the
    // dock is no longer close. The count restarts even when there is no message object to publish
    // with.
    if (--c.nAutoDockingCountdown <= 0) {
        if (m_poNaviMessage != nullptr)
            m_poNaviMessage->PublishAutoDocking(c.nAutoDockingCount >= kAutoDockingNeeded ? 1 : 0);
        c.nAutoDockingCount = 0;
        c.nAutoDockingCountdown = kAutoDockingWindow;
    }
}

void CHomingPointer::DrawHomingTrajectory() {
    if (m_pstHomingData == nullptr || m_poGridMap == nullptr)
        return;
    for (int i = 0; i < HOMING_WAY_COUNT; ++i) {
        const int nCount = m_pstHomingData->anCountWayPoint[i];
        if (nCount == 0)
            continue;
        NAVI_Print("\n--- DrawHomingTrajectory: WayCount[%d] = %d ---", i, nCount);
        std::vector<XYInt32_t>& vecWay = m_pstHomingData->avecWayPoints[i];
        for (int k = 0; k < nCount; ++k)
            NAVI_Print("\n*** DrawHomingTrajectory: WayPoints[%d][%d] = (%d, %d) ***", i, k, vecWay[k].nXmm,
                       vecWay[k].nYmm);
        m_poGridMap->DrawTrajectory(vecWay.data(), nCount, kTrajectoryValue, kTrajectoryWidth);
    }
}

int CHomingPointer::Reset() {
    if (m_pstHomingData == nullptr)
        return 0;
    NAVI_Print("\n=== CHomingPointer::Reset, DrawHomingTrajectory ===\n");
    // Drawing must come first: the stored way points and the map still share the old frame here.
    // After TransformHomingData the points belong to the new frame and would mark the wrong cells.
    DrawHomingTrajectory();
    NAVI_Print("\n=== CHomingPointer::Reset, TransformHomingData ===\n");
    TransformHomingData();
    NAVI_Print("\n=== CHomingPointer::Reset End ===\n");
    return 0;
}

// The shift T = robot - R(r) * origin is chosen so that the robot itself lands on the origin. With
// the robot at (1000, 0) heading 90 degrees and the origin (550, 50), the turned origin is (-50,
// 550) and T = (1050, -550); the robot then maps to R(-90)(-50, 550) = (550, 50).
void CHomingPointer::TransformHomingData() {
    const XYFloat32_t stOrigin = {NAVI_GetParameterFloat("ORIGIN_X_MM", kDefaultOriginXmm),
                                  NAVI_GetParameterFloat("ORIGIN_Y_MM", kDefaultOriginYmm)};
    const XYThetaInt32_t stRobot = *m_pstRobotPose;
    const float fRobotDeg = static_cast<float>(stRobot.nTheta) * 0.01f;
    XYFloat32_t stTurnedOrigin;
    CRPMath::Transform2DPoint(stOrigin, XYThetaFloat32_t{0.0f, 0.0f, fRobotDeg}, &stTurnedOrigin);
    const XYFloat32_t stShift = {static_cast<float>(stRobot.nXmm) - stTurnedOrigin.fXmm,
                                 static_cast<float>(stRobot.nYmm) - stTurnedOrigin.fYmm};
    NAVI_Print("\n=== CHomingPointer::TransformHomingData stPoint = (%f, %f)===\n", stShift.fXmm,
               stShift.fYmm);
    Rectangular_t stRegion;
    // Leaves before anything is written, so without a usable map the poses, the ways and the start
    // point all keep their old values instead of ending up half converted.
    if (m_poGridMap == nullptr || m_poGridMap->GetGridMapRect(&stRegion) == 0) {
        NAVI_Print("\n*** CHomingPointer::Reset, GridMapRect == false ***\n");
        return;
    }
    const XYInt32_t stRobotPos = {stRobot.nXmm, stRobot.nYmm};
    for (int i = 0; i < HOMING_WAY_COUNT; ++i) {
        if (!IsSet(i))
            continue;
        const XYThetaInt32_t stPose = m_pstHomingData->astHomingPose[i];
        const XYInt32_t stGoal = {stPose.nXmm, stPose.nYmm};
        CPathPlanner* poPlanner = CPathPlanner::CreateInstance(m_poGridMap);
        const int n = poPlanner->PathPlanning(&stRegion, &stGoal, &stRobotPos, 1);
        NAVI_Print("\n=== CHomingPointer::TransformHomingData PathPlanning[%d] = %d ===\n", i, n);
        // The planner's result has three meanings here: 0 means no way exists and the pose is
        // forgotten, a negative value means the plan was refused and the pose is kept without a
        // way, and a positive value is the number of path points.
        if (n == 0) {
            Unset(i);
            continue;
        }
        const XYInt32_t stMoved = IntoNewFrame(stGoal, stShift, fRobotDeg);
        SetHomingPoint(i, stMoved.nXmm, stMoved.nYmm, stPose.nTheta - stRobot.nTheta);
        // Zeroed before the exits below, so that a refused plan or a failed growth cannot leave
        // way points of the old frame counted as valid.
        m_pstHomingData->anCountWayPoint[i] = 0;
        if (n < 0)
            continue;
        // One entry more than the path is needed for the robot's own position. A path of 99 points
        // just fits the initial 100 entries, while 100 points need 101 and grow every array to
        // 200.
        if (n + 1 > m_pstHomingData->nCountWayPointMax && ReallocateHomingData(n + 1) != 0)
            continue;
        std::vector<XYInt32_t>& vecWay = m_pstHomingData->avecWayPoints[i];
        const XYInt32_t* pstPath = poPlanner->GetArrayPathPoints();
        vecWay[0] = IntoNewFrame(stRobotPos, stShift, fRobotDeg);
        for (int k = 0; k < n; ++k)
            vecWay[k + 1] = IntoNewFrame(pstPath[k], stShift, fRobotDeg);
        m_pstHomingData->anCountWayPoint[i] = n + 1;
    }
    // Set directly in the new frame, not transformed, because the origin is by definition where
    // the robot now stands. An angle parameter of 30 is stored as 3000.
    SetHomingPoint(eHOMING_START_POINT,
                   NAVI_GetParameterInt("ORIGIN_X_MM", static_cast<int>(kDefaultOriginXmm)),
                   NAVI_GetParameterInt("ORIGIN_Y_MM", static_cast<int>(kDefaultOriginYmm)),
                   NAVI_GetParameterInt("ORIGIN_ANGLE_DEG", kDefaultOriginAngleDeg) * 100);
}
