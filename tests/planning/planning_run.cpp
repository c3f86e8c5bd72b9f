/*
 * Starts one planner through the navigation service, waits for its plan complete and keeps the
 * condition it reports together with the simulator's record. The script fills the result while the
 * run is alive; the shared checks read it afterwards, so a test calls them on the returned value.
 */
#include "planning_run.h"

#include <gtest/gtest.h>

#include "catalog/planning_service_message.h"

namespace {

constexpr int kCommandStart = 0;

}  // namespace

PlanningRun_t PLANNINGRUN_Clean(const std::string& caseName, const std::string& room, int planner,
                                int packetLimit, const std::function<void(CMotionRun&)>& atComplete,
                                const std::vector<std::pair<std::string, std::string>>& tester) {
    PlanningRun_t out;
    MotionRunSetup_t setup{caseName, room, "none", 0.0, true, true};
    setup.bPlanning = true;
    setup.vecTester = tester;
    out.stRun = MOTIONRUN_Script(setup, [&](CMotionRun& run, std::string* error) {
        if (run.Navigation().RequestCommandTransfer(planner, kCommandStart) < 0) {
            *error = "the cleaning command did not go out";
            return false;
        }
        test_support::ReceivedFrame_t* frame =
            run.AwaitNavigation(ePLANNINGSERVICE_PUBLISH_PLAN_COMPLETE, packetLimit);
        if (frame == nullptr) {
            *error = "no plan complete came";
            return false;
        }
        // Stays -1 when the script fails earlier, which no planner's expected condition here
        // matches.
        out.nCondition = frame->nParam;
        // Called inside the script, while the run can still be queried or driven on; an empty
        // function is skipped.
        if (atComplete) {
            atComplete(run);
        }
        return true;
    });
    return out;
}

void PLANNINGRUN_ExpectComplete(const PlanningRun_t& run, int condition, const char* coverage, double least) {
    // Leaves this function at once on a failed run, so its figures are not judged as well.
    ASSERT_TRUE(run.stRun.bOk) << run.stRun.strError;
    EXPECT_EQ(run.nCondition, condition);
    const CSimRunRecord& record = run.stRun.oRecord;
    // A lockstep run repeats bit for bit; a figure off in one that lost its pace is the
    // machine's, not the robot's: the message says which it was.
    EXPECT_GT(record.Summary(coverage), least)
        << coverage << "; reproducible " << record.Summary("reproducible") << ", lockstep misses "
        << record.Summary("lockstep_misses") << ", pace restarts " << record.Summary("pace_restarts");
    EXPECT_EQ(record.Summary("penetrations"), 0.0);
    EXPECT_EQ(record.Summary("falls"), 0.0);
}
