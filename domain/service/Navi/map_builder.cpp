/*
 * Turns the messages of the navigation service into changes of one grid map. A sensor packet first
 * clears the footprint and then goes to the point generators, whose points DrawMap turns from the
 * robot's frame into map positions. The last packet and pose are kept, because a bumper event is
 * marked with them and not with readings of its own. Motion, docking, carpet and mop messages only
 * set state that the generators read on later packets. Initialize has to run before the first
 * packet, since the constructor leaves mapping off and the footprint points empty.
 */
#include "Navi/map_builder.h"

#include <cstring>
#include <string>
#include <vector>

#include "catalog/black_box_service_message.h"
#include "catalog/das_service_message.h"
#include "catalog/motion_service_message.h"
#include "catalog/navigation_service_message.h"
#include "library/grid_map.h"
#include "library/navi_map_cells.h"
#include "library/navi_parameter.h"
#include "library/navi_print.h"
#include "library/rp_math.h"
#include "osal/debug.h"
#include "osal/file.h"
#include "service/aservice.h"
#include "service/current_service.h"

namespace {

constexpr int kViewerLogPeriod = 50;  // packets between two map-viewer snapshots
// Counted from the start of the record, so the two poses must stay the first fields of
// SensorData_t.
constexpr int kViewerPoseBytes = 24;  // odometry pose and robot pose of the packet

constexpr uint32_t kEventMopBit = 0x1000000;
constexpr int kStalledSillPoints = 10;  // two rows of five

// Robot-frame points from the robot's centre to 100 mm ahead and 100 mm to either side; none lies
// behind the centre. They lead the list of every mapped packet.
constexpr MapBuilderPoint_t kFootprint[CMapBuilder::FOOTPRINT_POINTS] = {
    {0, 0, eNAVI_CELL_COVERED},   {0, 100, eNAVI_CELL_COVERED},   {0, -100, eNAVI_CELL_COVERED},
    {100, 0, eNAVI_CELL_COVERED}, {100, 100, eNAVI_CELL_COVERED}, {100, -100, eNAVI_CELL_COVERED},
};

const char* ServiceName() {
    AService* poService = GetService();
    const char* pcName = poService == nullptr ? nullptr : poService->GetName();
    return pcName == nullptr ? "/Navi" : pcName;
}

// Splits at slashes and drops empty parts and ".", so "/usr//data/./map" gives usr, data, map. A
// ".." is kept on purpose: GetMapFilePath has to see it to refuse the name.
std::vector<std::string> PathComponents(const std::string& path) {
    std::vector<std::string> vecParts;
    size_t nStart = 0;
    // The start may equal the size: an empty path or one ending in a slash then yields one last
    // empty part, which is dropped. One step further substr would throw.
    while (nStart <= path.size()) {
        size_t nEnd = path.find('/', nStart);
        if (nEnd == std::string::npos)
            nEnd = path.size();
        const std::string strPart = path.substr(nStart, nEnd - nStart);
        if (!strPart.empty() && strPart != ".")
            vecParts.push_back(strPart);
        nStart = nEnd + 1;
    }
    return vecParts;
}

// Creates the map folder and the folders above it that are missing; a save needs it.
void MakeMapFolder() {
    std::string strFolder;
    // Parents come first: /usr, then /usr/data, then /usr/data/map.
    for (const std::string& strPart : PathComponents(NAVI_MAP_FOLDER)) {
        strFolder += "/" + strPart;
        FILE_Control_MakeDirectory(strFolder.c_str());
    }
}

// The file name of a save or load request, cut at the payload's end.
std::string RequestedName(AServiceMessage* message) {
    CNavigationServiceMessage oRequest(message);
    const char* pcName = oRequest.GetFilePathName();
    if (pcName == nullptr)
        return std::string();
    // The name may lack a terminator, so the search for its end stops at the payload's room or at
    // the longest allowed name plus terminator, whichever is smaller. A null name becomes an empty
    // one, which GetMapFilePath refuses.
    int nRoom = oRequest.GetPayloadCapacity();
    if (nRoom > NAVIGATION_MAX_PATH_LENGTH + 1)
        nRoom = NAVIGATION_MAX_PATH_LENGTH + 1;
    return std::string(pcName, strnlen(pcName, static_cast<size_t>(nRoom)));
}

}  // namespace

