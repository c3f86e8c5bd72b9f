#pragma once
// SEARCHING (behaviour 11): looks for the charging dock when the homing planner does not know
// where it is. It turns to a commanded compass direction, drives that way until something stops
// it (normally a wall) and follows that wall with the wall on the right. It ends when the dock's
// signal is seen, when the wall following has brought it back to a place where it met a wall,
// after the commanded time, or when the wall following fails. A wall that turns out to be an
// island (circled clockwise and passed in the search direction) starts the search again.
#include <cstdint>

#include "Navi/behaviors/abehavior.h"
#include "library/geometry_types.h"

class CBehaviorSearching : public ABehavior {
public:
    enum eSearchingStep_t {
        eSEARCHING_STEP_FINISHED = 0,
        eSEARCHING_STEP_TRIGGER = 1,  // the next sensor record starts the turn
        eSEARCHING_STEP_ROTATION = 2,
        eSEARCHING_STEP_MOVETOWALL = 3,
        eSEARCHING_STEP_WALLFOLLOW = 4,
    };
    // Contacts kept; later contacts replace the oldest entry.
    static constexpr int MAX_CONTACTS = 10;
    // The accumulated heading before the first sensor record of a search.
    static constexpr int32_t NO_HEADING = 0x7fffffff;
    // First map-viewer id of the contact circles; one id per kept contact.
    static constexpr int CONTACT_DRAWING_ID = 79;

    CBehaviorSearching(short number, CGridMap* map) : ABehavior(number, map) {}

    // Every status that ends the search also removes the first contact circle.
    int OnMessageHandler(AServiceMessage* message) override;
    const char* GetName() override { return m_pcNameBehavior; }
    int Initialize() override;

    int GetStep() const { return m_nStep; }
    int GetContactCount() const { return m_nContactCount; }

    static const char* const m_pcNameBehavior;

private:
    // Direction and time-out of the command; the search restarts from the turn.
    int HandleCommandBehavior(AServiceMessage* message) override;
    // The motion report of the rotation, the drive or the wall following, by step.
    int HandlePublishMotionState(AServiceMessage* message) override;
    int HandlePublishDASSensorData(AServiceMessage* message) override;

    int StepTrigger();
    int StepRotation(int motionState);
    int StepMoveToWall(int motionState);
    int StepWallFollow(int motionState);
    // The wall-following step on a sensor record: island or end test.
    int StepWallFollowSensor();
    // 5 (after a stop) once the commanded time has passed, else 2.
    int CheckTimeOut();
    // Follows the robot's heading without wrapping it at full turns.
    void ComputeAngleAccumulated();
    bool CheckIsland();
    int CheckTerminateSearching();
    // 1 when the dock's near beams were seen in two records of a 20-record window or its far
    // beams in two records of a 50-record window; the windows are this behaviour's own.
    // `reset` (or a null word) empties them and returns 0.
    int CheckDockingSignal(unsigned char* word, int reset);
    // The table entry of contact number `contact` (0 first).
    static int ContactSlot(int contact) { return contact % MAX_CONTACTS; }
    int StoredContacts() const { return m_nContactCount < MAX_CONTACTS ? m_nContactCount : MAX_CONTACTS; }

    int16_t m_nStep = eSEARCHING_STEP_FINISHED;
    int32_t m_nTickCount = 0;
    int32_t m_nAccumulatedHeading = NO_HEADING;
    int32_t m_nWallFollowStartHeading = 0;
    int32_t m_anContactHeading[MAX_CONTACTS] = {};
    int32_t m_nAccumulatedDistance = 0;
    int32_t m_anContactDistance[MAX_CONTACTS] = {};
    Direction_t m_eDirection = eDIRECTION_UP;
    int32_t m_nTimeOut = 0;  // seconds; 0 = none
    int32_t m_nWallDistance = 0;
    XYThetaInt32_t m_stPreviousPose = {};
    XYThetaInt32_t m_astContactPoint[MAX_CONTACTS] = {};
    int32_t m_nContactCount = 0;
};
