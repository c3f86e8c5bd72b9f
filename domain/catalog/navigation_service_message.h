#pragma once
// The contract of the navigation service "/Navi": cleaning commands and behaviour requests from
// the application, the event service and the planner; map operations; and the publications
// that carry a full copy of the navigation map to the planner.
//
// Requests are user frames sent without a time limit, except the marked synchronous calls,
// which return the navigation service's result. Every request and publication writes its whole
// payload: bytes it does not fill go out as zeros. Pointer arguments must not be null (-1,
// nothing sent), except where a method says otherwise.
#include "catalog/navigation_service_data.h"
#include "message/service_message.h"

class CGridMap;

enum eNavigationServiceMessage_t {
    eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER = 0x603,
    eNAVIGATIONSERVICE_PUBLISH_BEHAVIORTRANSFER = 0x604,
    eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR = 0x605,
    eNAVIGATIONSERVICE_PUBLISH_CHECKPOINT = 0x606,
    eNAVIGATIONSERVICE_PUBLISH_DIAGNOSISRESULT = 0x607,
    eNAVIGATIONSERVICE_PUBLISH_AUTODOCKING = 0x608,
    eNAVIGATIONSERVICE_REQUEST_COMMANDTRANSFER = 0x609,
    eNAVIGATIONSERVICE_REQUEST_BEHAVIORTRANSFER = 0x60A,
    eNAVIGATIONSERVICE_REQUEST_JOYDRIVE = 0x60B,
    eNAVIGATIONSERVICE_REQUEST_LOGTOBLACKBOX = 0x60C,
    eNAVIGATIONSERVICE_REQUEST_BEHAVIOR = 0x60D,
    eNAVIGATIONSERVICE_REQUEST_PAUSERESUME = 0x60E,
    eNAVIGATIONSERVICE_REQUEST_MAPEDIT = 0x60F,
    eNAVIGATIONSERVICE_REQUEST_CLEARMAP = 0x610,
    eNAVIGATIONSERVICE_REQUEST_ROTATEMAP = 0x611,
    eNAVIGATIONSERVICE_REQUEST_MAPSAVE = 0x612,
    eNAVIGATIONSERVICE_REQUEST_MAPLOAD = 0x613,
    eNAVIGATIONSERVICE_REQUEST_MAPLOGGING = 0x614,
    eNAVIGATIONSERVICE_REQUEST_CLEARCELLVALUE = 0x615,
    eNAVIGATIONSERVICE_REQUEST_MAPPINGENABLE = 0x616,
    eNAVIGATIONSERVICE_REQUEST_CARPETMODE = 0x617,
    eNAVIGATIONSERVICE_REQUEST_LONGRANGEMAPPING = 0x618,
    eNAVIGATIONSERVICE_REQUEST_HOMINGPOINT = 0x619,
    eNAVIGATIONSERVICE_REQUEST_SAFEMODE = 0x61A,
    eNAVIGATIONSERVICE_REQUEST_DOORSILLCLIMBING = 0x61B,
    eNAVIGATIONSERVICE_PUBLISH_AROUNDSTATE = 0x61C,
    eNAVIGATIONSERVICE_REQUEST_TEST = 0x61D,
};

class CNavigationServiceMessage : public AServiceMessage {
public:
    CNavigationServiceMessage(const char* sender, const char* receiver)
        : AServiceMessage(sender, receiver, NAVIGATION_PAYLOAD_SIZE) {}
    // Reads a received message in place.
    explicit CNavigationServiceMessage(AServiceMessage* message) : AServiceMessage(message) {}
    ~CNavigationServiceMessage() override = default;

    // Commands and behaviour transfers to the planner, passed on by "/Navi".
    int RequestCommandTransfer(int command, int value);
    int RequestBehaviorTransfer(int behaviour, NavigationServiceUserData_t* data);
    int RequestJoyDriveMotionInstantly(int velocity, int angularVelocity);
    // Parameter and payload length: the path, cut to 255 characters, with its zero.
    int RequestTransferLogToBlackbox(const char* path);

    // Behaviours (0x60D, parameter = behaviour number).
    int StopBehavior(int datum);
    int Zigzag(int a1, int a2, int a3);
    int Spot(int a1, int a2);
    // More than 100 points: the first 100 go out with count 100.
    int PathFollowing(int count, XYInt32_t* points, int heading, bool checkDock);
    int Docking(int mode);
    int BackMoving(int distance, int angle, NavigationBackMovingMotion_t kind, int check);
    int CommandGenericBehavior(NavigationGenericBehaviorParam_t* param);
    int TrapEscape(int distToWall, int velocity, int responsePeriod, bool dockWatch);
    int Diagnosis(int mode);
    int Recovery(int angle, int velocity, int timeOut);
    int Macro(int direction, int startDirection, Rectangular_t area, bool first);
    int Searching(Direction_t direction, int timeOut);
    int ComeHere(int angle, int move, int angularVelocity, int lineVelocity);
    // `corners`: five points.
    int SectorWallFollowing(Rectangular_t sector, XYInt32_t* corners, XYThetaInt32_t pose, int sectorSize,
                            int direction, int skip, bool dockWatch);
    int SectorZigzag(Rectangular_t rect, int longDirection, int mainDirection, int startDirection);