// Shared by all instances and not reset by Initialize, so runs of readings and the packet count
// carry on across it.
CMapBuilder::Counters_t CMapBuilder::m_stCounters = {};

// The map is borrowed and may be null; OnMessageHandler then ignores all messages. The point lists
// are owned, start zeroed and have a fixed size.
CMapBuilder::CMapBuilder(CGridMap* map)
    : m_poGridMap(map),
      m_pstFootprintPoints(new MapBuilderPoint_t[FOOTPRINT_POINTS]()),
      m_stRobotPose{0, 0, 0},
      m_anLastMappedPose{0, 0, 0},
      m_bTurnedOnly(false),
      m_stSensorData{},
      m_nRobotRadius(0),
      m_nPSDAngle(0),
      m_nPSDMappingDistance(0),
      m_nPSDPoseX(0),
      m_nPSDPoseY(0),
      m_nUSSMappingDistance(0),
      m_nUSSPoseX(0),
      m_nUSSPoseY(0),
      m_nWallFollowDistance(0),
      m_eWallFollowState(eWALLFOLLOW_NONE),
      m_nCliffLeftPoseX(0),
      m_nCliffLeftPoseY(0),
      m_nCliffCenterPoseX(0),
      m_nCliffCenterPoseY(0),
      m_nCliffRightPoseX(0),
      m_nCliffRightPoseY(0),
      m_anCliffFlag{0, 0, 0},
      m_nCarpetMode(0),
      m_bMopAttached(0),
      m_nMappingEnable(0),
      m_nLongRangeMapping(eLONGRANGE_OFF),
      m_pstPoints(new MapBuilderPoint_t[MAX_POINTS]()),
      m_poBlackBox(nullptr) {}

CMapBuilder::~CMapBuilder() {
    delete[] m_pstFootprintPoints;
    delete[] m_pstPoints;
    delete m_poBlackBox;
}

// Succeeds without a map too. The wall-following state, the pending cliff flags and the last
// packet are left as they are.
int CMapBuilder::Initialize() {
    if (m_poGridMap != nullptr)
        m_poGridMap->ClearMap();
    m_nMappingEnable = 1;
    m_nLongRangeMapping = eLONGRANGE_OFF;
    memcpy(m_pstFootprintPoints, kFootprint, sizeof(kFootprint));
    m_stRobotPose = XYThetaInt32_t{0, 0, 0};
    // The mapping step is measured from this odometry pose, so after a start at the origin nothing
    // is drawn until the robot has moved 10 mm or turned 5 degrees.
    memset(m_anLastMappedPose, 0, sizeof(m_anLastMappedPose));
    m_bTurnedOnly = false;
    ReadParameters();
    m_nCarpetMode = 0;
    m_bMopAttached = 0;
    return 0;
}

