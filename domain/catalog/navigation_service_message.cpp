/*
 * Builds the navigation service's requests and publications and gives typed views of the payload
 * they travel in. Requests either hand a local record to SendMessage or fill the object's own
 * payload first and then send it by length; the synchronous ones write the frame head themselves
 * and go through SendSyncMessage. Publications fill the payload and then call PublishMessage with
 * a topic name. Because one payload serves every in-place message, building a new one overwrites
 * the last, and anything a getter returned must be used before that. Argument checks and failed
 * payload writes in this code end in -1 with nothing sent.
 */
#include "catalog/navigation_service_message.h"

#include <algorithm>
#include <cstring>

#include "catalog/catalog_text.h"
#include "catalog/payload_access.h"
#include "config/port_map.h"
#include "library/grid_map.h"
#include "osal/debug.h"
#include "port/port.h"

namespace {

// Behaviour numbers of 0x60D.
enum eBehavior {
    // The number travels as the message parameter and is what tells the receiver which record the
    // payload holds, so a number and its record must change together.
    eBEHAVIOR_STOP = 0,
    eBEHAVIOR_ZIGZAG = 1,
    eBEHAVIOR_SPOT = 2,
    eBEHAVIOR_PATH_FOLLOWING = 3,
    eBEHAVIOR_DOCKING = 4,
    eBEHAVIOR_BACK_MOVING = 5,
    eBEHAVIOR_GENERIC = 6,
    eBEHAVIOR_TRAP_ESCAPE = 7,
    eBEHAVIOR_DIAGNOSIS = 8,
    eBEHAVIOR_RECOVERY = 9,
    eBEHAVIOR_MACRO = 10,
    eBEHAVIOR_SEARCHING = 11,
    eBEHAVIOR_COME_HERE = 12,
    eBEHAVIOR_SECTOR_WALL_FOLLOWING = 13,
    eBEHAVIOR_SECTOR_ZIGZAG = 14,
};

// Generic motion numbers of NavigationGenericBehaviorParam_t.
enum eGenericMotion : uint16_t {
    // This motion leaves under a message id of its own, see RequestJoyDriveMotionInstantly; the
    // others go out as behaviour eBEHAVIOR_GENERIC.
    eGENERIC_JOY_DRIVE = 1,
    eGENERIC_MOVE_TO_ABS_POSE = 2,
    eGENERIC_ROTATE_TO_ABS_ANGLE = 3,
    eGENERIC_ROTATE_TO_REL_ANGLE = 4,
    eGENERIC_MOVE_TO_REL_POSE = 5,
    eGENERIC_WALL_FOLLOWING = 6,
    eGENERIC_TEST_MODE_1 = 7,
    eGENERIC_TEST_MODE_2 = 8,
};

// Parameter of 0x619.
enum eHomingPointOperation {
    // The two set operations carry a NavigationHomingPointData_t; the two resets are sent without
    // payload.
    eHOMING_SET_ABSOLUTE = 0,
    eHOMING_SET_RELATIVE = 1,
    eHOMING_RESET = 2,
    eHOMING_RESET_TOPMOST = 3,
};

constexpr int kPause = 0;
constexpr int kResume = 1;
// Parameter of the "AroundState" publication: it tells the subscriber whether a
// NavigationAroundStateData_t follows or the payload is empty.
constexpr int kAroundStateNoCells = 0;
constexpr int kAroundStateWithCells = 1;
// Cell bits that make a cell an obstacle in "AroundState".
constexpr uint32_t kAroundObstacleBits = 0x08 | 0x10 | 0x40;

constexpr const char* kTopicCommandTransfer = "CommandTransfer";
constexpr const char* kTopicBehaviorTransfer = "BehaviorTransfer";
constexpr const char* kTopicResponseBehavior = "ResponseBehavior";
constexpr const char* kTopicCheckPoint = "CheckPoint";
constexpr const char* kTopicDiagnosisResult = "DiagnosisResult";
constexpr const char* kTopicAutoDocking = "AutoDocking";
constexpr const char* kTopicAroundState = "AroundState";

// Message lengths are int while sizeof gives size_t; the largest record, 0x213C8 bytes, fits an
// int with ample room, so the cast loses nothing.
template <typename T>
constexpr int SizeOf() {
    return static_cast<int>(sizeof(T));
}

// The map's buffer and its size into a payload. False for a map larger than the payload's
// room, which a cut copy would turn into a map of another geometry.
bool CopyMap(CGridMap* map, int32_t* size, int8_t* dest) {
    // This call is made only for the size it writes into nSize; the copy itself is made below,
    // once the size is known to fit. A map of 136044 bytes passes, one of 136045 is refused.
    int nSize = 0;
    map->GetGridMapDataBuffer(nSize);
    if (nSize < 0 || nSize > NAVIGATION_MAP_COPY_SIZE)
        return false;
    *size = map->GetCopyGridMapData(reinterpret_cast<signed char*>(dest), nSize);
    return true;
}

// Reduces a cell value to the three states of the record. Values 0 and 1 are free; after that, any
// of the bits in the mask 0x58 makes an obstacle, and the rest is other. So 0x02 and 0x20 give 1,
// while 0x08 and 0x09 give -1. The unsigned comparison matters for negative values: -1 becomes
// 0xFFFFFFFF, which is not below 2 and has the obstacle bits set, so it gives -1 and not free.
int8_t AroundCellState(int value) {
    if (static_cast<uint32_t>(value) < 2)
        return 0;
    if ((static_cast<uint32_t>(value) & kAroundObstacleBits) != 0)
        return -1;
    return 1;
}

}  // namespace

