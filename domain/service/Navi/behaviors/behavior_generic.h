#pragma once
// GENERIC (behaviour 6): starts one of eight generic motions on command (joystick driving,
// moves, rotations, wall following, the motion test modes) and ends when the motion does.
#include "Navi/behaviors/abehavior.h"

// Generic motion numbers of NavigationGenericBehaviorParam_t.
enum eGenericMotion_t {
    eGENERIC_MOTION_JOYDRIVE = 1,
    eGENERIC_MOTION_MOVE_TO_ABS_POSE = 2,
    eGENERIC_MOTION_ROTATE_TO_ABS_ANGLE = 3,
    eGENERIC_MOTION_ROTATE_TO_REL_ANGLE = 4,
    eGENERIC_MOTION_MOVE_TO_REL_POSE = 5,
    eGENERIC_MOTION_WALL_FOLLOWING = 6,
    eGENERIC_MOTION_TEST_MODE_1 = 7,
    eGENERIC_MOTION_TEST_MODE_2 = 8,
};

class CBehaviorGeneric : public ABehavior {
public:
    CBehaviorGeneric(short number, CGridMap* map) : ABehavior(number, map) {}

    int OnMessageHandler(AServiceMessage* message) override;
    const char* GetName() override { return m_pcNameBehavior; }
    int Initialize() override;

    static const char* const m_pcNameBehavior;

private:
    int HandleCommandBehavior(AServiceMessage* message) override;
    int HandlePublishMotionState(AServiceMessage* message) override;
    int HandlePublishSensorData(AServiceMessage* message);
    void HandleGenericJoydrive(const NavigationGenericBehaviorParam_t* param);
    void HandleGenericMoveToAbsPose(const NavigationGenericBehaviorParam_t* param);
    void HandleGenericRotateToAbsAngle(const NavigationGenericBehaviorParam_t* param);
    void HandleGenericRotateToRelAngle(const NavigationGenericBehaviorParam_t* param);
    void HandleGenericMoveToRelPose(const NavigationGenericBehaviorParam_t* param);
    void HandleGenericWallFollowing(const NavigationGenericBehaviorParam_t* param);

    int m_nMotionState = 0;
};