    // Generic behaviours, sent through CommandGenericBehavior.
    int GenericMotionMoveToAbsPose(XYInt32_t target, int a2, int a3, int a4, int a5, int a6);
    int GenericMotionRotateToAbsAngle(int a1, int a2, int a3);
    int GenericMotionRotateToRelAngle(int a1, int a2, int a3);
    int GenericMotionMoveToRelPose(int a1, int a2, int a3);
    // The third and fourth arguments travel crossed (fourth at 12, third at 16); the
    // behaviour reads them back the same way.
    int GenericMotionWallFollowing(int a1, int a2, int a3, int a4, bool a5, int a6);
    int GenericMotionTestMode1();
    int GenericMotionTestMode2();

    int Pause();
    int Resume();

    // Map operations. Paths are cut to 255 characters.
    // At most 50 cells; a count of 0 or less copies none.
    int SendMapEdit(XYInt32_t* cells, int value, int count);
    int ClearMap();
    int RotateMap(XYThetaFloat32_t* transform);  // synchronous
    int SendMapSave(const char* path);
    int SendMapLoad(const char* path, int sync);  // synchronous when `sync` is non-zero
    int SendMapLogging();                         // synchronous
    int RequestClearCellValue(int value, int sync);
    int RequestMappingEnable(int enable);
    int SetCarpetMode(int mode);
    int SetLongRangeMappingMode(bool on);

    // Homing points.
    int SetHomingPointAbsolute(int index, XYThetaInt32_t* pose);
    int SetHomingPointRelative(int index, XYThetaInt32_t* delta);
    int ResetHomingPoint();
    int ResetHomingPointTopmost();

    int SetUseOfSafeMode(int mode);
    int SetDoorsillClimbingMotionEnable(int enable);

    // Publications of "/Navi". The map publications copy the map buffer after its size and
    // refuse (-1) a map larger than the 1-byte navigation map.
    int PublishCommandTransfer(int command, int mode, CGridMap* map, XYThetaInt32_t* robotPose,
                               XYThetaInt32_t* homingPoses);
    int PublishBehaviorTransfer(int behaviour, NavigationServiceUserData_t* data);
    int PublishResponseBehavior(int behaviour, int status, XYThetaInt32_t* homingPoses, BehaviorData_t* data,
                                CGridMap* map, XYThetaInt32_t* robotPose, int accumulatedAngle,
                                int accumulatedDistance);
    int PublishCheckPoint(XYThetaInt32_t pose);
    int PublishDiagnosisResult(unsigned int result);
    int PublishAutoDocking(int state);
    // -1 when the port map has no topic "AroundState". A null map or pose publishes
    // parameter 0 without payload; otherwise parameter 1 and the 11 x 11 cells around the pose.
    int PublishAroundState(CGridMap* map, XYThetaInt32_t* pose, int value);

    // Readers of a received message: the payload, or null when the frame is too short for it.
    NavigationCommandTransferData_t* GetPublishDataTransfer();
    NavigationResponseBehaviorData_t* GetPublishDataResponse();
    XYThetaInt32_t* GetPublishDataCheckPoint();
    NavigationAreaBehaviorData_t* GetZZBehaviorDataPoint();
    NavigationAreaBehaviorData_t* GetSpotBehaviorDataPoint();
    NavigationPathFollowingData_t* GetPathFollowingDataPoint();
    NavigationTrapEscapeData_t* GetTrapConditionDataPoint();
    NavigationSectorWallFollowingData_t* GetSWFBehviorDataPoint();
    NavigationSectorZigzagData_t* GetSZZBehviorDataPoint();
    NavigationMapEditData_t* GetMapEditData();
    XYThetaFloat32_t* GetMapRotateTransform();
    const char* GetFilePathName();

private:
    int SendRequest(unsigned short id, int param, int payloadLength);
    int SendSyncRequest(unsigned short id, int param, int payloadLength);
    int SendBehavior(int behaviour, const void* record, int length);
    int SendGenericMotion(unsigned short motion, const int32_t* params, int count);
    // The path, cut to 255 characters, and its zero as the payload: the payload length, or -1.
    int WritePath(const char* path);
    int SendHomingPoint(int operation, int index, XYThetaInt32_t* pose);
};