// Sends what already lies in the object's payload: the caller fills it first and passes only its
// length, or 0 for a request that is all parameter.
int CNavigationServiceMessage::SendRequest(unsigned short id, int param, int payloadLength) {
    return SendMessage(id, param, payloadLength, IPort::IPORT_INFINITE_TIMEOUT);
}

// SendSyncMessage takes nothing but a total length, so id, parameter and payload length have to be
// in the frame head before the call. The total is head plus payload; with a payload length of 0,
// as in SendMapLogging, the head goes out alone.
int CNavigationServiceMessage::SendSyncRequest(unsigned short id, int param, int payloadLength) {
    // Checked before the head is written, so a refused request leaves the message object as it
    // was.
    if (m_pstBody == nullptr || payloadLength < 0 || payloadLength > GetPayloadCapacity())
        return -1;
    m_pstBody->m_nFrameMessageType = id;
    m_pstBody->m_nParam = param;
    m_pstBody->m_nLength = static_cast<uint32_t>(payloadLength);
    return SendSyncMessage(payloadLength + FRAME_BODY_HEAD_SIZE);
}

// Common exit of the behaviour commands: the behaviour number goes into the parameter and its
// record into the payload. The record is only read, so callers build it on the stack.
int CNavigationServiceMessage::SendBehavior(int behaviour, const void* record, int length) {
    return SendMessage(eNAVIGATIONSERVICE_REQUEST_BEHAVIOR, behaviour, record, length,
                       IPort::IPORT_INFINITE_TIMEOUT);
}

// Puts a path into the cleared payload and returns the number of bytes to send, terminating zero
// included, or -1. A path of 3 characters gives 4; one of 300 is cut to 255 and gives 256.
// Counting the zero lets the receiver read the payload as a C string, as GetFilePathName does.
int CNavigationServiceMessage::WritePath(const char* path) {
    using PathText_t = char[NAVIGATION_MAX_PATH_LENGTH + 1];
    PathText_t* pacText = ClearedPayloadAs<PathText_t>(*this);
    if (pacText == nullptr)
        return -1;
    const int nLength =
        CATALOG_CopyText(*pacText, static_cast<int>(sizeof(PathText_t)), path, eCATALOG_TEXT_CUT);
    return nLength < 0 ? -1 : nLength + 1;
}

// The command is the parameter and the value is the payload, copied into an int32_t so that its
// width on the wire is fixed.
int CNavigationServiceMessage::RequestCommandTransfer(int command, int value) {
    const int32_t nValue = value;
    return SendMessage(eNAVIGATIONSERVICE_REQUEST_COMMANDTRANSFER, command, &nValue, SizeOf<int32_t>(),
                       IPort::IPORT_INFINITE_TIMEOUT);
}

// Sends the full record of 136136 bytes whatever the behaviour uses of it, so data must point to a
// complete NavigationServiceUserData_t and not to a shorter behaviour record.
int CNavigationServiceMessage::RequestBehaviorTransfer(int behaviour, NavigationServiceUserData_t* data) {
    if (data == nullptr)
        return -1;
    return SendMessage(eNAVIGATIONSERVICE_REQUEST_BEHAVIORTRANSFER, behaviour, data,
                       SizeOf<NavigationServiceUserData_t>(), IPort::IPORT_INFINITE_TIMEOUT);
}

