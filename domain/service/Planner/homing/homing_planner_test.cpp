#include "Planner/homing/homing_planner.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Planner/homing/homing_planner_states.h"
#include "Planner/planner_table.h"
#include "Planner/planner_test_support.h"
#include "Planner/trap/trap_monitor.h"
#include "catalog/behavior_numbers.h"
#include "catalog/black_box_service_message.h"
#include "catalog/navigation_service_message.h"
#include "catalog/planning_service_message.h"
#include "library/grid_map.h"
#include "library/path_planner.h"

using namespace planner_test;

namespace {

using Rows = std::vector<std::string>;
using Texts = std::vector<std::string>;

constexpr int kUnset = 0x7fffffff;

// An open room; the row at y = 0 is floor, so the stand-in start point (550, 50) lies in it.
const Rows kRoom = {
    "##############", "#............#", "#............#",
    "#.R..........#", "#............#", "#............#",
};
// The robot in the top-left corner of a closed area of 3 x 5 cells; a second room beside it.
const Rows kTrapped = {
    "##########", "#R..#....#", "#...#....#", "#...#....#", "#...#....#", "#...#....#",
};
// The same with the wall between the two rooms opened.
const Rows kTrapOpened = {
    "##########", "#R..#....#", "#...#....#", "#........#", "#...#....#", "#...#....#",
};

XYThetaInt32_t Pose(XYInt32_t p, int theta = 0) {
    return XYThetaInt32_t{p.nXmm, p.nYmm, theta};
}

// Homing poses with `index` set to `pose`, the others unset.
struct HomingPoses_t {
    XYThetaInt32_t astPose[NAVIGATION_NUM_HOMING_POSES] = {
        {kUnset, 0, 0}, {kUnset, 0, 0}, {kUnset, 0, 0}, {kUnset, 0, 0}};
    HomingPoses_t() = default;
    HomingPoses_t(int index, XYThetaInt32_t pose) { astPose[index] = pose; }
};

// One line per request that reached "/Navi".
std::string Describe(const ReceivedFrame_t& f) {
    char acText[160];
    if (f.nId == eNAVIGATIONSERVICE_REQUEST_HOMINGPOINT) {
        snprintf(acText, sizeof(acText), "HOMINGPOINT op %d index %d (%d, %d, %d)", f.nParam, Word(f, 0),
                 Word(f, 4), Word(f, 8), Word(f, 12));
        return acText;
    }
    if (f.nId != eNAVIGATIONSERVICE_REQUEST_BEHAVIOR) {
        snprintf(acText, sizeof(acText), "MSG 0x%x %d", f.nId, f.nParam);
        return acText;
    }
    switch (f.nParam) {
        case eNAVIGATION_BEHAVIOR_STOP:
            snprintf(acText, sizeof(acText), "STOP %d", Word(f, 0));
            break;
        case eNAVIGATION_BEHAVIOR_PATHFOLLOWING: {
            const int nCount = Word(f, offsetof(NavigationPathFollowingData_t, nCount));
            const size_t nLast = 8 * static_cast<size_t>(nCount > 0 ? nCount - 1 : 0);
            snprintf(acText, sizeof(acText), "PATH to (%d, %d) heading %d dock %d", Word(f, nLast),
                     Word(f, nLast + 4), Word(f, offsetof(NavigationPathFollowingData_t, nHeading)),
                     f.vecPayload.at(offsetof(NavigationPathFollowingData_t, bCheckDock)));
            break;
        }
        case eNAVIGATION_BEHAVIOR_TRAP:
            snprintf(acText, sizeof(acText), "TRAP %d %d %d %d", Word(f, 0), Word(f, 4), Word(f, 8),
                     f.vecPayload.at(offsetof(NavigationTrapEscapeData_t, bDockWatch)));
            break;
        case eNAVIGATION_BEHAVIOR_SEARCHING:
            snprintf(acText, sizeof(acText), "SEARCH %d %d", Word(f, 0), Word(f, 4));
            break;
        default:
            snprintf(acText, sizeof(acText), "BEHAVIOUR %d", f.nParam);
            break;
    }
    return acText;
}

std::string PathTo(XYInt32_t p, int heading, int dock) {
    char acText[80];
    snprintf(acText, sizeof(acText), "PATH to (%d, %d) heading %d dock %d", p.nXmm, p.nYmm, heading, dock);
    return acText;
}

std::string Trap(int regionClass) {
    CTrapMonitor* poMonitor = CTrapMonitor::CreateInstance(nullptr);
    char acText[80];
    snprintf(acText, sizeof(acText), "TRAP %d %d %d 1", poMonitor->GetDistToWall(regionClass),
             poMonitor->GetDesiredV(regionClass), poMonitor->GetResponsePeriod());
    return acText;
}

class HomingPlannerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetUpPlannerPortMap(); }
    void SetUp() override {
        DrainAll();
        ASSERT_EQ(m_oPlanner.Initialize(), 0);
    }
    void TearDown() override {
        m_oPlanner.Finalize();
        CTrapMonitor::DestroyInstance();
        DrainAll();
    }

    // Hands every waiting frame to the planner; the result of the last one.
    int Deliver() {
        int nResult = -100;
        EXPECT_GE(DeliverToPlanner([&](AServiceMessage* m) { nResult = m_oPlanner.OnMessageHandler(m); }), 1);
        return nResult;
    }
    int Command(int type, const Rows& rows, const HomingPoses_t& homes = HomingPoses_t()) {
        m_stRobot = DrawCells(&m_oMap, rows);
        PublishCommandTransfer(ePLANNER_HOMING, type, &m_oMap, Pose(m_stRobot), homes.astPose);
        return Deliver();
    }
    int Respond(int behavior, int condition, XYInt32_t robot, const HomingPoses_t& homes = HomingPoses_t()) {
        PublishResponseBehavior(behavior, condition, &m_oMap, Pose(robot), {}, homes.astPose);
        return Deliver();
    }
    static Texts Requests() {
        Texts vecTexts;
        for (const ReceivedFrame_t& f : TakeAll("/Navi"))
            vecTexts.push_back(Describe(f));
        return vecTexts;
    }
    static std::vector<int> PlanStates() {
        std::vector<int> vecConditions;
        for (const ReceivedFrame_t& f : TakeAll("/Event", ePLANNINGSERVICE_PUBLISH_PLAN_COMPLETE))
            vecConditions.push_back(f.nParam);
        return vecConditions;
    }
    // "name: text" of each black-box record.
    static Texts BlackBox() {
        Texts vecTexts;
        for (const ReceivedFrame_t& f : TakeAll("/BlackBox", eBLACKBOX_LOG)) {
            const char* pcRecord = reinterpret_cast<const char*>(f.vecPayload.data());
            vecTexts.push_back(std::string(pcRecord + offsetof(BlackBoxLogHeader_t, m_acName)) + ":" +
                               std::string(pcRecord + offsetof(BlackBoxLogRecord_t, m_acText)));
        }
        return vecTexts;
    }
    // Fails a whole round of drives home from `robot`, each followed by the drive `home`; the
    // requests that follow the last failure.
    Texts FailRoundHome(XYInt32_t robot, const HomingPoses_t& homes, const Texts& home) {
        for (int i = 0; i + 1 < CStateHomingPlanning::HOME_DRIVES; ++i) {
            EXPECT_EQ(Respond(eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_EXCEPTION, robot, homes),
                      0);
            EXPECT_EQ(Requests(), home);
        }
        EXPECT_EQ(Respond(eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_EXCEPTION, robot, homes), 0);
        return Requests();
    }
    // Periodic responses of a trap escape in the small region of kTrapped until its monitor
    // times out; the requests of the last response.
    Texts TimeOutTheEscape(XYInt32_t robot, const HomingPoses_t& homes) {
        const int nChecks =
            CTrapMonitor::DEFAULT_TIMEOUT_SMALL_REGION_S / CTrapMonitor::DEFAULT_RESPONSE_PERIOD_S;
        for (int i = 1; i < nChecks; ++i)
            EXPECT_EQ(Respond(eNAVIGATION_BEHAVIOR_TRAP, eBEHAVIOR_STATUS_PERIODIC_RESPONSE, robot, homes),
                      0);
        Requests();
        BlackBox();
        EXPECT_EQ(Respond(eNAVIGATION_BEHAVIOR_TRAP, eBEHAVIOR_STATUS_PERIODIC_RESPONSE, robot, homes), 0);
        return Requests();
    }
    std::string StateName() {
        AStateHoming* poState = m_oPlanner.GetCurrentState();
        return poState == nullptr ? "none"
                                  : std::string(poState->GetNameState()) + "/" + poState->GetNameEvent();
    }

    CHomingPlanner m_oPlanner;
    CGridMap m_oMap{CGridMap::eGRIDMAP_CELL_1BYTE};
    XYInt32_t m_stRobot = {0, 0};
};

