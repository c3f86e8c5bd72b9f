/*
 * Drives one scripted simulator run from cleaning through the home command to docking, and then
 * judges the recorded trace. The script counts the packets it reads, so that the home command and
 * its plan complete become tick numbers, which later cut the homing leg out of the trace. Failed
 * drives and the docking status come from the behaviour responses received on the way. The
 * expectations work on the finished run only, comparing the driven leg with the ground truth's
 * shortest path and the final tick with the charging contacts.
 */
#include "planning_homing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>

#include "catalog/navigation_service_data.h"
#include "catalog/planning_service_message.h"
#include "planning_shortest_path.h"
#include "world/sim_world.h"

namespace {

constexpr int kPlannerZigzag = 1;
constexpr int kPlannerHoming = 3;
constexpr int kCommandStart = 0;
constexpr int kBehaviorPathFollowing = 3;
constexpr int kBehaviorDocking = 4;
constexpr int kStatusComplete = 3;
constexpr int kStatusDockDetected = 6;
// At 50 packets a second this is eight minutes, 24000 packets.
constexpr int kHomingPacketLimit = 8 * 60 * 50;
constexpr int kDockingPacketLimit = 3 * 60 * 50;
// What the scenario sends before the home command has arrived after these.
constexpr int kSettlePackets = 5;
constexpr double kPathFactor = 1.5;
// A short leg home is mostly the turn towards it and the robot's first metres of search.
constexpr double kTurnAllowanceMm = 300.0;

// The behaviour and status of a "ResponseBehavior" frame; -1 for a frame too short.
std::pair<int, int> Response(test_support::ReceivedFrame_t* frame) {
    AServiceMessage wrap = frame->Wrap();
    CNavigationServiceMessage message(&wrap);
    const NavigationResponseBehaviorData_t* response = message.GetPublishDataResponse();
    // The pair -1, -1 matches no behaviour the callers look for, so a short frame is passed over
    // without ending their loops.
    return response != nullptr
               ? std::make_pair(static_cast<int>(response->nBehavior), static_cast<int>(response->nStatus))
               : std::make_pair(-1, -1);
}

}  // namespace

HomingRun_t PLANNINGHOMING_Run(const std::string& caseName, const HomingScenario_t& scenario) {
    HomingRun_t out;
    MotionRunSetup_t setup{caseName, scenario.strRoom, "none", 0.0, true, true, true};
    setup.vecTester = scenario.vecTester;
    out.stRun = MOTIONRUN_Script(setup, [&](CMotionRun& run, std::string* error) {
        if (run.Navigation().RequestCommandTransfer(kPlannerZigzag, kCommandStart) < 0 ||
            !run.Packets(scenario.nCleaningPackets)) {
            *error = "the cleaning did not run";
            return false;
        }
        // The simulator runs at most the probe's few mailbox packets ahead of the test.
        out.nHomingTick = scenario.nCleaningPackets;
        if (scenario.fnBeforeHome) {
            const int read = scenario.fnBeforeHome(run, error);
            if (read < 0 || !run.Packets(kSettlePackets))
                return false;
            // Packets the scenario read itself must be counted too, or the tick would fall behind
            // the trace: 3000 cleaning packets, 40 read by the scenario and 5 to settle give tick
            // 3045.
            out.nHomingTick += read + kSettlePackets;
        }
        // Taken before the command goes out, so that a plan complete from an earlier command, such
        // as one the scenario sent itself, is not mistaken for this one's.
        const size_t from = run.NavigationFrameCount();
        if (run.Navigation().RequestCommandTransfer(kPlannerHoming, scenario.nHomeCommandType) < 0) {
            *error = "the home command did not go out";
            return false;
        }
        test_support::ReceivedFrame_t* complete = nullptr;
        // Polls with a limit of 0 and reads one packet between polls, so that `read` is the number
        // of packets since the home command when the plan complete is found.
        for (int read = 0; complete == nullptr; ++read) {
            complete = run.AwaitNavigation(ePLANNINGSERVICE_PUBLISH_PLAN_COMPLETE, 0, from);
            if (complete == nullptr && (read == kHomingPacketLimit || !run.Packets(1))) {
                *error = "no plan complete came from the homing planner";
                return false;
            }
            out.nHomeTick = out.nHomingTick + read;
        }
        out.nCondition = complete->nParam;
        out.stEnd = run.LastPacket();
        // Marks both the end of the frames searched for failed drives and the start of those
        // searched for the docking's end; it must be taken before the docking command.
        const size_t docking = run.NavigationFrameCount();
        std::set<const test_support::ReceivedFrame_t*> seen;
        for (size_t i = from; i < docking; ++i) {
            test_support::ReceivedFrame_t* frame =
                run.AwaitNavigation(eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR, 0, i);
            // The search from index i returns the next matching frame, so one at index 12 is found
            // from 10, 11 and 12 alike; the set lets it count once.
            if (frame == nullptr || !seen.insert(frame).second)
                continue;
            const auto [behavior, status] = Response(frame);
            // Statuses above complete (3) count as failures, except dock detected (6), which ends
            // a drive early because the beams were met: 4 counts, 6 does not.
            out.nFailedDrives += behavior == kBehaviorPathFollowing && status > kStatusComplete &&
                                         status != kStatusDockDetected
                                     ? 1
                                     : 0;
        }
        // Without docking nDockingStatus keeps its -1.
        if (!scenario.bDock)
            return true;
        if (run.Navigation().Docking(0) < 0) {
            *error = "the docking command did not go out";
            return false;
        }
        for (size_t next = docking;;) {
            // The limit applies to each wait for a response, not to the docking as a whole.
            test_support::ReceivedFrame_t* frame =
                run.AwaitNavigation(eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR, kDockingPacketLimit, next);
            if (frame == nullptr)
                return true;  // docking did not end: the expectations say so
            next = run.NavigationFrameCount();
            const auto [behavior, status] = Response(frame);
            // A docking that ended badly also stops the loop; its status is kept for the
            // expectations to compare with complete.
            if (behavior == kBehaviorDocking && status >= kStatusComplete) {
                out.nDockingStatus = status;
                return true;
            }
        }
    });
    return out;
}