int CNavigationServiceMessage::RequestJoyDriveMotionInstantly(int velocity, int angularVelocity) {
    // Zeroing the record first gives the reserved half-word and the unused parameter words a
    // defined value on the wire.
    NavigationGenericBehaviorParam_t stParam = {};
    stParam.nGenericMotion = eGENERIC_JOY_DRIVE;
    // For this motion the first parameter word stays 0; velocity and angular velocity take the
    // second and third.
    stParam.anParam[1] = velocity;
    stParam.anParam[2] = angularVelocity;
    return SendMessage(eNAVIGATIONSERVICE_REQUEST_JOYDRIVE, eBEHAVIOR_GENERIC, &stParam,
                       SizeOf<NavigationGenericBehaviorParam_t>(), IPort::IPORT_INFINITE_TIMEOUT);
}

int CNavigationServiceMessage::RequestTransferLogToBlackbox(const char* path) {
    const int nLength = WritePath(path);
    if (nLength < 0)
        return -1;
    // The text length is sent twice, as parameter and as payload length, unlike the map save and
    // load requests, whose parameter is 0.
    return SendRequest(eNAVIGATIONSERVICE_REQUEST_LOGTOBLACKBOX, nLength, nLength);
}

int CNavigationServiceMessage::StopBehavior(int datum) {
    const int32_t nDatum = datum;
    return SendBehavior(eBEHAVIOR_STOP, &nDatum, SizeOf<int32_t>());
}

// Uses only the three parameter words of the shared area record; the area and the flag go out as
// zero.
int CNavigationServiceMessage::Zigzag(int a1, int a2, int a3) {
    NavigationAreaBehaviorData_t stData = {};
    stData.anParam[0] = a1;
    stData.anParam[1] = a2;
    stData.anParam[2] = a3;
    return SendBehavior(eBEHAVIOR_ZIGZAG, &stData, SizeOf<NavigationAreaBehaviorData_t>());
}

// As for Zigzag, but with two words: the third parameter word is zero as well.
int CNavigationServiceMessage::Spot(int a1, int a2) {
    NavigationAreaBehaviorData_t stData = {};
    stData.anParam[0] = a1;
    stData.anParam[1] = a2;
    return SendBehavior(eBEHAVIOR_SPOT, &stData, SizeOf<NavigationAreaBehaviorData_t>());
}

// Sends at most NAVIGATION_MAXNUM_PATHFOLLOW points. A longer path is logged and shortened, not
// refused: of 250 points the first 100 go out and nCount says 100. The record keeps its full 812
// bytes for short paths too, with the unused points zero.
int CNavigationServiceMessage::PathFollowing(int count, XYInt32_t* points, int heading, bool checkDock) {
    if (count > NAVIGATION_MAXNUM_PATHFOLLOW) {
        DEBG_Print(eDEBG_INFO,
                   "[CNavigationServiceMessage] Received no. of path points is over "
                   "NAVIGATION_MAXNUM_PATHFOLLOW(100)!!! (%d)\n",
                   count);
        count = NAVIGATION_MAXNUM_PATHFOLLOW;
    }
    // A null pointer is accepted when there are no points to read; the heading and the dock flag
    // still go out then.
    if (count > 0 && points == nullptr)
        return -1;
    NavigationPathFollowingData_t stData = {};
    if (count > 0)
        memcpy(stData.astPoint, points, sizeof(XYInt32_t) * static_cast<size_t>(count));
    stData.nCount = count;
    stData.nHeading = heading;
    stData.bCheckDock = checkDock ? 1 : 0;
    return SendBehavior(eBEHAVIOR_PATH_FOLLOWING, &stData, SizeOf<NavigationPathFollowingData_t>());
}

int CNavigationServiceMessage::Docking(int mode) {
    const int32_t nMode = mode;
    return SendBehavior(eBEHAVIOR_DOCKING, &nMode, SizeOf<int32_t>());
}

int CNavigationServiceMessage::BackMoving(int distance, int angle, NavigationBackMovingMotion_t kind,
                                          int check) {
    // The values are matched to the fields by position, so this list must follow the order of
    // NavigationBackMovingData_t.
    const NavigationBackMovingData_t stData = {distance, angle, kind, check};
    return SendBehavior(eBEHAVIOR_BACK_MOVING, &stData, SizeOf<NavigationBackMovingData_t>());
}