TEST_F(HomingPlannerTest, IsRegisteredAsPlannerThree) {
    PlannerFactory_t pfnFactory = CPlannerRegistration::GetFactory(ePLANNER_HOMING);
    ASSERT_NE(pfnFactory, nullptr);
    std::unique_ptr<IPlanner> poPlanner(pfnFactory(ePLANNER_HOMING));
    EXPECT_EQ(poPlanner->GetID(), ePLANNER_HOMING);
    EXPECT_STREQ(poPlanner->GetName(), "HOMING");
    EXPECT_NE(dynamic_cast<CHomingPlanner*>(poPlanner.get()), nullptr);
}

TEST_F(HomingPlannerTest, MessagesBeforeAnyCommandEndThePlan) {
    PublishResponseBehavior(eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_COMPLETE, nullptr,
                            {0, 0, 0});
    EXPECT_EQ(Deliver(), ePLANNER_RESULT_PLAN_OVER);
    EXPECT_TRUE(Requests().empty());
    EXPECT_TRUE(PlanStates().empty());
}

// How each command type starts, with no pose, only the start point, or a homing point known.
TEST_F(HomingPlannerTest, CommandTypesChooseTheEntry) {
    const XYInt32_t stStart = CellCentre(6, 1);
    const XYInt32_t stDock = CellCentre(12, 4);
    const std::string kStartPointHere = "HOMINGPOINT op 0 index 3 (250, 250, 0)";
    const std::string kSearchLeft = "SEARCH 4 900";  // below the room lies the most unexplored
    struct Case {
        int nType;
        int nIndex;  // -1: no pose set
        Texts vecRequests;
        std::vector<int> vecConditions;
        int nResult;
        std::string strState;
    } kCases[] = {
        {0, -1, {kStartPointHere}, {8}, 1, "ENDING/PLANNING_LOOKAROUND"},
        {0, 3, {}, {8}, 1, "ENDING/PLANNING_LOOKAROUND"},
        {4, 3, {}, {8}, 1, "ENDING/PLANNING_LOOKAROUND"},
        {0, 0, {PathTo(stDock, 90, 0)}, {}, 0, "PLANNING/PLANNING_MOVEHOME"},
        {4, 1, {PathTo(stDock, 90, 1)}, {}, 0, "PLANNING/PLANNING_MOVEHOME"},
        {2, 3, {kSearchLeft}, {}, 0, "SEARCHING/SEARCHING_SEARCHHOME"},
        {3, -1, {kStartPointHere, kSearchLeft}, {}, 0, "SEARCHING/SEARCHING_SEARCHHOME"},
        {3, 2, {PathTo(stDock, 90, 1)}, {}, 0, "PLANNING/PLANNING_MOVEHOME"},
        {1, 3, {PathTo(stStart, 90, 1)}, {}, 0, "PLANNING/PLANNING_MOVEHOME"},
        {1,
         -1,
         {"HOMINGPOINT op 0 index 3 (550, 50, 0)", PathTo(CellCentre(5, 0), 0, 1)},
         {},
         0,
         "PLANNING/PLANNING_MOVEHOME"},
        {5, 0, {}, {}, 1, "none"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE("type " + std::to_string(c.nType) + " index " + std::to_string(c.nIndex));
        HomingPoses_t stHomes;
        if (c.nIndex >= 0)
            stHomes.astPose[c.nIndex] = Pose(c.nIndex == 3 ? stStart : stDock, 9000);
        EXPECT_EQ(Command(c.nType, kRoom, stHomes), c.nResult);
        EXPECT_EQ(Requests(), c.vecRequests);
        EXPECT_EQ(PlanStates(), c.vecConditions);
        EXPECT_EQ(StateName(), c.strState);
    }
}

// A command type homing does not know must not run a state left from the plan before.
TEST_F(HomingPlannerTest, UnknownCommandTypeDoesNotRepeatTheLastEnd) {
    EXPECT_EQ(Command(0, kRoom, HomingPoses_t(3, Pose(CellCentre(6, 1)))), 1);
    EXPECT_EQ(PlanStates(), std::vector<int>{8});
    EXPECT_EQ(Command(5, kRoom, HomingPoses_t(3, Pose(CellCentre(6, 1)))), 1);
    EXPECT_TRUE(PlanStates().empty());
    EXPECT_TRUE(Requests().empty());
}

TEST_F(HomingPlannerTest, PathFollowingResponsesDecideTheArrival) {
    const XYInt32_t stDock = CellCentre(12, 4);
    const HomingPoses_t stHomes(1, Pose(stDock, 18000));
    struct Case {
        const char* pcName;
        int nBehavior;
        int nCondition;
        XYInt32_t stRobot;
        Texts vecRequests;
        std::vector<int> vecConditions;
        int nResult;
    } kCases[] = {
        {"arrived 1000 mm away", 3, 3, {stDock.nXmm - 1000, stDock.nYmm + 1000}, {}, {8}, 1},
        {"1001 mm away plans again", 3, 3, {stDock.nXmm - 1001, stDock.nYmm}, {"*"}, {}, 0},
        {"dock detected", 3, 6, CellCentre(5, 2), {}, {8}, 1},
        {"exception plans again", 3, 4, CellCentre(5, 2), {"*"}, {}, 0},
        {"time-out plans again", 3, 5, CellCentre(5, 2), {"*"}, {}, 0},
        {"periodic response", 3, 1, CellCentre(5, 2), {}, {}, 0},
        {"another behaviour", 11, 3, stDock, {}, {}, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pcName);
        ASSERT_EQ(Command(0, kRoom, stHomes), 0);
        ASSERT_EQ(Requests(), Texts{PathTo(stDock, 180, 1)});
        EXPECT_EQ(Respond(c.nBehavior, c.nCondition, c.stRobot, stHomes), c.nResult);
        Texts vecExpected = c.vecRequests;
        if (!vecExpected.empty())
            vecExpected = {PathTo(stDock, 180, 1)};
        EXPECT_EQ(Requests(), vecExpected);
        EXPECT_EQ(PlanStates(), c.vecConditions);
    }
}

// A homing pose on an obstacle of the map is passed over: the next known pose, or the stand-in
// start point, is driven to instead.
TEST_F(HomingPlannerTest, HomingPoseOnAnObstacleIsNeverDrivenTo) {
    const XYInt32_t stWall = CellCentre(0, 2);
    const XYInt32_t stDock = CellCentre(12, 4);
    const XYInt32_t stStart = CellCentre(6, 1);
    struct Case {
        const char* pcName;
        HomingPoses_t stHomes;
        Texts vecRequests;
    };
    HomingPoses_t stWallThenDock(0, Pose(stWall, 9000));
    stWallThenDock.astPose[1] = Pose(stDock, 18000);
    HomingPoses_t stWallThenStart(0, Pose(stWall, 9000));
    stWallThenStart.astPose[3] = Pose(stStart, 0);
    const Case kCases[] = {
        {"homing point free", HomingPoses_t(0, Pose(stDock, 9000)), {PathTo(stDock, 90, 0)}},
        {"homing point on the wall, centre signal pose next", stWallThenDock, {PathTo(stDock, 180, 1)}},
        {"homing point on the wall, start point next", stWallThenStart, {PathTo(stStart, 0, 1)}},
        {"only the homing point, on the wall",
         HomingPoses_t(0, Pose(stWall, 9000)),
         {"HOMINGPOINT op 0 index 3 (550, 50, 0)", PathTo(CellCentre(5, 0), 0, 1)}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pcName);
        EXPECT_EQ(Command(1, kRoom, c.stHomes), 0);
        EXPECT_EQ(Requests(), c.vecRequests);
        EXPECT_EQ(StateName(), "PLANNING/PLANNING_MOVEHOME");
    }
}

// Drives home that fail, or end far from home, are planned again from where the robot is, but
// the last failure that HOME_DRIVES allows gives way to the tomb, whose drives are bounded too;
// a round whose tomb is out of reach goes home again from where the robot stands, as one that
// reached its tomb does, and the last round's tomb ends the plan: the plan always ends.
TEST_F(HomingPlannerTest, FailingDrivesHomeEndAtTheTomb) {
    const XYInt32_t stDock = CellCentre(12, 4);
    const HomingPoses_t stHomes(1, Pose(stDock, 18000));
    const XYInt32_t stAway = CellCentre(1, 2);  // 1100 mm from home along x
    struct Case {
        const char* pcName;
        std::vector<int> vecConditions;  // of the drives home, repeated until HOME_DRIVES failed
    };
    const Case kCases[] = {
        {"exceptions", {4, 4, 4}},
        {"time-outs", {5, 5, 5}},
        {"complete far from home", {3, 3, 3}},
        {"mixed", {3, 5, 4}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pcName);
        ASSERT_EQ(Command(1, kRoom, stHomes), 0);
        ASSERT_EQ(Requests(), Texts{PathTo(stDock, 180, 1)});
        const auto Condition = [&c](int nDrive) { return c.vecConditions[nDrive % c.vecConditions.size()]; };
        const int nLast = CStateHomingPlanning::HOME_DRIVES - 1;
        for (int nRound = 1; nRound <= CStateHomingPlanning::HOME_ROUNDS; ++nRound) {
            SCOPED_TRACE(nRound);
            for (int i = 0; i < nLast; ++i) {
                EXPECT_EQ(Respond(eNAVIGATION_BEHAVIOR_PATHFOLLOWING, Condition(i), stAway, stHomes), 0);
                EXPECT_EQ(Requests(), Texts{PathTo(stDock, 180, 1)}) << "drive " << i + 2 << " goes home";
            }
            EXPECT_EQ(Respond(eNAVIGATION_BEHAVIOR_PATHFOLLOWING, Condition(nLast), stAway, stHomes), 0);
            const Texts vecTomb = Requests();
            ASSERT_EQ(vecTomb.size(), 1u);
            EXPECT_EQ(vecTomb[0].find("PATH to"), 0u);
            EXPECT_NE(vecTomb[0], PathTo(stDock, 180, 1))
                << "the drive after the last failure goes to the tomb";
            EXPECT_EQ(StateName(), "PLANNING/PLANNING_MOVETOMB");
            int nResult = 0;
            for (int nDrive = 0; nDrive < CStateHomingPlanning::TOMB_DRIVES && nResult == 0; ++nDrive)
                nResult =
                    Respond(eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_EXCEPTION, stAway, stHomes);
            if (nRound < CStateHomingPlanning::HOME_ROUNDS) {
                EXPECT_EQ(nResult, 0);
                const Texts vecAfter = Requests();  // the tomb's drives, then home
                ASSERT_FALSE(vecAfter.empty());
                EXPECT_EQ(vecAfter.back(), PathTo(stDock, 180, 1)) << "the tomb out of reach: home again";
                EXPECT_TRUE(PlanStates().empty());
            } else {
                EXPECT_EQ(nResult, 1);
                EXPECT_EQ(PlanStates(), std::vector<int>{10});
                Requests();
            }
        }
    }
}

// A tomb reached after a round of failed drives home plans home again from there, once: the
// round after it ends at the tomb for good.
TEST_F(HomingPlannerTest, TombReachedAfterFailedDrivesHomePlansHomeOnceMore) {
    const XYInt32_t stDock = CellCentre(12, 4);
    const HomingPoses_t stHomes(1, Pose(stDock, 18000));
    const XYInt32_t stAway = CellCentre(1, 2);
    const Texts vecHome{PathTo(stDock, 180, 1)};
    ASSERT_EQ(Command(1, kRoom, stHomes), 0);
    ASSERT_EQ(Requests(), vecHome);
    for (int nRound = 1; nRound <= CStateHomingPlanning::HOME_ROUNDS; ++nRound) {
        SCOPED_TRACE(nRound);
        const Texts vecTomb = FailRoundHome(stAway, stHomes, vecHome);
        ASSERT_EQ(vecTomb.size(), 1u);
        EXPECT_NE(vecTomb, vecHome) << "the round gave out: to the tomb";
        EXPECT_EQ(StateName(), "PLANNING/PLANNING_MOVETOMB");
        const int nResult =
            Respond(eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_COMPLETE, stAway, stHomes);
        if (nRound < CStateHomingPlanning::HOME_ROUNDS) {
            EXPECT_EQ(nResult, 0);
            EXPECT_EQ(Requests(), vecHome) << "from the tomb, home again";
            EXPECT_EQ(StateName(), "PLANNING/PLANNING_MOVEHOME");
        } else {
            EXPECT_EQ(nResult, 1);
            EXPECT_EQ(PlanStates(), std::vector<int>{10});
            EXPECT_EQ(Requests(), Texts{});
        }
    }
}

// A trap time-out (the cleaning plan's, handed over as a homing command) is a round that gave
// out: wherever its drive to the tomb ends, reached or given up, home is planned once more from
// there, and that round's own tomb ends the plan. A robot freed on its way to the tomb would
// otherwise stand there in standby with its dock in reach.
TEST_F(HomingPlannerTest, TrapTimeOutsTombPlansHomeOnceMore) {
    const XYInt32_t stDock = CellCentre(12, 4);
    const HomingPoses_t stHomes(1, Pose(stDock, 18000));
    const XYInt32_t stAway = CellCentre(1, 2);
    const Texts vecHome{PathTo(stDock, 180, 1)};
    const struct Case {
        const char* pcName;
        std::vector<int> vecTombDrives;  // how each drive to the tomb ends
    } kCases[] = {
        {"reached", {eBEHAVIOR_STATUS_COMPLETE}},
        {"reached on the second drive", {eBEHAVIOR_STATUS_EXCEPTION, eBEHAVIOR_STATUS_COMPLETE}},
        {"every drive fails",
         {eBEHAVIOR_STATUS_EXCEPTION, eBEHAVIOR_STATUS_TIMEOUT, eBEHAVIOR_STATUS_EXCEPTION}},
    };
    // The one request that follows is a drive to the tomb.
    const auto ExpectToTheTomb = [&](const Texts& vecRequests) {
        ASSERT_EQ(vecRequests.size(), 1u);
        EXPECT_EQ(vecRequests[0].find("PATH to"), 0u);
        EXPECT_NE(vecRequests, vecHome);
        EXPECT_EQ(StateName(), "PLANNING/PLANNING_MOVETOMB");
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pcName);
        ASSERT_EQ(Command(6, kRoom, stHomes), 0);
        ExpectToTheTomb(Requests());
        for (size_t i = 0; i + 1 < c.vecTombDrives.size(); ++i) {
            EXPECT_EQ(Respond(eNAVIGATION_BEHAVIOR_PATHFOLLOWING, c.vecTombDrives[i], stAway, stHomes), 0);
            ExpectToTheTomb(Requests());
        }
        EXPECT_EQ(Respond(eNAVIGATION_BEHAVIOR_PATHFOLLOWING, c.vecTombDrives.back(), stAway, stHomes), 0);
        EXPECT_EQ(Requests(), vecHome) << "from where the drive to the tomb ended, home again";
        EXPECT_TRUE(PlanStates().empty());

        ExpectToTheTomb(FailRoundHome(stAway, stHomes, vecHome));
        EXPECT_EQ(Respond(eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_COMPLETE, stAway, stHomes), 1);
        EXPECT_EQ(PlanStates(), std::vector<int>{10}) << "the last round's tomb ends the plan";
        EXPECT_TRUE(Requests().empty());
        BlackBox();
    }
}