int PLANNINGHOMING_SetHomeAtTheStart(CMotionRun& run, std::string* error) {
    XYThetaInt32_t start = {0, 0, 0};
    if (run.Navigation().SetHomingPointAbsolute(0, &start) < 0) {
        *error = "the homing point did not go out";
        return -1;
    }
    // No packets were read here, so the homing tick is not shifted.
    return 0;
}

HomingLeg_t PLANNINGHOMING_Leg(const HomingRun_t& run) {
    const std::vector<SimTraceTick_t>& trace = run.stRun.oRecord.Trace();
    HomingLeg_t leg;
    size_t start = 0;
    while (start < trace.size() && trace[start].nTick < run.nHomingTick)
        ++start;
    size_t home = start;
    // Stops on the last entry when the trace ends before the plan complete's tick, so `home` stays
    // a valid index.
    while (home + 1 < trace.size() && trace[home].nTick < run.nHomeTick)
        ++home;
    // True when the trace is empty or ends before the home command; the leg then stays all zero.
    if (home >= trace.size())
        return leg;
    for (size_t i = start + 1; i <= home; ++i)
        leg.dDriven += std::hypot(trace[i].dX - trace[i - 1].dX, trace[i].dY - trace[i - 1].dY);
    leg.stFrom = trace[start];
    leg.stTo = trace[home];
    return leg;
}

void PLANNINGHOMING_ExpectShortWayHomeAndDocked(const HomingRun_t& run, const std::string& room) {
    ASSERT_TRUE(run.stRun.bOk) << run.stRun.strError;
    EXPECT_EQ(run.nCondition, PLANNINGHOMING_CONDITION_HOME);
    const HomingLeg_t leg = PLANNINGHOMING_Leg(run);
    const double shortest =
        PLANNINGPATH_Shortest(room, leg.stFrom.dX, leg.stFrom.dY, leg.stTo.dX, leg.stTo.dY);
    std::printf(
        "homing: from (%.0f, %.0f) to (%.0f, %.0f), driven %.0f mm, shortest %.0f mm, straight %.0f mm; "
        "docking status %d\n",
        leg.stFrom.dX, leg.stFrom.dY, leg.stTo.dX, leg.stTo.dY, leg.dDriven, shortest,
        std::hypot(leg.stTo.dX - leg.stFrom.dX, leg.stTo.dY - leg.stFrom.dY), run.nDockingStatus);
    // Without a positive length the bound below would mean nothing. For a shortest way of 4000 mm
    // it allows 1.5 * 4000 + 300 = 6300 mm.
    ASSERT_GT(shortest, 0.0) << "no way home on the ground truth";
    EXPECT_LE(leg.dDriven, kPathFactor * shortest + kTurnAllowanceMm);
    PLANNINGHOMING_ExpectDocked(run);
}

void PLANNINGHOMING_ExpectDocked(const HomingRun_t& run) {
    EXPECT_EQ(run.nDockingStatus, kStatusComplete);
    // Guards the back() below, which is undefined on an empty trace.
    ASSERT_FALSE(run.stRun.oRecord.Trace().empty());
    EXPECT_TRUE((run.stRun.oRecord.Trace().back().nFlags & SIMTRACE_ON_CONTACTS) != 0)
        << "not on the charging contacts after homing and docking";
}

void PLANNINGHOMING_ExpectNoHarm(const HomingRun_t& run) {
    EXPECT_EQ(run.stRun.oRecord.Summary("penetrations"), 0.0);
    EXPECT_EQ(run.stRun.oRecord.Summary("falls"), 0.0);
}