void CMapBuilder::ReadParameters() {
    m_nPSDMappingDistance = NAVI_GetParameterInt("NAVI_PSD_MAPPING_DISTANCE", 80);
    m_nPSDAngle = NAVI_GetParameterInt("NAVI_PSD_ANGLE", 52);
    m_nPSDPoseX = NAVI_GetParameterInt("NAVI_PSD_POSE_X", 120);
    m_nPSDPoseY = NAVI_GetParameterInt("NAVI_PSD_POSE_Y", 135);
    m_nUSSMappingDistance = NAVI_GetParameterInt("NAVI_USS_MAPPING_DISTANCE", 80);
    m_nUSSPoseX = NAVI_GetParameterInt("NAVI_USS_POSE_X", 160);
    m_nUSSPoseY = NAVI_GetParameterInt("NAVI_USS_POSE_Y", 120);
    m_nCliffLeftPoseX = NAVI_GetParameterInt("NAVI_CLIFF_LR_POSE_X", 90);
    m_nCliffLeftPoseY = NAVI_GetParameterInt("NAVI_CLIFF_LR_POSE_Y", 150);
    m_nCliffCenterPoseX = NAVI_GetParameterInt("NAVI_CLIFF_C_POSE_X", 150);
    m_nCliffCenterPoseY = NAVI_GetParameterInt("NAVI_CLIFF_C_POSE_Y", 0);
    // One pair of parameters places both side sensors: the right one is the left one mirrored
    // across the robot's x axis, so (90, 150) gives (90, -150).
    m_nCliffRightPoseX = m_nCliffLeftPoseX;
    m_nCliffRightPoseY = -m_nCliffLeftPoseY;
    m_nWallFollowDistance = NAVI_GetParameterInt("WF_DISTANCE_VALUE", 20);
    // Radius and follow distance add up to the virtual wall's distance: 30 and 20 put it 50 mm to
    // the side. The bump mark lies 100 mm beyond the radius, here 130 mm ahead.
    m_nRobotRadius = NAVI_GetParameterInt("NAVI_ROBOT_RADIUS", 30);
}

// Returns 0 whether or not the message was handled. The map is checked here once, and the private
// handlers use it without a further check.
int CMapBuilder::OnMessageHandler(AServiceMessage* message) {
    if (message == nullptr || m_poGridMap == nullptr)
        return 0;
    const int nParam = message->GetMessageParam();
    switch (message->GetMessageType()) {
        case eDASSERVICE_PUBLISH_SENSORDATA:
            HandleSensorData(message);
            break;
        case eDASSERVICE_PUBLISH_EVENT:
            HandleDasEvent(message);
            break;
        case eMOTIONSERVICE_PUBLISH_MOTIONSTATE: {
            // Motion state 1 follows the wall on the right, 2 on the left.
            const int nState = CMotionServiceMessage(message).GetMotionState();
            // The numbers cross over: motion state 1 becomes eWALLFOLLOW_RIGHT, which is 2, and
            // state 2 becomes eWALLFOLLOW_LEFT, which is 1. A plain cast would put the virtual
            // wall on the wrong side.
            m_eWallFollowState = nState == 1   ? eWALLFOLLOW_RIGHT
                                 : nState == 2 ? eWALLFOLLOW_LEFT
                                               : eWALLFOLLOW_NONE;
            break;
        }
        case eMOTIONSERVICE_PUBLISH_DOCKINGSTATIONSTATE:
            // This and the long-range request write the same field, so the later message wins. At
            // the dock only the ultrasonic mapping distance grows; the virtual wall's shorter
            // limits need eLONGRANGE_ON.
            m_nLongRangeMapping = CMotionServiceMessage(message).GetDockingStationState() == 1
                                      ? eLONGRANGE_AT_DOCK
                                      : eLONGRANGE_OFF;
            break;
        case eNAVIGATIONSERVICE_REQUEST_MAPEDIT:
            HandleMapEdit(message);
            break;
        case eNAVIGATIONSERVICE_REQUEST_CLEARMAP:
            m_poGridMap->ClearMap();
            break;
        case eNAVIGATIONSERVICE_REQUEST_ROTATEMAP: {
            XYThetaFloat32_t* pstTransform = CNavigationServiceMessage(message).GetMapRotateTransform();
            if (pstTransform != nullptr)
                m_poGridMap->Rotate(pstTransform);
            break;
        }
        case eNAVIGATIONSERVICE_REQUEST_MAPSAVE:
            HandleMapSave(message);
            break;
        case eNAVIGATIONSERVICE_REQUEST_MAPLOAD:
            HandleMapLoad(message);
            break;
        case eNAVIGATIONSERVICE_REQUEST_MAPLOGGING:
            HandleMapLogging();
            break;
        case eNAVIGATIONSERVICE_REQUEST_CLEARCELLVALUE:
            NAVI_Print("MapBuilder : Receive Request ClearCellValue(%d,Not(%d))\n", nParam, ~nParam);
            // The parameter names the bits to remove, and the map gets the complement as its AND
            // mask: 5 becomes -6, which clears bits 0 and 2 and keeps the others.
            m_poGridMap->OperateAndMapValue(~nParam);
            break;
        case eNAVIGATIONSERVICE_REQUEST_MAPPINGENABLE:
            // Any value but 0 turns mapping on. Off stops footprint clearing, sensor marks and
            // bump marks, while pose tracking and the map requests go on.
            m_nMappingEnable = nParam;
            NAVI_Print("MapBuilder : eNAVIGATIONSERVICE_REQUEST_MAPPINGENABLE msg(%d)\n", nParam);
            break;
        case eNAVIGATIONSERVICE_REQUEST_CARPETMODE:
            // Only the value 1 counts as carpet mode: it suppresses door-sill points and is passed
            // on to the footprint clearing.
            m_nCarpetMode = nParam;
            NAVI_Print("MapBuilder : eNAVIGATIONSERVICE_REQUEST_CARPETMODE msg(%d)\n", nParam);
            break;
        case eNAVIGATIONSERVICE_REQUEST_LONGRANGEMAPPING:
            m_nLongRangeMapping = nParam > 0 ? eLONGRANGE_ON : eLONGRANGE_OFF;
            break;
        case eNAVIGATIONSERVICE_REQUEST_TEST:
            NAVI_Print("%s: %d Test Message Received\n", ServiceName(), nParam);
            break;
        default:
            break;
    }
    return 0;
}