// The last failure that HOME_DRIVES allows, within the arrival tolerance of home, ends the plan
// as an arrival (the docking then searches the dock from there), never at the tomb.
TEST_F(HomingPlannerTest, LastFailedDriveWithinReachOfHomeEndsAtHome) {
    const XYInt32_t stHome = CellCentre(12, 4);
    const XYInt32_t stNear = CellCentre(2, 1);  // 1000 mm from home along x, 300 mm along y
    const struct Case {
        const char* pcName;
        int nIndex;
        int nCondition;
        int nPlanState;
    } kCases[] = {
        {"centre-signal pose, exceptions", 1, eBEHAVIOR_STATUS_EXCEPTION, 8},
        {"centre-signal pose, time-outs", 1, eBEHAVIOR_STATUS_TIMEOUT, 8},
        {"start point", 3, eBEHAVIOR_STATUS_EXCEPTION, 9},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pcName);
        const HomingPoses_t stHomes(c.nIndex, Pose(stHome, 18000));
        ASSERT_EQ(Command(1, kRoom, stHomes), 0);
        Requests();
        int nResult = 0;
        int nDrives = 0;
        Texts vecLast;
        while (nResult == 0 && nDrives <= CStateHomingPlanning::HOME_DRIVES) {
            nResult = Respond(eNAVIGATION_BEHAVIOR_PATHFOLLOWING, c.nCondition, stNear, stHomes);
            vecLast = Requests();
            ++nDrives;
        }
        EXPECT_EQ(nResult, 1);
        EXPECT_EQ(nDrives, CStateHomingPlanning::HOME_DRIVES);
        EXPECT_EQ(vecLast, Texts{}) << "no drive to the tomb";
        EXPECT_EQ(PlanStates(), std::vector<int>{c.nPlanState});
        EXPECT_EQ(StateName(), "ENDING/PLANNING_COMPLETE");
        Requests();
    }
}