// Takes a record the caller has laid out; SendGenericMotion ends here too. Which word means what
// depends on nGenericMotion, and that is not checked here.
int CNavigationServiceMessage::CommandGenericBehavior(NavigationGenericBehaviorParam_t* param) {
    if (param == nullptr)
        return -1;
    return SendBehavior(eBEHAVIOR_GENERIC, param, SizeOf<NavigationGenericBehaviorParam_t>());
}

int CNavigationServiceMessage::TrapEscape(int distToWall, int velocity, int responsePeriod, bool dockWatch) {
    NavigationTrapEscapeData_t stData = {};
    stData.nDistToWall = distToWall;
    stData.nVelocity = velocity;
    stData.nResponsePeriod = responsePeriod;
    // The flag is one byte on the wire, followed by three reserved bytes that the initialisation
    // above has zeroed.
    stData.bDockWatch = dockWatch ? 1 : 0;
    return SendBehavior(eBEHAVIOR_TRAP_ESCAPE, &stData, SizeOf<NavigationTrapEscapeData_t>());
}

int CNavigationServiceMessage::Diagnosis(int mode) {
    const int32_t nMode = mode;
    return SendBehavior(eBEHAVIOR_DIAGNOSIS, &nMode, SizeOf<int32_t>());
}

int CNavigationServiceMessage::Recovery(int angle, int velocity, int timeOut) {
    // There is no named record for this behaviour: the order of the array is the wire layout. The
    // same holds for Searching and ComeHere.
    const int32_t anData[3] = {angle, velocity, timeOut};
    return SendBehavior(eBEHAVIOR_RECOVERY, anData, SizeOf<decltype(anData)>());
}

// Of the three behaviours that share the area record, this is the one that fills the area and the
// flag; the third parameter word stays zero.
int CNavigationServiceMessage::Macro(int direction, int startDirection, Rectangular_t area, bool first) {
    NavigationAreaBehaviorData_t stData = {};
    stData.anParam[0] = direction;
    stData.anParam[1] = startDirection;
    stData.stArea = area;
    stData.bFlag = first ? 1 : 0;
    return SendBehavior(eBEHAVIOR_MACRO, &stData, SizeOf<NavigationAreaBehaviorData_t>());
}

int CNavigationServiceMessage::Searching(Direction_t direction, int timeOut) {
    const int32_t anData[2] = {direction, timeOut};
    return SendBehavior(eBEHAVIOR_SEARCHING, anData, SizeOf<decltype(anData)>());
}

int CNavigationServiceMessage::ComeHere(int angle, int move, int angularVelocity, int lineVelocity) {
    const int32_t anData[4] = {angle, move, angularVelocity, lineVelocity};
    return SendBehavior(eBEHAVIOR_COME_HERE, anData, SizeOf<decltype(anData)>());
}

// The arguments come in another order than the fields, so the record is filled by name. corners
// must point to at least NAVIGATION_NUM_SECTOR_CORNERS points, because the copy takes all five (40
// bytes) whatever the sector looks like.
int CNavigationServiceMessage::SectorWallFollowing(Rectangular_t sector, XYInt32_t* corners,
                                                   XYThetaInt32_t pose, int sectorSize, int direction,
                                                   int skip, bool dockWatch) {
    if (corners == nullptr)
        return -1;
    NavigationSectorWallFollowingData_t stData = {};
    stData.stSector = sector;
    stData.nDirection = direction;
    stData.nSectorSize = sectorSize;
    memcpy(stData.astCorner, corners, sizeof(stData.astCorner));
    stData.stPose = pose;
    stData.nSkip = skip;
    stData.bDockWatch = dockWatch ? 1 : 0;
    return SendBehavior(eBEHAVIOR_SECTOR_WALL_FOLLOWING, &stData,
                        SizeOf<NavigationSectorWallFollowingData_t>());
}

int CNavigationServiceMessage::SectorZigzag(Rectangular_t rect, int longDirection, int mainDirection,
                                            int startDirection) {
    const NavigationSectorZigzagData_t stData = {rect, longDirection, mainDirection, startDirection};
    return SendBehavior(eBEHAVIOR_SECTOR_ZIGZAG, &stData, SizeOf<NavigationSectorZigzagData_t>());
}

// Packs the words of one motion into a generic record and leaves the rest zero. count must stay
// within the seven words of anParam, as the copy goes by count alone; with a count of 0 params is
// not read and may be null.
int CNavigationServiceMessage::SendGenericMotion(unsigned short motion, const int32_t* params, int count) {
    NavigationGenericBehaviorParam_t stParam = {};
    stParam.nGenericMotion = motion;
    std::copy(params, params + count, stParam.anParam);
    return CommandGenericBehavior(&stParam);
}