void CMapBuilder::HandleSensorData(AServiceMessage* message) {
    const SensorData_t* pstData = CDataAccessServiceMessage(message).DasGetSensorData();
    if (pstData == nullptr)
        return;
    // Copied because a later bumper event needs these readings after the message is gone.
    m_stSensorData = *pstData;
    XYThetaInt32_t stPose = {pstData->m_nPoseXmm, pstData->m_nPoseYmm, pstData->m_nPoseTheta};
    if (m_nMappingEnable != 0) {
        // Clearing comes before drawing, so this packet's own marks are not wiped. It runs on each
        // packet, while SensorDataHandler returns early if the robot has hardly moved.
        ClearObstacleonRobotPose(&stPose);
        SensorDataHandler(&m_stSensorData);
    }
    // Updated with mapping off as well, so that a bump after mapping is turned on again is drawn
    // at the current place.
    m_stRobotPose = stPose;
    // The count is tested before it is raised, so packets 0, 50, 100 and so on are logged, the
    // very first included.
    if (m_stCounters.nPackets++ % kViewerLogPeriod == 0)
        LogForMapViewer(m_stSensorData);
}

void CMapBuilder::LogForMapViewer(const SensorData_t& data) {
    AService::Log("MBROBOTPOS", reinterpret_cast<const signed char*>(&data), kViewerPoseBytes);
    int nLength = 0;
    const signed char* pcView = m_poGridMap->GetViewingMapData(nLength);
    if (pcView != nullptr)
        AService::Log("MBGRIDMAP", pcView, nLength);
}

void CMapBuilder::HandleDasEvent(AServiceMessage* message) {
    const DasEvent_t* pstEvent = CDataAccessServiceMessage(message).DasGetEvent();
    if (pstEvent == nullptr)
        return;
    // The bumper is matched as a whole event type, the mop below as a bit of it, hence two
    // independent tests.
    if (pstEvent->m_nEventType == eDASEVENT_BUMPER && m_nMappingEnable != 0) {
        MapBuilderPoint_t stBump;
        // On a sill or a grazed wall this gives a point of kind 0, which marks nothing.
        // Stalled-sill points need a sill reading, so one event never draws both a bump and a
        // stalled sill.
        GenerateBumpObstaclePoint(&stBump, &m_stSensorData);
        DrawMap(&m_stRobotPose, &stBump, 1);
        MapBuilderPoint_t astSill[kStalledSillPoints];
        const int nSill =
            GenerateStalledSillPoint(pstEvent->m_nEventParam, &m_stSensorData, astSill, kStalledSillPoints);
        DrawMap(&m_stRobotPose, astSill, nSill);
    }
    if ((pstEvent->m_nEventType & kEventMopBit) != 0) {
        // A parameter with the mop bit attaches the mop and exactly 0 detaches it; any other value
        // leaves the state alone. The state decides whether a sill is drawn as a sill or as a
        // virtual wall.
        if ((pstEvent->m_nEventParam & kEventMopBit) != 0)
            m_bMopAttached = 1;
        else if (pstEvent->m_nEventParam == 0)
            m_bMopAttached = 0;
        NAVI_Print("[CMapBuilder] m_bMopAttached : %d\n", m_bMopAttached);
    }
}

