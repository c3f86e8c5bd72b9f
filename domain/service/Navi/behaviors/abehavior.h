#pragma once
// The members that every behaviour keeps: its number, the navigation map (not owned), the robot
// pose of the last sensor packet, a sender of motion commands from "/Navi" to "/Motion" and the
// result record published with its status. Initialize creates what is still missing, Finalize
// releases it, so a behaviour may be initialised again after a finalize.
#include "Navi/behaviors/ibehavior.h"

class CGridMap;
class CMotionServiceMessage;
struct SensorData_t;

class ABehavior : public IBehavior {
public:
    ABehavior(short number, CGridMap* map) : m_nBehaviorNumber(number), m_poGridMap(map) {}
    ~ABehavior() override;
    ABehavior(const ABehavior&) = delete;
    ABehavior& operator=(const ABehavior&) = delete;

    short GetID() override { return m_nBehaviorNumber; }
    int Initialize() override;
    int Finalize() override;
    XYThetaInt32_t* GetRobotPose() override { return m_pstRobotPose; }
    BehaviorData_t* GetData() override { return m_pstBehaviorData; }
    int SetMopAttachment(bool) override { return 0; }
    // Hands a behaviour command, a motion report or a sensor packet to its handler; every other
    // message leaves the behaviour as it is.
    int OnMessageHandler(AServiceMessage* message) override;

    // The sensor packet of a 0x303; null for any other message or a frame too short for one.
    static SensorData_t* GetSensorData(AServiceMessage* message);

protected:
    // The dispatch of OnMessageHandler; any other message gives `otherStatus`.
    int DispatchMessage(AServiceMessage* message, int otherStatus);
    virtual int HandleCommandBehavior(AServiceMessage*) { return eBEHAVIOR_STATUS_NONE; }
    virtual int HandlePublishMotionState(AServiceMessage*) { return eBEHAVIOR_STATUS_NONE; }
    virtual int HandlePublishDASSensorData(AServiceMessage*) { return eBEHAVIOR_STATUS_NONE; }
    // A sensor packet's pose goes into the pose record; the packet, or null for other messages.
    SensorData_t* CopyRobotPose(AServiceMessage* message);
    // The i32 payload word at `offset`; 0 when the frame does not hold it.
    static int ReadPayloadWord(AServiceMessage* message, int offset);

    CGridMap* GetGridMap() { return m_poGridMap; }
    CMotionServiceMessage* m_poMotionMessage = nullptr;
    XYThetaInt32_t* m_pstRobotPose = nullptr;
    BehaviorData_t* m_pstBehaviorData = nullptr;

private:
    short m_nBehaviorNumber;
    CGridMap* m_poGridMap;
};