int CNavigationServiceMessage::GenericMotionMoveToAbsPose(XYInt32_t target, int a2, int a3, int a4, int a5,
                                                          int a6) {
    // The target takes the first two words, so this motion uses all seven and leaves no room for
    // another argument.
    const int32_t anParams[7] = {target.nXmm, target.nYmm, a2, a3, a4, a5, a6};
    return SendGenericMotion(eGENERIC_MOVE_TO_ABS_POSE, anParams, 7);
}

int CNavigationServiceMessage::GenericMotionRotateToAbsAngle(int a1, int a2, int a3) {
    const int32_t anParams[3] = {a1, a2, a3};
    return SendGenericMotion(eGENERIC_ROTATE_TO_ABS_ANGLE, anParams, 3);
}

int CNavigationServiceMessage::GenericMotionRotateToRelAngle(int a1, int a2, int a3) {
    const int32_t anParams[3] = {a1, a2, a3};
    return SendGenericMotion(eGENERIC_ROTATE_TO_REL_ANGLE, anParams, 3);
}

int CNavigationServiceMessage::GenericMotionMoveToRelPose(int a1, int a2, int a3) {
    const int32_t anParams[3] = {a1, a2, a3};
    return SendGenericMotion(eGENERIC_MOVE_TO_REL_POSE, anParams, 3);
}

int CNavigationServiceMessage::GenericMotionWallFollowing(int a1, int a2, int a3, int a4, bool a5, int a6) {
    // The fourth argument is placed before the third: a call with (1, 2, 3, 4, true, 6) sends the
    // words 1, 2, 4, 3, 1, 6. The array, not the argument list, is the order to keep.
    const int32_t anParams[6] = {a1, a2, a4, a3, a5 ? 1 : 0, a6};
    return SendGenericMotion(eGENERIC_WALL_FOLLOWING, anParams, 6);
}

// Test motions have no words of their own; the full 32-byte record is still sent, with just the
// motion number set.
int CNavigationServiceMessage::GenericMotionTestMode1() {
    return SendGenericMotion(eGENERIC_TEST_MODE_1, nullptr, 0);
}

int CNavigationServiceMessage::GenericMotionTestMode2() {
    return SendGenericMotion(eGENERIC_TEST_MODE_2, nullptr, 0);
}

// Pause and Resume share one message id and differ only in the parameter.
int CNavigationServiceMessage::Pause() {
    return SendRequest(eNAVIGATIONSERVICE_REQUEST_PAUSERESUME, kPause, 0);
}

int CNavigationServiceMessage::Resume() {
    return SendRequest(eNAVIGATIONSERVICE_REQUEST_PAUSERESUME, kResume, 0);
}

// Writes one value to a list of cells. At most NAVIGATION_MAXNUM_MAPEDIT cells fit; with a count
// of 60 the first 50 are sent and nCount says 50, without a log line, so a caller with more cells
// has to split them over several calls.
int CNavigationServiceMessage::SendMapEdit(XYInt32_t* cells, int value, int count) {
    count = std::min(count, NAVIGATION_MAXNUM_MAPEDIT);
    if (count > 0 && cells == nullptr)
        return -1;
    // The record is built directly in the payload, cleared first so that cells beyond nCount do
    // not carry remains of an earlier message.
    NavigationMapEditData_t* pstData = ClearedPayloadAs<NavigationMapEditData_t>(*this);
    if (pstData == nullptr)
        return -1;
    pstData->nCount = count;
    pstData->nValue = value;
    if (count > 0)
        memcpy(pstData->astCell, cells, sizeof(XYInt32_t) * static_cast<size_t>(count));
    return SendRequest(eNAVIGATIONSERVICE_REQUEST_MAPEDIT, 0, SizeOf<NavigationMapEditData_t>());
}

int CNavigationServiceMessage::ClearMap() {
    return SendRequest(eNAVIGATIONSERVICE_REQUEST_CLEARMAP, 0, 0);
}

int CNavigationServiceMessage::RotateMap(XYThetaFloat32_t* transform) {
    // The transform has to be in the payload before the send, since SendSyncRequest takes no
    // record and sends what lies there.
    if (transform == nullptr || SetPayload(transform, SizeOf<XYThetaFloat32_t>()) < 0)
        return -1;
    return SendSyncRequest(eNAVIGATIONSERVICE_REQUEST_ROTATEMAP, 0, SizeOf<XYThetaFloat32_t>());
}