// Poses carry hundredths of a degree and the transform takes degrees, so 9000 becomes 90.0.
XYThetaFloat32_t CMapBuilder::PoseTransform(const XYThetaInt32_t& pose) {
    return XYThetaFloat32_t{static_cast<float>(pose.nXmm), static_cast<float>(pose.nYmm),
                            static_cast<float>(pose.nTheta) * 0.01f};
}

// The result counts the points handed over, including those of kind 0; a negative count draws
// nothing and gives 0.
int CMapBuilder::DrawMap(XYThetaInt32_t* pose, MapBuilderPoint_t* points, int count) {
    if (pose == nullptr || points == nullptr) {
        DEBG_ASSERT(pose && points);
        return 0;
    }
    const XYThetaFloat32_t stTransform = PoseTransform(*pose);
    for (int i = 0; i < count; ++i)
        NAVI_MarkCell(m_poGridMap, MapPosition(stTransform, points[i].fXmm, points[i].fYmm), points[i].nKind);
    return count < 0 ? 0 : count;
}

// Both DrawMap and the covered-cell test of the virtual wall go through here, so the position
// tested is the one marked later.
XYInt32_t CMapBuilder::MapPosition(const XYThetaFloat32_t& transform, float x, float y) {
    XYFloat32_t stOnMap;
    CRPMath::Transform2DPoint(XYFloat32_t{x, y}, transform, &stOnMap);
    return XYInt32_t{CRPMath::TruncateToInt32(stOnMap.fXmm), CRPMath::TruncateToInt32(stOnMap.fYmm)};
}

// A position that cannot be read counts as not covered, so a virtual wall point there is not held
// back.
bool CMapBuilder::IsCoveredCell(XYInt32_t position) {
    int nValue = 0;
    return NAVI_ReadCell(m_poGridMap, position, &nValue) && (nValue & eNAVI_CELL_COVERED) != 0;
}

void CMapBuilder::ClearObstacleonRobotPose(XYThetaInt32_t* pose) {
    if (pose == nullptr)
        return;
    NAVI_ClearFootprint(m_poGridMap, XYInt32_t{pose->nXmm, pose->nYmm}, m_nCarpetMode == 1);
}

void CMapBuilder::SetCarpetMode(int mode) {
    m_nCarpetMode = mode;
    NAVI_Print("[MapBuilder] SetCarpetMode(): %d\n", mode);
}

void CMapBuilder::SetMappingEnable(int enable) {
    m_nMappingEnable = enable;
    NAVI_Print("[MapBuilder] SetMappingEnable(): %d\n", enable);
}

void CMapBuilder::HandleMapEdit(AServiceMessage* message) {
    const NavigationMapEditData_t* pstEdit = CNavigationServiceMessage(message).GetMapEditData();
    if (pstEdit == nullptr)
        return;
    // The count comes from the message and is cut to the size of the cell array; zero or less
    // edits nothing.
    int nCount = pstEdit->nCount;
    if (nCount > NAVIGATION_MAXNUM_MAPEDIT)
        nCount = NAVIGATION_MAXNUM_MAPEDIT;
    for (int i = 0; i < nCount; ++i)
        m_poGridMap->SetCellValue(pstEdit->astCell[i], pstEdit->nValue);
}

