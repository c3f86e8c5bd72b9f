#include "Planner/planner_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Planner/aplanner.h"
#include "Planner/planner_not_available.h"
#include "Planner/planner_test_support.h"
#include "catalog/navigation_service_message.h"
#include "catalog/planning_service_message.h"

using namespace planner_test;

namespace {

// Records its life, so that the order of the table's calls shows.
class CTracePlanner : public APlanner {
public:
    explicit CTracePlanner(short number) : APlanner(number) {}
    // Planner 3 writes "D3". GetID still works here because the base part is destroyed only after
    // this body.
    ~CTracePlanner() override { Trace().push_back("D" + std::to_string(GetID())); }
    int OnMessageHandler(AServiceMessage*) override { return 0; }
    const char* GetName() override { return "TRACE"; }
    int Initialize() override {
        Trace().push_back("I" + std::to_string(GetID()));
        return 0;
    }
    int Finalize() override {
        Trace().push_back("F" + std::to_string(GetID()));
        return 0;
    }
    static std::vector<std::string>& Trace() {
        // The list belongs to no single planner, so entries written by destructors can still be
        // read once the planners are gone.
        static std::vector<std::string> s_vecTrace;
        return s_vecTrace;
    }
};

IPlanner* MakeTracePlanner(short number) {
    return new CTracePlanner(number);
}

class PlannerTableTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetUpPlannerPortMap(); }
    void SetUp() override {
        DrainAll();
        CTracePlanner::Trace().clear();
        // A number without a factory is saved as null, and registering null in TearDown leaves it
        // without one again.
        for (int n = 0; n < ePLANNER_COUNT; ++n)
            m_apfnSaved[n] = CPlannerRegistration::GetFactory(n);
    }
    void TearDown() override {
        for (int n = 0; n < ePLANNER_COUNT; ++n)
            CPlannerRegistration(n, m_apfnSaved[n]);
        DrainAll();
    }

    PlannerFactory_t m_apfnSaved[ePLANNER_COUNT] = {};
};

TEST_F(PlannerTableTest, EntriesNameEachPlannerNumber) {
    struct Case {
        int nNumber;
        const char* pcClass;
        const char* pcName;
    };
    const Case astCases[] = {
        {ePLANNER_STOP, "CStopPlanner", "STOP"},    {ePLANNER_ZZ, "CZZPlanner", "ZZ"},
        {ePLANNER_SB, "CSBPlanner", "SB"},          {ePLANNER_HOMING, "CHomingPlanner", "HOMING"},
        {ePLANNER_MACRO, "CMacroPlanner", "MACRO"},
    };
    for (const Case& c : astCases) {
        const PlannerTableEntry_t* pstEntry = PLANNER_GetTableEntry(c.nNumber);
        ASSERT_NE(pstEntry, nullptr) << c.nNumber;
        EXPECT_EQ(pstEntry->nNumber, c.nNumber);
        EXPECT_STREQ(pstEntry->pcClassName, c.pcClass);
        EXPECT_STREQ(pstEntry->pcNameText, c.pcName);
    }
    // Cut to 16 bits, 0x10001 would be 1, a valid number, so this value shows that the lookup
    // compares the whole int.
    for (int nInvalid : {-1, static_cast<int>(ePLANNER_COUNT), 0x10001})
        EXPECT_EQ(PLANNER_GetTableEntry(nInvalid), nullptr) << nInvalid;
}

TEST_F(PlannerTableTest, RegistrationKeepsTheLastFactoryOfANumber) {
    // The object is a temporary that is dropped at once; the registration made by its constructor
    // stays.
    CPlannerRegistration(ePLANNER_SB, &MakeTracePlanner);
    EXPECT_EQ(CPlannerRegistration::GetFactory(ePLANNER_SB), &MakeTracePlanner);
    EXPECT_TRUE(CPlannerTable::IsAvailable(ePLANNER_SB));
    CPlannerRegistration(ePLANNER_SB, nullptr);
    EXPECT_FALSE(CPlannerTable::IsAvailable(ePLANNER_SB));
    // Numbers outside the table register nothing.
    CPlannerRegistration(ePLANNER_COUNT, &MakeTracePlanner);
    CPlannerRegistration(-1, &MakeTracePlanner);
    EXPECT_EQ(CPlannerRegistration::GetFactory(ePLANNER_COUNT), nullptr);
    EXPECT_EQ(CPlannerRegistration::GetFactory(-1), nullptr);
}