int CNavigationServiceMessage::SendMapSave(const char* path) {
    const int nLength = WritePath(path);
    if (nLength < 0)
        return -1;
    return SendRequest(eNAVIGATIONSERVICE_REQUEST_MAPSAVE, 0, nLength);
}

// Any nonzero sync picks the synchronous path; both paths send the same id, parameter and payload.
int CNavigationServiceMessage::SendMapLoad(const char* path, int sync) {
    const int nLength = WritePath(path);
    if (nLength < 0)
        return -1;
    if (sync != 0)
        return SendSyncRequest(eNAVIGATIONSERVICE_REQUEST_MAPLOAD, 0, nLength);
    return SendRequest(eNAVIGATIONSERVICE_REQUEST_MAPLOAD, 0, nLength);
}

int CNavigationServiceMessage::SendMapLogging() {
    return SendSyncRequest(eNAVIGATIONSERVICE_REQUEST_MAPLOGGING, 0, 0);
}

// The cell value travels in the parameter, so there is no payload to prepare on either path.
int CNavigationServiceMessage::RequestClearCellValue(int value, int sync) {
    if (sync != 0)
        return SendSyncRequest(eNAVIGATIONSERVICE_REQUEST_CLEARCELLVALUE, value, 0);
    return SendRequest(eNAVIGATIONSERVICE_REQUEST_CLEARCELLVALUE, value, 0);
}

int CNavigationServiceMessage::RequestMappingEnable(int enable) {
    return SendRequest(eNAVIGATIONSERVICE_REQUEST_MAPPINGENABLE, enable, 0);
}

int CNavigationServiceMessage::SetCarpetMode(int mode) {
    return SendRequest(eNAVIGATIONSERVICE_REQUEST_CARPETMODE, mode, 0);
}

int CNavigationServiceMessage::SetLongRangeMappingMode(bool on) {
    return SendRequest(eNAVIGATIONSERVICE_REQUEST_LONGRANGEMAPPING, on ? 1 : 0, 0);
}

// Shared by the absolute and the relative form: the record is the same, and only the operation in
// the parameter says whether the pose is a position or a change to one.
int CNavigationServiceMessage::SendHomingPoint(int operation, int index, XYThetaInt32_t* pose) {
    if (pose == nullptr)
        return -1;
    const NavigationHomingPointData_t stData = {index, *pose};
    return SendMessage(eNAVIGATIONSERVICE_REQUEST_HOMINGPOINT, operation, &stData,
                       SizeOf<NavigationHomingPointData_t>(), IPort::IPORT_INFINITE_TIMEOUT);
}

int CNavigationServiceMessage::SetHomingPointAbsolute(int index, XYThetaInt32_t* pose) {
    return SendHomingPoint(eHOMING_SET_ABSOLUTE, index, pose);
}

int CNavigationServiceMessage::SetHomingPointRelative(int index, XYThetaInt32_t* delta) {
    return SendHomingPoint(eHOMING_SET_RELATIVE, index, delta);
}

// Needs no index or pose, hence the empty payload and the direct SendRequest instead of
// SendHomingPoint, which refuses a null pose.
int CNavigationServiceMessage::ResetHomingPoint() {
    return SendRequest(eNAVIGATIONSERVICE_REQUEST_HOMINGPOINT, eHOMING_RESET, 0);
}

int CNavigationServiceMessage::ResetHomingPointTopmost() {
    return SendRequest(eNAVIGATIONSERVICE_REQUEST_HOMINGPOINT, eHOMING_RESET_TOPMOST, 0);
}

// The value travels in the parameter; the 4 payload bytes carry nothing.
int CNavigationServiceMessage::SetUseOfSafeMode(int mode) {
    // Four payload bytes are sent although they mean nothing; without the clearing they would hold
    // remains of whatever message was built here before.
    ClearPayload();
    return SendRequest(eNAVIGATIONSERVICE_REQUEST_SAFEMODE, mode, SizeOf<int32_t>());
}

int CNavigationServiceMessage::SetDoorsillClimbingMotionEnable(int enable) {
    ClearPayload();
    return SendRequest(eNAVIGATIONSERVICE_REQUEST_DOORSILLCLIMBING, enable, SizeOf<int32_t>());
}

