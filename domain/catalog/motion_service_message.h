#pragma once
// Messages of the motion service "/Motion": the navigation behaviours and the application
// command motions with it and set its modes; it publishes its motion results on "MotionState"
// and its unrecovered wheel-drop, cliff and motor failures on "WheeldropMotionFail".
// Requests are user frames sent with time-out -1. Every payload byte that a command does not
// write goes out as 0.
#include <cstdint>

#include "library/geometry_types.h"
#include "message/service_message.h"

enum eMotionServiceMessage_t {
    eMOTIONSERVICE_MOTION_COMMAND = 0x203,  // parameter: the motion number
    eMOTIONSERVICE_REQUEST_MOTIONSTATE = 0x204,
    eMOTIONSERVICE_PAUSE = 0x205,
    eMOTIONSERVICE_RESUME = 0x206,
    eMOTIONSERVICE_SET_BUMPING = 0x207,
    eMOTIONSERVICE_PUBLISH_MOTIONSTATE = 0x208,
    eMOTIONSERVICE_PUBLISH_DOCKINGSTATIONSTATE = 0x209,
    eMOTIONSERVICE_PUBLISH_MOTIONFAIL = 0x20A,
    eMOTIONSERVICE_PUBLISH_REVERSESTATE = 0x20B,
    eMOTIONSERVICE_SET_SAFEMODE = 0x20C,
    eMOTIONSERVICE_SET_CLEANINGMODE = 0x20D,
    eMOTIONSERVICE_SET_MOPCONDITION = 0x20E,
    eMOTIONSERVICE_SET_SPOTMODE = 0x20F,
    eMOTIONSERVICE_SET_DOORSILLCLIMBINGMOTION = 0x210,
};

class CMotionServiceMessage : public AServiceMessage {
public:
    static constexpr int PAYLOAD_CAPACITY = 112;

    CMotionServiceMessage(const char* sender, const char* receiver)
        : AServiceMessage(sender, receiver, PAYLOAD_CAPACITY) {}
    // Reads a received message in place.
    explicit CMotionServiceMessage(AServiceMessage* message) : AServiceMessage(message) {}
    ~CMotionServiceMessage() override = default;

    // Motion commands, in motion-number order; the layouts are those the motions read.
    int Stop(int timeMs, int origin);
    int MoveByVelocity(int v, int w, int flag);
    int RotateToAbsoluteAngle(int angle, int wMax, int timeOut, int avoidanceMode,
                              int disabledEmergencyMotions, bool unwind);
    int RotateToRelativeAngle(int angle, int wMax, int timeOut, int avoidanceMode,
                              int disabledEmergencyMotions);
    int MoveByJoydrive(int v, int w);
    int FollowWall(int wallDistance, int vMax, int mode, int timeOut, int option, bool islandEscaping,
                   int start);
    int FollowLine(int startX, int startY, int endX, int endY, int rightMargin, int leftMargin, int vMax,
                   int avoidanceMode, int spare, int timeOut, int headingThreshold, bool sideChoice,
                   int approach, bool spareFlag);
    int MoveToAbsolutePose(int x, int y, int vMax, int wMax, int avoidanceMode, int spare,
                           int skipInitialTurn, int timeOut, bool sideChoice, int slowApproach,
                           bool spareFlag);
    // The same with the maximum angular velocity 45.
    int MoveToAbsolutePose(int x, int y, int vMax, int avoidanceMode, int spare, int skipInitialTurn,
                           int timeOut, bool sideChoice, int slowApproach, bool spareFlag);
    // Motion 8.
    int MoveToRelativePose(int forward, int lateral, int vMax, int avoidanceMode, int spare, int timeOut,
                           bool flag);
    // Motion 9, the move forward.
    int MoveToRelativePose(int distance, int speed, int timeOut, int disabledEmergencyMotions, int timedRun);
    int FollowArc(int centreX, int centreY, int startHeading, bool shrinking, int direction, int arcState,
                  int turns, int previousAngle, bool takePreviousAngle, int avoidanceMode, bool reinitialise);
    int DoBumpingMotion(int bumpBits, int avoidanceMode, bool allClear, bool option, int motionNumber);
    // `cliffWords`: the three floor-sensor words; null sends zeros.
    int DoCliffMotion(int avoidanceMode, const short* cliffWords, bool active, XYInt32_t sillStart,
                      int motionNumber, int fullManoeuvre);
    int DoWheelDropMotion(bool left, bool right, int avoidanceMode, int possible);
    // `cliffWords`: the three floor-sensor words; null sends zeros.
    int DoDoorsillMotion(int noClimb, int avoidanceMode, int motionState, const short* cliffWords,
                         bool active);
    int DoMotorErrorMotion();
    int FollowCircle(int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8, int a9, int a10);
    int StartTestMode1();
    int StartTestMode2();

    int RequestMotionState();
    int Pause();
    int Resume();
    int SetBumping(int value);
    // Mode settings: the value travels in the parameter, with a 4-byte payload of zeros.
    int SetSafeMode(int mode);
    int SetCleaningMode(int mode);
    int SetMopAttachmentCondition(int condition);
    int SetSpotMode(int mode);
    int SetDoorsillClimbingMotionEnable(int enable);

    // Publications of "/Motion".
    int PublishMotionState(int motion, int state);
    int PublishDockingStationState(int state);
    int PublishMotionFailure(int code);
    int PublishMotionReverseState(int motion, bool reversing);

    // Of a received report: the i32 at payload offset 0 (motion number, or the docking-station
    // state) and at offset 4 (motion state); 0 when the frame does not hold the word.
    int GetMotionID();
    int GetMotionState();
    int GetDockingStationState();

private:
    int ReadInt(int offset);
};