TEST_F(PlannerTableTest, CreatesInNumberOrderAndStandsInForMissingPlanners) {
    CPlannerRegistration(ePLANNER_ZZ, &MakeTracePlanner);
    CPlannerRegistration(ePLANNER_SB, nullptr);
    CPlannerRegistration(ePLANNER_HOMING, &MakeTracePlanner);
    CPlannerRegistration(ePLANNER_MACRO, nullptr);
    CPlannerTable oTable;
    EXPECT_FALSE(oTable.IsCreated());
    EXPECT_EQ(oTable.Get(ePLANNER_STOP), nullptr);
    EXPECT_EQ(oTable.Create(), 2);
    EXPECT_TRUE(oTable.IsCreated());
    // ZZ is number 1 and HOMING number 3; the other planners never write to this list.
    EXPECT_EQ(CTracePlanner::Trace(), (std::vector<std::string>{"I1", "I3"}));
    for (int n = 0; n < ePLANNER_COUNT; ++n) {
        ASSERT_NE(oTable.Get(n), nullptr) << n;
        EXPECT_EQ(oTable.Get(n)->GetID(), n);
    }
    EXPECT_STREQ(oTable.Get(ePLANNER_STOP)->GetName(), "STOP");
    EXPECT_STREQ(oTable.Get(ePLANNER_SB)->GetName(), "SB");
    EXPECT_STREQ(oTable.Get(ePLANNER_MACRO)->GetName(), "MACRO");
    EXPECT_NE(dynamic_cast<CPlannerNotAvailable*>(oTable.Get(ePLANNER_SB)), nullptr);
    EXPECT_EQ(oTable.Get(ePLANNER_COUNT), nullptr);
    EXPECT_EQ(oTable.Get(-1), nullptr);

    // Every planner is finalized before the first is deleted.
    oTable.Destroy();
    EXPECT_EQ(CTracePlanner::Trace(), (std::vector<std::string>{"I1", "I3", "F1", "F3", "D1", "D3"}));
    EXPECT_FALSE(oTable.IsCreated());
    // The table is already empty, so this returns at once and the trace stays at six entries. The
    // destructor of oTable takes the same path at the end of the test.
    oTable.Destroy();
    EXPECT_EQ(CTracePlanner::Trace().size(), 6u);
}

TEST_F(PlannerTableTest, CreateAgainReplacesThePlanners) {
    CPlannerRegistration(ePLANNER_ZZ, &MakeTracePlanner);
    CPlannerTable oTable;
    oTable.Create();
    oTable.Create();
    // The second Create finalizes and deletes the first ZZ planner before it makes the new one,
    // hence F1 and D1 between the two I1 entries. The new planner is still alive here; its own F1
    // and D1 follow only when oTable is destroyed.
    EXPECT_EQ(CTracePlanner::Trace(), (std::vector<std::string>{"I1", "F1", "D1", "I1"}));
}

// A stand-in ends its command at once: it reports the plan's end with the number's exception
// condition and hands control back; other messages only end it.
TEST_F(PlannerTableTest, StandInEndsItsCommandWithTheExceptionCondition) {
    struct Case {
        int nNumber;
        int nCondition;  // -1: nothing published
    };
    const Case astCases[] = {
        {ePLANNER_STOP, -1},
        {ePLANNER_ZZ, ePLANNINGSERVICE_ZZPLANENDING_ONEROUND},
        {ePLANNER_SB, ePLANNINGSERVICE_SBPLANENDING_ONEROUND},
        {ePLANNER_HOMING, ePLANNINGSERVICE_HOMINGPLANENDING_NOHOME},
        {ePLANNER_MACRO, ePLANNINGSERVICE_MACROPLANENDING_EXCEPTION},
    };
    const XYThetaInt32_t stPose = {0, 0, 0};
    for (const Case& c : astCases) {
        // Adds the planner number to failure messages from this pass of the loop.
        SCOPED_TRACE(c.nNumber);
        CPlannerNotAvailable oStandIn(*PLANNER_GetTableEntry(c.nNumber));
        ASSERT_EQ(oStandIn.Initialize(), 0);
        EXPECT_EQ(oStandIn.GetID(), c.nNumber);
        EXPECT_STREQ(oStandIn.GetName(), PLANNER_GetTableEntry(c.nNumber)->pcNameText);
        // One message that is not a transfer command and one that is: both must return the plan's
        // end, but only the transfer command may publish.
        PublishResponseBehavior(1, 3, nullptr, stPose);
        PublishCommandTransfer(c.nNumber, 0, nullptr, stPose);
        std::vector<int> vecResults;
        DeliverToPlanner([&](AServiceMessage* m) { vecResults.push_back(oStandIn.OnMessageHandler(m)); });
        EXPECT_EQ(vecResults, (std::vector<int>{ePLANNER_RESULT_PLAN_OVER, ePLANNER_RESULT_PLAN_OVER}));
        std::vector<ReceivedFrame_t> vecEvent = TakeAll("/Event");
        if (c.nCondition < 0) {
            EXPECT_TRUE(vecEvent.empty());
        } else {
            // Exactly one, although the handler ran twice.
            ASSERT_EQ(vecEvent.size(), 1u);
            EXPECT_EQ(vecEvent[0].nId, ePLANNINGSERVICE_PUBLISH_PLAN_COMPLETE);
            EXPECT_EQ(vecEvent[0].nParam, c.nCondition);
        }
        EXPECT_TRUE(TakeAll("/Navi").empty());
        // The destructor finalizes once more at the end of the pass, when the sender is already
        // null.
        EXPECT_EQ(oStandIn.Finalize(), 0);
    }
}

}  // namespace