TEST_F(HomingPlannerTest, ArrivalAtTheStartPointEndsWithNoHome) {
    const XYInt32_t stStart = CellCentre(6, 1);
    const HomingPoses_t stHomes(3, Pose(stStart));
    ASSERT_EQ(Command(1, kRoom, stHomes), 0);
    EXPECT_EQ(Requests(), Texts{PathTo(stStart, 0, 1)});
    EXPECT_EQ(Respond(eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_COMPLETE, stStart, stHomes), 1);
    EXPECT_EQ(PlanStates(), std::vector<int>{9});
    EXPECT_EQ(StateName(), "ENDING/PLANNING_COMPLETE");
}

TEST_F(HomingPlannerTest, SearchingEndsAtTheDockOrGoesToTheStartPoint) {
    const XYInt32_t stStart = CellCentre(6, 1);
    const HomingPoses_t stHomes(3, Pose(stStart));
    struct Case {
        int nCondition;
        Texts vecRequests;
        std::vector<int> vecConditions;
        Texts vecLogs;
    } kCases[] = {
        {3, {PathTo(stStart, 0, 1)}, {}, {"DockNoSinal: 250, 250, 0, Homing"}},
        {4, {PathTo(stStart, 0, 1)}, {}, {"DockNoSinal: 250, 250, 0, Homing"}},
        {5, {PathTo(stStart, 0, 1)}, {}, {"DockNoSinal: 250, 250, 0, Homing"}},
        {6, {}, {8}, {}},
        {1, {}, {}, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.nCondition);
        ASSERT_EQ(Command(3, kRoom, stHomes), 0);
        ASSERT_EQ(Requests().size(), 1u);
        EXPECT_EQ(Respond(eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_COMPLETE, m_stRobot, stHomes),
                  0)
            << "a response of another behaviour changes nothing";
        Respond(eNAVIGATION_BEHAVIOR_SEARCHING, c.nCondition, m_stRobot, stHomes);
        EXPECT_EQ(Requests(), c.vecRequests);
        EXPECT_EQ(PlanStates(), c.vecConditions);
        EXPECT_EQ(BlackBox(), c.vecLogs);
    }
}