// Publishes a command together with the map, the robot pose and the homing poses. homingPoses must
// point to NAVIGATION_NUM_HOMING_POSES entries, as all four are copied. The full record goes out
// for a small map too; nMapSize tells the subscriber how much of acMap counts.
int CNavigationServiceMessage::PublishCommandTransfer(int command, int mode, CGridMap* map,
                                                      XYThetaInt32_t* robotPose,
                                                      XYThetaInt32_t* homingPoses) {
    if (map == nullptr || robotPose == nullptr || homingPoses == nullptr)
        return -1;
    NavigationCommandTransferData_t* pstData = ClearedPayloadAs<NavigationCommandTransferData_t>(*this);
    // The map is copied first because it is the step that can fail: a map too large for acMap ends
    // the call with nothing published, though the payload has already been cleared.
    if (pstData == nullptr || !CopyMap(map, &pstData->nMapSize, pstData->acMap))
        return -1;
    pstData->nCommand = command;
    pstData->nCommandType = mode;
    memcpy(pstData->astHomingPose, homingPoses, sizeof(pstData->astHomingPose));
    pstData->stRobotPose = *robotPose;
    return PublishMessage(kTopicCommandTransfer, eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER, 0,
                          SizeOf<NavigationCommandTransferData_t>());
}

// Carries the behaviour in the parameter and the record unchanged, the same split as
// RequestBehaviorTransfer, so a request's record can be passed on as it is.
int CNavigationServiceMessage::PublishBehaviorTransfer(int behaviour, NavigationServiceUserData_t* data) {
    if (data == nullptr || SetPayload(data, SizeOf<NavigationServiceUserData_t>()) < 0)
        return -1;
    return PublishMessage(kTopicBehaviorTransfer, eNAVIGATIONSERVICE_PUBLISH_BEHAVIORTRANSFER, behaviour,
                          SizeOf<NavigationServiceUserData_t>());
}

// Unlike the behaviour transfer, behaviour and status travel inside the record and the parameter
// is 0. As in PublishCommandTransfer, four homing poses are read and the map is copied before the
// other fields, so a map that does not fit publishes nothing.
int CNavigationServiceMessage::PublishResponseBehavior(int behaviour, int status, XYThetaInt32_t* homingPoses,
                                                       BehaviorData_t* data, CGridMap* map,
                                                       XYThetaInt32_t* robotPose, int accumulatedAngle,
                                                       int accumulatedDistance) {
    if (homingPoses == nullptr || data == nullptr || map == nullptr || robotPose == nullptr)
        return -1;
    NavigationResponseBehaviorData_t* pstData = ClearedPayloadAs<NavigationResponseBehaviorData_t>(*this);
    if (pstData == nullptr || !CopyMap(map, &pstData->nMapSize, pstData->acMap))
        return -1;
    pstData->nBehavior = behaviour;
    pstData->nStatus = status;
    memcpy(pstData->astHomingPose, homingPoses, sizeof(pstData->astHomingPose));
    pstData->stData = *data;
    pstData->stRobotPose = *robotPose;
    pstData->nAccumulatedAngle = accumulatedAngle;
    pstData->nAccumulatedDistance = accumulatedDistance;
    return PublishMessage(kTopicResponseBehavior, eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR, 0,
                          SizeOf<NavigationResponseBehaviorData_t>());
}

int CNavigationServiceMessage::PublishCheckPoint(XYThetaInt32_t pose) {
    if (SetPayload(&pose, SizeOf<XYThetaInt32_t>()) < 0)
        return -1;
    return PublishMessage(kTopicCheckPoint, eNAVIGATIONSERVICE_PUBLISH_CHECKPOINT, 0,
                          SizeOf<XYThetaInt32_t>());
}

int CNavigationServiceMessage::PublishDiagnosisResult(unsigned int result) {
    const uint32_t nResult = result;
    if (SetPayload(&nResult, SizeOf<uint32_t>()) < 0)
        return -1;
    return PublishMessage(kTopicDiagnosisResult, eNAVIGATIONSERVICE_PUBLISH_DIAGNOSISRESULT, 0,
                          SizeOf<uint32_t>());
}

// The state is the parameter itself; subscribers get no payload with it.
int CNavigationServiceMessage::PublishAutoDocking(int state) {
    return PublishMessage(kTopicAutoDocking, eNAVIGATIONSERVICE_PUBLISH_AUTODOCKING, state, 0);
}