// Works on the text alone. "a/b.bin" becomes /usr/data/map/a/b.bin, while the folder itself is
// refused for want of a file name.
int CMapBuilder::GetMapFilePath(const char* name, char* path, int size) {
    if (name == nullptr || path == nullptr || size <= 0 || name[0] == '\0')
        return -1;
    const std::string strName =
        name[0] == '/' ? std::string(name) : std::string(NAVI_MAP_FOLDER) + "/" + name;
    const std::vector<std::string> vecFolder = PathComponents(NAVI_MAP_FOLDER);
    const std::vector<std::string> vecParts = PathComponents(strName);
    // A file inside the folder: the folder's components, then at least a file name; no way up.
    if (vecParts.size() <= vecFolder.size())
        return -1;
    // Whole components are compared, not a text prefix, so /usr/data/map2/x is refused. Any ".."
    // is refused, even in "a/../b", which would end inside the folder.
    for (size_t i = 0; i < vecParts.size(); ++i) {
        if (vecParts[i] == ".." || (i < vecFolder.size() && vecParts[i] != vecFolder[i]))
            return -1;
    }
    std::string strPath;
    for (const std::string& strPart : vecParts)
        strPath += "/" + strPart;
    // One more byte is needed for the terminator; a path that does not fit is refused, not cut.
    if (strPath.size() + 1 > static_cast<size_t>(size))
        return -1;
    memcpy(path, strPath.c_str(), strPath.size() + 1);
    return 0;
}

void CMapBuilder::HandleMapSave(AServiceMessage* message) {
    const std::string strName = RequestedName(message);
    // The folder and its slash take 14 characters, so the 64 spare bytes hold them in front of the
    // longest relative name.
    char acPath[NAVIGATION_MAX_PATH_LENGTH + 1 + 64];
    if (GetMapFilePath(strName.c_str(), acPath, sizeof(acPath)) != 0) {
        NAVI_Print("%s : CMapBuilder : map file \"%s\" is not in %s, not saved\n", ServiceName(),
                   strName.c_str(), NAVI_MAP_FOLDER);
        return;
    }
    // Runs only after the name is accepted, so a refused request creates no folder.
    MakeMapFolder();
    if (m_poGridMap->SaveMapFile(acPath) < 0)
        NAVI_Print("%s : CMapBuilder : cannot write map file %s\n", ServiceName(), acPath);
}

void CMapBuilder::HandleMapLoad(AServiceMessage* message) {
    const std::string strName = RequestedName(message);
    char acPath[NAVIGATION_MAX_PATH_LENGTH + 1 + 64];
    if (GetMapFilePath(strName.c_str(), acPath, sizeof(acPath)) != 0) {
        NAVI_Print("%s : CMapBuilder : map file \"%s\" is not in %s, not loaded\n", ServiceName(),
                   strName.c_str(), NAVI_MAP_FOLDER);
        return;
    }
    // The grid map opens the file read-only: a load never creates a map file.
    const int nResult = m_poGridMap->LoadMapFile(acPath);
    // A refused file and an unreadable one are reported apart; both only print, and no reply is
    // sent from here.
    if (nResult == CGridMap::eGRIDMAP_LOAD_REFUSED)
        NAVI_Print("%s : CMapBuilder : GridMap File Size is wrong!!!!!!!!!!!!!!!!!!!!!!\n", ServiceName());
    else if (nResult != CGridMap::eGRIDMAP_LOAD_OK)
        NAVI_Print("%s : CMapBuilder : no readable map file %s\n", ServiceName(), acPath);
}

void CMapBuilder::HandleMapLogging() {
    // Created once and reused for later requests; the destructor deletes it.
    if (m_poBlackBox == nullptr)
        m_poBlackBox = new CBlackBoxServiceMessage(ServiceName(), "/BlackBox");
    int nSize = 0;
    const signed char* pcData = m_poGridMap->GetGridMapDataBuffer(nSize);
    if (pcData != nullptr)
        m_poBlackBox->LogBulkData("MAPDATA", pcData, static_cast<unsigned int>(nSize));
}