// No path home: the trap escape starts, is re-sent only when the region class changes, starts
// afresh after an exception, and ends when the dock shows up.
TEST_F(HomingPlannerTest, TrapEscapeFollowsTheMonitor) {
    const HomingPoses_t stHomes(0, Pose(CellCentre(7, 2)));
    EXPECT_EQ(Command(1, kTrapped, stHomes), 0);
    EXPECT_EQ(Requests(), Texts{Trap(-1)});
    EXPECT_EQ(BlackBox(), Texts{"TrapStateStarts: 150, 450, 0, Homing"});
    EXPECT_EQ(StateName(), "ESCAPING/ESCAPING_ESCAPETRAP");

    const XYInt32_t stRobot = m_stRobot;
    struct Periodic {
        Texts vecRequests;
        int nLastCondition;
    } kPeriodic[] = {{{Trap(-1)}, -1}, {{Trap(0)}, 0}, {{}, 0}, {{}, 0}};
    for (const Periodic& p : kPeriodic) {
        EXPECT_EQ(Respond(eNAVIGATION_BEHAVIOR_TRAP, eBEHAVIOR_STATUS_PERIODIC_RESPONSE, stRobot, stHomes),
                  0);
        EXPECT_EQ(Requests(), p.vecRequests);
        EXPECT_EQ(CStateHomingEscaping::GetLastHomingTrapCondition(), p.nLastCondition);
    }
    EXPECT_EQ(Respond(eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_EXCEPTION, stRobot, stHomes), 0);
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(Respond(eNAVIGATION_BEHAVIOR_TRAP, eBEHAVIOR_STATUS_EXCEPTION, stRobot, stHomes), 0);
    EXPECT_EQ(Requests(), Texts{Trap(-1)});
    EXPECT_EQ(BlackBox(), Texts{"TrapStateStarts: 150, 450, 0, Homing"});
    EXPECT_EQ(Respond(eNAVIGATION_BEHAVIOR_TRAP, eBEHAVIOR_STATUS_DOCKDETECTED, stRobot, stHomes), 1);
    EXPECT_EQ(PlanStates(), std::vector<int>{8});
    EXPECT_EQ(StateName(), "ENDING/ESCAPING_DOCKFOUND");
}