// Publishes an 11 by 11 sample of the map centred on the robot, or a message without cells when
// the map or the pose is missing.
int CNavigationServiceMessage::PublishAroundState(CGridMap* map, XYThetaInt32_t* pose, int value) {
    // Without a topic id the call ends here, before the 121 cells are looked up.
    if (CPortMap::GetInstance()->GetTopicId(kTopicAroundState) == 0)
        return -1;
    // A missing map or pose is still announced, with kAroundStateNoCells; value is not part of
    // that message.
    if (map == nullptr || pose == nullptr)
        return PublishMessage(kTopicAroundState, eNAVIGATIONSERVICE_PUBLISH_AROUNDSTATE, kAroundStateNoCells,
                              0);
    NavigationAroundStateData_t* pstData = ClearedPayloadAs<NavigationAroundStateData_t>(*this);
    if (pstData == nullptr)
        return -1;
    pstData->nState = value;
    pstData->nHeading = pose->nTheta;
    const int nCellMM = map->GetSizeCellMM();
    int nIndex = 0;
    // Steps one cell size at a time from the robot's position along the map axes; the sample is
    // not turned with the robot, whose heading is sent beside it. With 50 mm cells and the robot
    // at (1000, 2000), the first entry is the cell at (750, 1750), entry 60 is the robot's own and
    // entry 120, the last, is at (1250, 2250).
    for (int nRow = -NAVIGATION_AROUND_RADIUS; nRow <= NAVIGATION_AROUND_RADIUS; ++nRow) {
        for (int nColumn = -NAVIGATION_AROUND_RADIUS; nColumn <= NAVIGATION_AROUND_RADIUS; ++nColumn) {
            const XYInt32_t stCell = {pose->nXmm + nColumn * nCellMM, pose->nYmm + nRow * nCellMM};
            pstData->acCell[nIndex++] = AroundCellState(map->GetCellValue(stCell));
        }
    }
    return PublishMessage(kTopicAroundState, eNAVIGATIONSERVICE_PUBLISH_AROUNDSTATE, kAroundStateWithCells,
                          SizeOf<NavigationAroundStateData_t>());
}

// This and the following getters view the payload as one record type without converting it.
// Nothing here checks that the message is of that kind, so the caller must choose the getter by
// message id and, for behaviours, by the behaviour number in the parameter.
NavigationCommandTransferData_t* CNavigationServiceMessage::GetPublishDataTransfer() {
    return PayloadAs<NavigationCommandTransferData_t>(*this);
}

NavigationResponseBehaviorData_t* CNavigationServiceMessage::GetPublishDataResponse() {
    return PayloadAs<NavigationResponseBehaviorData_t>(*this);
}

XYThetaInt32_t* CNavigationServiceMessage::GetPublishDataCheckPoint() {
    return PayloadAs<XYThetaInt32_t>(*this);
}

// Same record type as GetSpotBehaviorDataPoint; only the behaviour number tells the two apart.
NavigationAreaBehaviorData_t* CNavigationServiceMessage::GetZZBehaviorDataPoint() {
    return PayloadAs<NavigationAreaBehaviorData_t>(*this);
}

NavigationAreaBehaviorData_t* CNavigationServiceMessage::GetSpotBehaviorDataPoint() {
    return PayloadAs<NavigationAreaBehaviorData_t>(*this);
}

// Only the first nCount points are meaningful; the sender leaves the others zero.
NavigationPathFollowingData_t* CNavigationServiceMessage::GetPathFollowingDataPoint() {
    return PayloadAs<NavigationPathFollowingData_t>(*this);
}

NavigationTrapEscapeData_t* CNavigationServiceMessage::GetTrapConditionDataPoint() {
    return PayloadAs<NavigationTrapEscapeData_t>(*this);
}

NavigationSectorWallFollowingData_t* CNavigationServiceMessage::GetSWFBehviorDataPoint() {
    return PayloadAs<NavigationSectorWallFollowingData_t>(*this);
}

NavigationSectorZigzagData_t* CNavigationServiceMessage::GetSZZBehviorDataPoint() {
    return PayloadAs<NavigationSectorZigzagData_t>(*this);
}

// nCount says how many cells of astCell to apply, all with the one nValue.
NavigationMapEditData_t* CNavigationServiceMessage::GetMapEditData() {
    return PayloadAs<NavigationMapEditData_t>(*this);
}

XYThetaFloat32_t* CNavigationServiceMessage::GetMapRotateTransform() {
    return PayloadAs<XYThetaFloat32_t>(*this);
}

// Reads the payload as text from its first byte and relies on the terminating zero that WritePath
// includes in the sent length.
const char* CNavigationServiceMessage::GetFilePathName() {
    return PayloadAs<char>(*this);
}
