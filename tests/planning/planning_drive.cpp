/*
 * Passes the way points and the planner's name to the scenario driver through the run's setup, so
 * the script sends no command itself: it only waits for the plan complete and keeps that frame's
 * parameter as the condition.
 */
#include "planning_drive.h"

#include "catalog/planning_service_message.h"

PlanningDriveRun_t PLANNINGDRIVE_ThenClean(const std::string& caseName, const std::string& room,
                                           const std::vector<PlanningWayPoint_t>& points,
                                           const std::string& planner, int packetLimit) {
    PlanningDriveRun_t out;
    std::string wayPoints;
    // Each point becomes "x,y " in whole numbers, the cast cutting fractions towards zero: 1250.9
    // and -300.5 give "1250,-300 ".
    for (const PlanningWayPoint_t& point : points)
        wayPoints += std::to_string(static_cast<int>(point.dX)) + "," +
                     std::to_string(static_cast<int>(point.dY)) + " ";
    MotionRunSetup_t setup{caseName, room, "joystick", 0.0, true, true};
    setup.bPlanning = true;
    setup.vecTester = {{"JOYSTICK_WAY_POINTS", wayPoints}, {"PLANNER", planner}};
    out.stRun = MOTIONRUN_Script(setup, [&](CMotionRun& run, std::string* error) {
        test_support::ReceivedFrame_t* frame =
            run.AwaitNavigation(ePLANNINGSERVICE_PUBLISH_PLAN_COMPLETE, packetLimit);
        if (frame == nullptr) {
            *error = "no plan complete came";
            return false;
        }
        out.nCondition = frame->nParam;
        return true;
    });
    return out;
}