TEST_F(HomingPlannerTest, EscapedTrapGoesHome) {
    const XYInt32_t stHome = CellCentre(7, 2);
    const HomingPoses_t stHomes(2, Pose(stHome, 4500));
    ASSERT_EQ(Command(0, kTrapped, stHomes), 0);
    ASSERT_EQ(Requests(), Texts{Trap(-1)});
    DrawCells(&m_oMap, kTrapOpened);
    const XYInt32_t stRobot = CellCentre(3, 2);
    EXPECT_EQ(Respond(eNAVIGATION_BEHAVIOR_TRAP, eBEHAVIOR_STATUS_PERIODIC_RESPONSE, stRobot, stHomes), 0);
    EXPECT_EQ(Requests(), (Texts{"STOP 1", PathTo(stHome, 45, 1)}));
    const Texts vecLogs = BlackBox();
    ASSERT_EQ(vecLogs.size(), 2u);
    EXPECT_EQ(vecLogs[1], "TrapStateEnds: 350, 250, 0, Homing");
    EXPECT_EQ(StateName(), "PLANNING/PLANNING_MOVEHOME");
}

// A trap that times out sends the robot to the tomb position, the centre of its 3 x 5 area;
// a drive there that fails three times gives the round up where the robot stands: home is
// planned again from there (still shut in: a fresh escape), and the tomb of the second round's
// time-out ends the plan with the tomb condition.
TEST_F(HomingPlannerTest, TrapTimeOutDrivesToTheTomb) {
    const HomingPoses_t stHomes(0, Pose(CellCentre(7, 2)));
    ASSERT_EQ(Command(1, kTrapped, stHomes), 0);
    ASSERT_EQ(Requests(), Texts{Trap(-1)});
    BlackBox();
    const XYInt32_t stRobot = m_stRobot;
    const std::string kToTomb = PathTo(CellCentre(2, 2), 0, 0);
    for (int nRound = 1; nRound <= CStateHomingPlanning::HOME_ROUNDS; ++nRound) {
        SCOPED_TRACE(nRound);
        EXPECT_EQ(TimeOutTheEscape(stRobot, stHomes), (Texts{"STOP 1", kToTomb}));
        const Texts vecLogs = BlackBox();
        ASSERT_EQ(vecLogs.size(), 1u);
        EXPECT_NE(vecLogs[0].find("TomePosition:"), std::string::npos);
        EXPECT_NE(vecLogs[0].find(", 0, ScoreMax_13\n"), std::string::npos) << vecLogs[0];

        for (int nFailure = 1; nFailure <= 2; ++nFailure) {
            EXPECT_EQ(
                Respond(eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_EXCEPTION, stRobot, stHomes), 0);
            EXPECT_EQ(Requests(), Texts{kToTomb});
            EXPECT_TRUE(PlanStates().empty());
        }
        const int nResult =
            Respond(eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_TIMEOUT, stRobot, stHomes);
        if (nRound < CStateHomingPlanning::HOME_ROUNDS) {
            EXPECT_EQ(nResult, 0);
            EXPECT_EQ(Requests(), Texts{Trap(-1)}) << "home again from here: no path, a fresh escape";
            EXPECT_TRUE(PlanStates().empty());
        } else {
            EXPECT_EQ(nResult, 1);
            EXPECT_TRUE(Requests().empty());
            EXPECT_EQ(PlanStates(), std::vector<int>{10});
        }
    }
}

// The tomb of the last round ends the plan with the tomb condition, reached or not found; the
// trap time-out's own tomb, the first round's, plans home once more (shut in: an escape).
TEST_F(HomingPlannerTest, TombEndsWhenReachedOrNotFound) {
    const HomingPoses_t stHomes(0, Pose(CellCentre(7, 2)));
    const std::string kToTomb = PathTo(CellCentre(2, 2), 0, 0);
    ASSERT_EQ(Command(6, kTrapped, stHomes), 0);
    EXPECT_EQ(Requests(), Texts{kToTomb});
    for (int nRound = 1; nRound <= CStateHomingPlanning::HOME_ROUNDS; ++nRound) {
        SCOPED_TRACE(nRound);
        EXPECT_EQ(Respond(eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_PERIODIC_RESPONSE, m_stRobot,
                          stHomes),
                  0);
        const int nResult =
            Respond(eNAVIGATION_BEHAVIOR_PATHFOLLOWING, eBEHAVIOR_STATUS_COMPLETE, m_stRobot, stHomes);
        if (nRound < CStateHomingPlanning::HOME_ROUNDS) {
            EXPECT_EQ(nResult, 0);
            EXPECT_EQ(Requests(), Texts{Trap(-1)});
            EXPECT_TRUE(PlanStates().empty());
            EXPECT_EQ(TimeOutTheEscape(m_stRobot, stHomes), (Texts{"STOP 1", kToTomb}));
        } else {
            EXPECT_EQ(nResult, 1);
            EXPECT_EQ(PlanStates(), std::vector<int>{10});
        }
    }

    // A map without any node has no tomb and no path home: the escape of the second round times
    // out, and its tomb, not found either, ends the plan.
    CGridMap oEmpty(CGridMap::eGRIDMAP_CELL_1BYTE);
    PublishCommandTransfer(ePLANNER_HOMING, 6, &oEmpty, {250, 250, 0}, stHomes.astPose);
    EXPECT_EQ(Deliver(), 0);
    EXPECT_EQ(Requests(), Texts{Trap(-1)});
    EXPECT_TRUE(PlanStates().empty());
    int nResult = 0;
    for (int nCheck = 0; nCheck < 100 && nResult == 0; ++nCheck) {
        PublishResponseBehavior(eNAVIGATION_BEHAVIOR_TRAP, eBEHAVIOR_STATUS_PERIODIC_RESPONSE, &oEmpty,
                                {250, 250, 0}, {}, stHomes.astPose);
        nResult = Deliver();
    }
    EXPECT_EQ(nResult, 1);
    EXPECT_EQ(PlanStates(), std::vector<int>{10});
    Requests();
    BlackBox();
}

TEST_F(HomingPlannerTest, TombScoreCountsTheCellItselfInEveryRun) {
    ASSERT_EQ(Command(6, kTrapped, HomingPoses_t(0, Pose(CellCentre(7, 2)))), 0);
    Requests();
    CStateHomingPlanning* poPlanning =
        CStateHomingPlanning::CreateInstance(CStateHomingPlanning::ePLANNING_MOVETOMB);
    XYInt32_t stTomb = m_stRobot;
    ASSERT_TRUE(poPlanning->GetTombPosition(&stTomb));
    XYInt32_t stCell = {0, 0};
    m_oMap.GetQuantizedCenterPos(&stCell, stTomb);
    EXPECT_EQ(stCell.nXmm, CellCentre(2, 2).nXmm);
    EXPECT_EQ(stCell.nYmm, CellCentre(2, 2).nYmm);
    // The flood of GetTombPosition is still in the path planner: a corner's runs.
    CPathPlanner* poPlanner =
        CPathPlanner::CreateInstance(AStateHoming::GetManagedMessage()->poGridMap.get());
    Rectangular_t stRect;
    ASSERT_TRUE(m_oMap.GetGridMapRect(&stRect));
    const XYInt32_t stCorner = CellCentre(1, 4);
    struct Case {
        Direction_t eDirection;
        int nLength;
    } kCases[] = {{eDIRECTION_UP, 1},
                  {eDIRECTION_DOWN, 5},
                  {eDIRECTION_LEFT, 1},
                  {eDIRECTION_RIGHT, 3},
                  {eDIRECTION_UP_RIGHT, 0}};
    for (const Case& c : kCases)
        EXPECT_EQ(poPlanning->GetLengthReachable(poPlanner, &stCorner, &stRect, c.eDirection), c.nLength)
            << c.eDirection;
    BlackBox();
}

TEST_F(HomingPlannerTest, InvalidEventsAreStoredAndNamedByTheEndMark) {
    struct Case {
        AStateHoming* (*pfnCreate)(int);
        int nEvent;
        const char* pcName;
    } kCases[] = {
        {[](int e) -> AStateHoming* { return CStateHomingPlanning::CreateInstance(e); }, 10, "PLANNING_NULL"},
        {[](int e) -> AStateHoming* { return CStateHomingSearching::CreateInstance(e); }, 2,
         "SEARCHING_NULL"},
        {[](int e) -> AStateHoming* { return CStateHomingEscaping::CreateInstance(e); }, 7, "ESCAPING_NULL"},
        {[](int e) -> AStateHoming* { return CStateHomingEnding::CreateInstance(e); }, -1, "ENDING_NULL"},
        {[](int e) -> AStateHoming* { return CStateHomingEnding::CreateInstance(e); }, 5,
         "PLANNING_TOMBARRIVED"},
    };
    for (const Case& c : kCases) {
        AStateHoming* poState = c.pfnCreate(c.nEvent);
        EXPECT_EQ(poState->GetEvent(), c.nEvent);
        EXPECT_STREQ(poState->GetNameEvent(), c.pcName);
    }
    EXPECT_NE(AStateHoming::GetManagedMessage(), nullptr);
    m_oPlanner.Finalize();
    EXPECT_EQ(AStateHoming::GetManagedMessage(), nullptr);
}

// A monitor result outside its range is reported and handled like a region class.
TEST_F(HomingPlannerTest, InvalidMonitorResultSendsTheEscapeOnce) {
    ASSERT_EQ(Command(1, kTrapped, HomingPoses_t(0, Pose(CellCentre(7, 2)))), 0);
    ASSERT_EQ(Requests(), Texts{Trap(-1)});
    CStateHomingEscaping* poEscaping =
        CStateHomingEscaping::CreateInstance(CStateHomingEscaping::eESCAPING_ESCAPETRAP);
    EXPECT_EQ(poEscaping->DriveTrapEscape(eTRAP_MONITOR_ESCAPED_CLEANING), poEscaping);
    EXPECT_EQ(Requests(), Texts{Trap(eTRAP_MONITOR_ESCAPED_CLEANING)});
    EXPECT_EQ(poEscaping->DriveTrapEscape(eTRAP_MONITOR_ESCAPED_CLEANING), poEscaping);
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(poEscaping->GetContinue(), 0);
    BlackBox();
}

}  // namespace
