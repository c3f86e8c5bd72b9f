/*
 * Tests the planning service through real mailboxes, with recording planners in place of planners
 * 1 to 4. The fixture swaps the planner factories, starts the service by its registered class name
 * and clears the frames that starting produces. A test then publishes as "/Navi" or "/SLAM", lets
 * Deliver run the service on the test's own thread and compares the active planner, the recorded
 * calls and the frames sent. Map rotations block on synchronous calls, so their fixture answers
 * from a second thread. Recorded calls and events are static and have to be reset between tests.
 */
#include "Planner/planning_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Planner/aplanner.h"
#include "Planner/planner_table.h"
#include "Planner/planner_test_support.h"
#include "catalog/behavior_numbers.h"
#include "catalog/navigation_service_message.h"
#include "catalog/planning_service_message.h"
#include "catalog/slam_service_message.h"
#include "config/port_map.h"
#include "debug/debug_buffer.h"
#include "osal/debug.h"
#include "registry/class_entry.h"
#include "service/current_service.h"
#include "support/debug_records.h"

using namespace planner_test;

namespace {

// One message as a planner saw it: the planner's number and the message id.
struct Call_t {
    int nPlanner;
    int nId;
};

// Stands in for planners 1 to 4: records what reaches it and answers as the test sets.
class CRecordingPlanner : public APlanner {
public:
    explicit CRecordingPlanner(short number) : APlanner(number) {}
    // GetID is still usable here, since the base class is destroyed after this body. The event
    // lets a test tell deletion from finalizing.
    ~CRecordingPlanner() override { Record("D"); }

    int OnMessageHandler(AServiceMessage* message) override {
        // Recorded before anything is published or returned, so the order of calls is the order in
        // which messages arrived.
        Calls().push_back({GetID(), message->GetMessageType()});
        if (s_anPublish[GetID()] >= 0 &&
            message->GetMessageType() == eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR) {
            // Sent while this planner is still active. The frame only waits in the mailbox and is
            // handled after this handler has returned its result.
            CPlanningServiceMessage oPlan("/Planner", "/Planner");
            oPlan.PublishPlanComplete(s_anPublish[GetID()]);
        }
        return s_anResult[GetID()];
    }
    const char* GetName() override { return "TEST"; }
    int Initialize() override {
        Record("I");
        return 0;
    }
    int Finalize() override {
        Record("F");
        return 0;
    }

    // Static, because the service creates and owns the planners: the records can be read without a
    // pointer to one and remain after the planners are deleted.
    static std::vector<Call_t>& Calls() {
        static std::vector<Call_t> s_vecCalls;
        return s_vecCalls;
    }
    static std::vector<std::string>& Events() {
        static std::vector<std::string> s_vecEvents;
        return s_vecEvents;
    }
    // Clears what earlier tests recorded and sets each planner to go on with its plan and publish
    // nothing.
    static void Reset() {
        Calls().clear();
        Events().clear();
        for (int i = 0; i < ePLANNER_COUNT; ++i) {
            s_anResult[i] = ePLANNER_RESULT_CONTINUE;
            s_anPublish[i] = -1;
        }
    }
    // Indexed by planner number, so one test can let planners answer differently.
    static int s_anResult[ePLANNER_COUNT];
    // Plan-complete condition published on a behaviour response; -1 none.
    static int s_anPublish[ePLANNER_COUNT];

private:
    // Joins the letter and the planner's number: "I" from planner 1 becomes "I1", "F" from planner
    // 4 becomes "F4".
    void Record(const char* what) { Events().push_back(what + std::to_string(GetID())); }
};

int CRecordingPlanner::s_anResult[ePLANNER_COUNT];
int CRecordingPlanner::s_anPublish[ePLANNER_COUNT];

// Three different values, so a mix-up of x, y and angle shows in the printed command text.
constexpr XYThetaInt32_t kPose = {1200, -300, 4500};

// "/Planner" as its service thread runs it: every frame comes out of its real mailbox, and what
// it sends lands in the mailboxes of "/Navi", "/SLAM" and, for "PlanState", "/Event".
class PlanningServiceTest : public ::testing::Test {
protected:
    // Runs once for each suite, so the derived fixture's suite calls it too; the port map itself
    // is built only once per process.
    static void SetUpTestSuite() { SetUpPlannerPortMap(); }

    void SetUp() override {
        DrainAll();
        CRecordingPlanner::Reset();
        // The factories have to be swapped before Start, which creates the planners. STOP is left
        // out, so the tests meet the real one.
        for (int n = ePLANNER_ZZ; n < ePLANNER_COUNT; ++n) {
            m_apfnSaved[n] = CPlannerRegistration::GetFactory(n);
            CPlannerRegistration(n, [](short number) -> IPlanner* { return new CRecordingPlanner(number); });
        }
        // Goes through the class registry, so the tests also depend on the service being
        // registered under this name.
        m_poService.reset(static_cast<CPlanningService*>(
            static_cast<IService*>(CClassEntry::GetClassForName("CPlanningService"))));
        ASSERT_NE(m_poService, nullptr);
        // The name has to be set before Start: OnInitialize gives it to the senders as their own,
        // and OnStart subscribes with it.
        m_poService->SetName("/Planner");
        // 1 << 18 is 262144 bytes, room for the records that the print test reads back later.
        m_poService->SetDebugBufferSize(1 << 18);
        ASSERT_EQ(m_poService->Start(), 0);
        (*m_poService->GetDebugBufferPtr())->SetSendLogEnable(1);
        // Its own subscription to "PlanState" comes back to it.
        EXPECT_EQ(Deliver(), 1);
        // Kept for the first test, which checks the subscription frames; for the other tests they
        // would be in the way.
        m_vecStartNavi = TakeAll("/Navi");
        m_vecStartSLAM = TakeAll("/SLAM");
        DrainAll();
    }
    void TearDown() override {
        // The recording planners are destroyed first, then the service. The saved factories go
        // back last, so tests outside this fixture get the real planners.
        m_poService->Finalize();
        m_poService.reset();
        // The service is deleted, so the thread's pointer to the current service must not keep
        // referring to it.
        tl_poService = nullptr;
        for (int n = ePLANNER_ZZ; n < ePLANNER_COUNT; ++n)
            CPlannerRegistration(n, m_apfnSaved[n]);
        DrainAll();
    }

    // Runs the service on the test's thread until its mailbox is empty, including messages it
    // sends itself meanwhile. The result counts those too.
    int Deliver() {
        return DeliverToPlanner([this](AServiceMessage* message) { m_poService->OnReceive(message); });
    }
    // Sends a command without a map of its own, so the shared empty one goes along, and handles
    // everything that follows from it.
    void Command(int command, int type) {
        PublishCommandTransfer(command, type, nullptr, kPose);
        Deliver();
    }
    int Active() { return m_poService->GetActivePlanner()->GetID(); }
    // Makes planner `number` active and forgets what that did.
    void Activate(int number) {
        // Type 0 is a new start, so zigzag and sector-based commands also request safe mode 0; the
        // drain below removes such frames.
        Command(number, 0);
        // On failure only this helper ends, with the mailboxes and calls left as they are; the
        // test itself goes on.
        ASSERT_EQ(Active(), number);
        DrainAll();
        CRecordingPlanner::Calls().clear();
    }
    // Hands over the recorded calls and forgets them, so each check sees only what happened since
    // the last one.
    std::vector<Call_t> Calls() {
        std::vector<Call_t> vecCalls = CRecordingPlanner::Calls();
        CRecordingPlanner::Calls().clear();
        return vecCalls;
    }

    std::unique_ptr<CPlanningService> m_poService;
    PlannerFactory_t m_apfnSaved[ePLANNER_COUNT] = {};
    std::vector<ReceivedFrame_t> m_vecStartNavi;
    std::vector<ReceivedFrame_t> m_vecStartSLAM;
};

// Follows one service through start, stop, reset and a second start, checking what each step sends
// and which planners it touches.
TEST_F(PlanningServiceTest, StartCreatesThePlannersInOrderAndSubscribes) {
    EXPECT_EQ(CRecordingPlanner::Events(), (std::vector<std::string>{"I1", "I2", "I3", "I4"}));
    EXPECT_EQ(Active(), ePLANNER_STOP);
    EXPECT_STREQ(m_poService->GetActivePlanner()->GetName(), "STOP");

    CPortMap* poMap = CPortMap::GetInstance();
    const int nSelf = poMap->GetServiceId("/Planner");
    // Frames and topics are compared by position, so the order in which OnStart subscribes is part
    // of what is checked.
    auto ExpectSubscriptions = [&](std::vector<ReceivedFrame_t>& frames, std::vector<const char*> topics) {
        ASSERT_EQ(frames.size(), topics.size());
        for (size_t i = 0; i < topics.size(); ++i) {
            EXPECT_EQ(frames[i].nType, eMSGTYPE_FRAME_SUBSCRIBE) << topics[i];
            AServiceMessage oFrame = frames[i].Wrap();
            EXPECT_EQ(oFrame.GetSubscribeBody()->m_nTopicId, poMap->GetTopicId(topics[i])) << topics[i];
            EXPECT_EQ(oFrame.GetSubscribeBody()->m_nSubscriberId, nSelf) << topics[i];
        }
    };
    ExpectSubscriptions(m_vecStartNavi,
                        {"CommandTransfer", "BehaviorTransfer", "ResponseBehavior", "CheckPoint"});
    ExpectSubscriptions(m_vecStartSLAM, {"SLAM_VCMapRotationEvent"});
    // The service's own subscription is looked up in the port map, because its frame was already
    // handled during SetUp.
    const std::vector<int> vecPlanState = poMap->GetSubscriberList(nSelf, poMap->GetTopicId("PlanState"));
    EXPECT_NE(std::find(vecPlanState.begin(), vecPlanState.end(), nSelf), vecPlanState.end());

    ASSERT_EQ(m_poService->OnStop(), 0);
    std::vector<ReceivedFrame_t> vecNavi = TakeAll("/Navi");
    ASSERT_EQ(vecNavi.size(), 4u);
    for (const ReceivedFrame_t& f : vecNavi)
        EXPECT_EQ(f.nType, eMSGTYPE_FRAME_UNSUBSCRIBE);
    EXPECT_EQ(TakeAll("/SLAM").size(), 1u);
    // The one frame is the service's own unsubscription from "PlanState", which has to be handled
    // before the list below changes.
    EXPECT_EQ(Deliver(), 1);
    const std::vector<int> vecAfter = poMap->GetSubscriberList(nSelf, poMap->GetTopicId("PlanState"));
    EXPECT_EQ(std::find(vecAfter.begin(), vecAfter.end(), nSelf), vecAfter.end());
    // Stop and reset keep the planners.
    EXPECT_EQ(m_poService->OnReset(), 0);
    // Still the four "I" events from the start: nothing was finalized, deleted or created again.
    EXPECT_EQ(CRecordingPlanner::Events().size(), 4u);
    // Subscribes again after the stop; Deliver then handles the "PlanState" frame that the service
    // sent to itself.
    m_poService->OnStart();
    Deliver();
}

TEST_F(PlanningServiceTest, FinalizeFinalizesEveryPlannerBeforeDeletingThem) {
    m_poService->Finalize();
    // Every "F" comes before the first "D", so no planner is deleted while another has yet to be
    // finalized.
    EXPECT_EQ(CRecordingPlanner::Events(), (std::vector<std::string>{"I1", "I2", "I3", "I4", "F1", "F2", "F3",
                                                                     "F4", "D1", "D2", "D3", "D4"}));
    EXPECT_EQ(m_poService->GetPlannerTable(), nullptr);
    EXPECT_EQ(m_poService->GetActivePlanner(), nullptr);
    m_poService->Finalize();  // a second finalize finds nothing to do
    // Four planners with three events each make 12; another finalize must add none.
    EXPECT_EQ(CRecordingPlanner::Events().size(), 12u);
}

// The command word picks the planner by its low 16 bits; STOP and HOMING are preceded by the
// stop behaviour, and the command type decides the use of safe mode.
TEST_F(PlanningServiceTest, CommandTransferSelectsThePlanner) {
    // Marks a frame that must not be sent; 0 cannot do so, as it is a valid safe mode value.
    constexpr int kNone = -100;
    struct Case {
        int nCommand;
        int nType;
        int nActive;
        bool bForwarded;  // reaches the recording planner
        int nStopDatum;
        int nSafeMode;
    };
    // 0x10001 picks planner 1 by its low 16 bits, yet the full word is not the zigzag command, so
    // safe mode is not touched. Command 7 with type 5 is invalid but still switches safe mode off,
    // because that happens before the number is checked. Homing with type 5 sends both frames.
    const Case astCases[] = {
        {ePLANNER_ZZ, 0, ePLANNER_ZZ, true, kNone, 0},
        {7, 0, ePLANNER_STOP, false, kNone, kNone},
        {0x10001, 0, ePLANNER_ZZ, true, kNone, kNone},
        {0xFFFF, 0, ePLANNER_STOP, false, kNone, kNone},
        {-3, 0, ePLANNER_STOP, false, kNone, kNone},
        {ePLANNER_HOMING, 6, ePLANNER_HOMING, true, 6, kNone},
        {ePLANNER_STOP, 4, ePLANNER_STOP, false, 4, kNone},
        {ePLANNER_ZZ, 5, ePLANNER_ZZ, true, kNone, 1},
        {ePLANNER_SB, 5, ePLANNER_SB, true, kNone, 2},
        {ePLANNER_MACRO, 5, ePLANNER_MACRO, true, kNone, 0},
        {ePLANNER_SB, 0, ePLANNER_SB, true, kNone, 0},
        {ePLANNER_MACRO, 0, ePLANNER_MACRO, true, kNone, kNone},
        {ePLANNER_ZZ, 2, ePLANNER_ZZ, true, kNone, kNone},
        {7, 5, ePLANNER_STOP, false, kNone, 0},
        {ePLANNER_HOMING, 5, ePLANNER_HOMING, true, 5, 0},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE("command " + std::to_string(c.nCommand) + " type " + std::to_string(c.nType));
        // Starting from macro makes a change to another planner visible, and each case begins with
        // empty mailboxes and no recorded calls.
        Activate(ePLANNER_MACRO);
        Command(c.nCommand, c.nType);
        EXPECT_EQ(Active(), c.nActive);
        const std::vector<Call_t> vecCalls = Calls();
        // STOP is not a recording planner, so a command that ends with STOP active must leave no
        // call.
        if (c.bForwarded) {
            ASSERT_EQ(vecCalls.size(), 1u);
            EXPECT_EQ(vecCalls[0].nPlanner, c.nActive);
            EXPECT_EQ(vecCalls[0].nId, eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER);
        } else {
            EXPECT_TRUE(vecCalls.empty());
        }
        std::vector<ReceivedFrame_t> vecNavi = TakeAll("/Navi");
        // Walks through the expected frames in sending order, safe mode before the stop behaviour.
        // The size check at the end shows that nothing else was sent.
        size_t nNext = 0;
        if (c.nSafeMode != kNone) {
            ASSERT_GT(vecNavi.size(), nNext);
            EXPECT_EQ(vecNavi[nNext].nId, eNAVIGATIONSERVICE_REQUEST_SAFEMODE);
            EXPECT_EQ(vecNavi[nNext].nParam, c.nSafeMode);
            ++nNext;
        }
        if (c.nStopDatum != kNone) {
            ASSERT_GT(vecNavi.size(), nNext);
            EXPECT_EQ(vecNavi[nNext].nId, eNAVIGATIONSERVICE_REQUEST_BEHAVIOR);
            EXPECT_EQ(vecNavi[nNext].nParam, eNAVIGATION_BEHAVIOR_STOP);
            EXPECT_EQ(Word(vecNavi[nNext], 0), c.nStopDatum);
            ++nNext;
        }
        EXPECT_EQ(vecNavi.size(), nNext);
    }
}

TEST_F(PlanningServiceTest, CommandClearsTheDrawingsAndInvalidOnesAreReported) {
    const int nLevel = debug_level;
    // Raised for the two commands so that the service's prints are recorded, and put back before
    // anything is checked.
    debug_level = eDEBG_INFO;
    Command(7, 0);
    Command(ePLANNER_ZZ, 0);
    debug_level = nLevel;
    // Reading takes the records out of the buffer: one read for both kinds.
    size_t nClears = 0;
    std::vector<std::string> vecPrints;
    for (const test_support::DebugRecord_t& r : test_support::ReadDebugRecords("/Planner")) {
        // The two kinds are told apart by tag; the payload of a print is read as a C string.
        if (r.strTag == "MBCLEARALLOBJ")
            ++nClears;
        else if (r.strTag == "DBGPRNT")
            vecPrints.emplace_back(reinterpret_cast<const char*>(r.vecPayload.data()));
    }
    // Both commands clear the drawings, the invalid one as well.
    EXPECT_EQ(nClears, 2u);
    auto Count = [&](const std::string& text) {
        return std::count(vecPrints.begin(), vecPrints.end(), text);
    };
    EXPECT_EQ(Count("\n[CPlanningService] Invalid Command = 7.. \n"), 1);
    EXPECT_EQ(Count("\n*** Planning: nCommand = 1 (1200, -300, 4500)***\n"), 1);
    // 1539 is 0x603, the id of a command transfer, printed once for each of the two commands.
    EXPECT_EQ(Count("\n*** CPlanningService MsgType = 1539 ***\n"), 2);
    // Only the zigzag command prints this. Command 7 has type 0 too, but is neither zigzag nor
    // sector-based.
    EXPECT_EQ(Count("\n[CPlanningService] Map reuse mode is disable.....\n"), 1);
}

// A command too short to hold its record cannot be read: it changes nothing.
TEST_F(PlanningServiceTest, ShortCommandTransferIsDropped) {
    Activate(ePLANNER_ZZ);
    // Two words, 8 bytes. Had they been acted on, homing with type 5 would be active and both a
    // safe mode and a stop request would have been sent.
    const int32_t anWords[2] = {ePLANNER_HOMING, 5};
    CLocalMessage oShort(eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER, 0, anWords, sizeof(anWords));
    m_poService->OnMessage(oShort.Get());
    EXPECT_EQ(Active(), ePLANNER_ZZ);
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(TakeAll("/Navi").empty());
}

// Behaviour transfers go to "/Navi" as requests with the transfer's words and end with STOP
// active; the planner never sees them.
TEST_F(PlanningServiceTest, BehaviourTransferRequestsTheBehaviour) {
    struct Case {
        int nBehavior;
        std::vector<int> vecWords;  // expected request payload words; empty: nothing sent
    };
    // The published words are 11, 22, 33 and 44 in each case, so the list shows how many of them a
    // request passes on and in which order. The last four behaviours have no request in the
    // service.
    const Case astCases[] = {
        {eNAVIGATION_BEHAVIOR_SPOT, {11, 22}},
        {eNAVIGATION_BEHAVIOR_DOCKING, {11}},
        {eNAVIGATION_BEHAVIOR_BACKMOVING, {11, 22, 33, 44}},
        {eNAVIGATION_BEHAVIOR_DIAGNOSIS, {11}},
        {eNAVIGATION_BEHAVIOR_RECOVERY, {11, 22, 33}},
        {eNAVIGATION_BEHAVIOR_COMEHERE, {11, 22, 33, 44}},
        {eNAVIGATION_BEHAVIOR_ZIGZAG, {}},
        {eNAVIGATION_BEHAVIOR_STOP, {}},
        {eNAVIGATION_BEHAVIOR_GENERIC, {}},
        {eNAVIGATION_BEHAVIOR_COUNT, {}},
    };
    for (const Case& c : astCases) {
        SCOPED_TRACE("behaviour " + std::to_string(c.nBehavior));
        // A recording planner has to be active, or a transfer wrongly passed on would leave no
        // trace.
        Activate(ePLANNER_ZZ);
        PublishBehaviorTransfer(c.nBehavior, {11, 22, 33, 44});
        Deliver();
        // STOP is active even after a behaviour that sends nothing.
        EXPECT_EQ(Active(), ePLANNER_STOP);
        EXPECT_TRUE(Calls().empty());
        std::vector<ReceivedFrame_t> vecNavi = TakeAll("/Navi");
        if (c.vecWords.empty()) {
            EXPECT_TRUE(vecNavi.empty());
            continue;
        }
        ASSERT_EQ(vecNavi.size(), 1u);
        EXPECT_EQ(vecNavi[0].nId, eNAVIGATIONSERVICE_REQUEST_BEHAVIOR);
        EXPECT_EQ(vecNavi[0].nParam, c.nBehavior);
        for (size_t i = 0; i < c.vecWords.size(); ++i)
            EXPECT_EQ(Word(vecNavi[0], 4 * i), c.vecWords[i]) << i;
    }
}

TEST_F(PlanningServiceTest, ShortBehaviourTransferSendsZerosForMissingWords) {
    // One word of 4 bytes, although a recovery takes three. The temporary vector lives until the
    // constructor has copied it.
    CLocalMessage oShort(eNAVIGATIONSERVICE_PUBLISH_BEHAVIORTRANSFER, eNAVIGATION_BEHAVIOR_RECOVERY,
                         std::vector<int32_t>{90}.data(), 4);
    // Handed straight to OnMessage, because the publishing helper sends complete records only.
    m_poService->OnMessage(oShort.Get());
    std::vector<ReceivedFrame_t> vecNavi = TakeAll("/Navi");
    ASSERT_EQ(vecNavi.size(), 1u);
    EXPECT_EQ(Word(vecNavi[0], 0), 90);
    EXPECT_EQ(Word(vecNavi[0], 4), 0);
    EXPECT_EQ(Word(vecNavi[0], 8), 0);
}

// A planner's "PlanState" comes back to the service, which switches safe mode off; a planner
// that ends its plan leaves STOP active, which ignores the next response.
TEST_F(PlanningServiceTest, EndOfPlanReturnsToStopAndSwitchesSafeModeOff) {
    Activate(ePLANNER_ZZ);
    // Neither "continue" nor "plan over", to show that the service compares with one value and
    // does not take any non-zero result as the end.
    CRecordingPlanner::s_anResult[ePLANNER_ZZ] = 2;
    PublishResponseBehavior(eNAVIGATION_BEHAVIOR_ZIGZAG, eBEHAVIOR_STATUS_PERIODIC_RESPONSE, nullptr, kPose);
    Deliver();
    EXPECT_EQ(Active(), ePLANNER_ZZ);  // only 1 ends the plan
    EXPECT_EQ(Calls().size(), 1u);

    CRecordingPlanner::s_anResult[ePLANNER_ZZ] = ePLANNER_RESULT_PLAN_OVER;
    // The planner publishes its completion first and then returns the end of the plan, so STOP is
    // already active when the "PlanState" frame is read.
    CRecordingPlanner::s_anPublish[ePLANNER_ZZ] = ePLANNINGSERVICE_ZZPLANENDING_COMPLETE;
    PublishResponseBehavior(eNAVIGATION_BEHAVIOR_ZIGZAG, eBEHAVIOR_STATUS_COMPLETE, nullptr, kPose);
    EXPECT_EQ(Deliver(), 2);  // the response, then the plan's own "PlanState"
    EXPECT_EQ(Active(), ePLANNER_STOP);
    const std::vector<Call_t> vecCalls = Calls();
    // The recording planner saw the response but not its own "PlanState", which went to STOP.
    ASSERT_EQ(vecCalls.size(), 1u);
    EXPECT_EQ(vecCalls[0].nId, eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR);
    std::vector<ReceivedFrame_t> vecNavi = TakeAll("/Navi");
    ASSERT_EQ(vecNavi.size(), 1u);
    EXPECT_EQ(vecNavi[0].nId, eNAVIGATIONSERVICE_REQUEST_SAFEMODE);
    EXPECT_EQ(vecNavi[0].nParam, 0);
    // "/Event" also subscribes to "PlanState", so it receives the condition the planner published.
    std::vector<ReceivedFrame_t> vecEvent = TakeAll("/Event", ePLANNINGSERVICE_PUBLISH_PLAN_COMPLETE);
    ASSERT_EQ(vecEvent.size(), 1u);
    EXPECT_EQ(vecEvent[0].nParam, ePLANNINGSERVICE_ZZPLANENDING_COMPLETE);

    // The recording planner would still publish and end its plan if it were called, so the empty
    // lists below show that STOP took the response.
    PublishResponseBehavior(eNAVIGATION_BEHAVIOR_ZIGZAG, eBEHAVIOR_STATUS_COMPLETE, nullptr, kPose);
    Deliver();
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(TakeAll("/Navi").empty());
    EXPECT_TRUE(TakeAll("/Event").empty());
}

TEST_F(PlanningServiceTest, OtherMessagesReachTheActivePlanner) {
    Activate(ePLANNER_HOMING);
    // Neither message has a case of its own in the service: both go to the active planner in the
    // order they were sent, and nothing goes to "/Navi".
    CNavigationServiceMessage("/Navi", "/Navi").PublishCheckPoint(kPose);
    CPlanningServiceMessage("/Planner", "/Planner").PublishPlanStatus(0);
    Deliver();
    const std::vector<Call_t> vecCalls = Calls();
    ASSERT_EQ(vecCalls.size(), 2u);
    EXPECT_EQ(vecCalls[0].nId, eNAVIGATIONSERVICE_PUBLISH_CHECKPOINT);
    // A plan status is not a plan completion, so no safe mode request follows.
    EXPECT_EQ(vecCalls[1].nId, ePLANNINGSERVICE_PUBLISH_PLAN_STATUS);
    EXPECT_TRUE(TakeAll("/Navi").empty());
}

// "/Navi" and "/SLAM" answer the synchronous calls of a map rotation on a thread of their own.
class MapRotationTest : public PlanningServiceTest {
protected:
    // Has to run before Deliver, which blocks in the synchronous calls. One thread can serve both
    // peers because the service calls "/Navi" first and "/SLAM" only after its answer.
    void StartAnswering() {
        m_oPeers = std::thread([this] {
            m_vecNavi = AnswerSyncCall("/Navi");
            m_vecSLAM = AnswerSyncCall("/SLAM");
        });
    }
    // The frame lists are written by the other thread and may be read only after this. A thread
    // that is not joined would also end the process when the fixture is destroyed.
    void JoinPeers() { m_oPeers.join(); }
    // Frames up to and including the first synchronous call, which is answered with 0.
    static std::vector<ReceivedFrame_t> AnswerSyncCall(const char* service) {
        std::vector<ReceivedFrame_t> vecFrames;
        for (;;) {
            // Waits up to 10 seconds, longer than the service's own 2, and gives up with what it
            // has, so a call that never comes cannot hang the join.
            ReceivedFrame_t stFrame = test_support::ReceiveMessage(service, 10000);
            if (stFrame.vecFrame.empty())
                return vecFrames;
            // Plain requests, such as the one that switches mapping off, are recorded but need no
            // answer.
            const bool bSync = stFrame.nType == eMSGTYPE_FRAME_SYNC_CALL;
            // Answered before the frame is moved into the list, since the answer needs its
            // contents.
            if (bSync)
                stFrame.Wrap().Ack(0);
            vecFrames.push_back(std::move(stFrame));
            if (bSync)
                return vecFrames;
        }
    }

    std::thread m_oPeers;
    std::vector<ReceivedFrame_t> m_vecNavi;
    std::vector<ReceivedFrame_t> m_vecSLAM;
};

TEST_F(MapRotationTest, ZigzagAndSectorPlannersRotateTheMapsThenSeeTheEvent) {
    for (int nPlanner : {ePLANNER_ZZ, ePLANNER_SB}) {
        SCOPED_TRACE(nPlanner);
        Activate(nPlanner);
        // The event only waits in the mailbox until Deliver, so the answering thread may start
        // after it is published.
        PublishMapRotationReady(XYThetaFloat32_t{250.0f, -40.0f, 12.5f});
        StartAnswering();
        Deliver();
        JoinPeers();
        // Mapping is switched off before the rotation is requested. A third frame would mean that
        // mapping was switched on before the acknowledgement.
        ASSERT_EQ(m_vecNavi.size(), 2u);
        EXPECT_EQ(m_vecNavi[0].nId, eNAVIGATIONSERVICE_REQUEST_MAPPINGENABLE);
        EXPECT_EQ(m_vecNavi[0].nParam, 0);
        EXPECT_EQ(m_vecNavi[1].nId, eNAVIGATIONSERVICE_REQUEST_ROTATEMAP);
        AServiceMessage oRotate = m_vecNavi[1].Wrap();
        const XYThetaFloat32_t* pstTransform = CNavigationServiceMessage(&oRotate).GetMapRotateTransform();
        ASSERT_NE(pstTransform, nullptr);
        // Three different values show that the transform of the event arrives unchanged and in the
        // same order.
        EXPECT_FLOAT_EQ(pstTransform->fXmm, 250.0f);
        EXPECT_FLOAT_EQ(pstTransform->fYmm, -40.0f);
        EXPECT_FLOAT_EQ(pstTransform->fTheta, 12.5f);
        ASSERT_EQ(m_vecSLAM.size(), 1u);
        EXPECT_EQ(m_vecSLAM[0].nType, eMSGTYPE_FRAME_SYNC_CALL);
        EXPECT_EQ(m_vecSLAM[0].nId, eSLAMSERVICE_REQUEST_VC_MAP_ROTATION_MSG);
        EXPECT_EQ(m_vecSLAM[0].nParam, 0);
        // The request carries no data, yet it is sent at full payload size.
        EXPECT_EQ(m_vecSLAM[0].nLength, SLAM_PAYLOAD_SIZE);
        const std::vector<Call_t> vecCalls = Calls();
        ASSERT_EQ(vecCalls.size(), 1u);
        // The planner gets the event itself, after both maps have been turned.
        EXPECT_EQ(vecCalls[0].nId, eSLAMSERVICE_PUBLISH_VC_MAP_ROTATION_READY_MSG);

        // Mapping comes back with the acknowledgement, which the planner sees as well.
        PublishMapRotationAck();
        Deliver();
        std::vector<ReceivedFrame_t> vecNavi = TakeAll("/Navi");
        ASSERT_EQ(vecNavi.size(), 1u);
        EXPECT_EQ(vecNavi[0].nId, eNAVIGATIONSERVICE_REQUEST_MAPPINGENABLE);
        EXPECT_EQ(vecNavi[0].nParam, 1);
        ASSERT_EQ(Calls().size(), 1u);
    }
}

TEST_F(MapRotationTest, OtherPlannersDropTheRotationEvent) {
    // The complement of the two planners above. The event stops before any request, so no peer has
    // to answer here.
    for (int nPlanner : {ePLANNER_STOP, ePLANNER_HOMING, ePLANNER_MACRO}) {
        SCOPED_TRACE(nPlanner);
        Activate(nPlanner);
        PublishMapRotationReady(XYThetaFloat32_t{250.0f, -40.0f, 12.5f});
        Deliver();
        EXPECT_EQ(Active(), nPlanner);
        EXPECT_TRUE(Calls().empty());
        EXPECT_TRUE(TakeAll("/Navi").empty());
        EXPECT_TRUE(TakeAll("/SLAM").empty());
    }
}

// Without a transform there is nothing to rotate: mapping is not switched off for a rotation
// that never comes.
TEST_F(MapRotationTest, RotationEventWithoutTransformIsDropped) {
    Activate(ePLANNER_ZZ);
    CLocalMessage oShort(eSLAMSERVICE_PUBLISH_VC_MAP_ROTATION_READY_MSG, 0, nullptr, 0);
    m_poService->OnMessage(oShort.Get());
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(TakeAll("/Navi").empty());
    EXPECT_TRUE(TakeAll("/SLAM").empty());
}

// A planner that this build lacks ends its command at once with its exception condition.
TEST_F(PlanningServiceTest, UnavailablePlannerEndsThePlanAtOnce) {
    struct Case {
        int nPlanner;
        int nCondition;
    };
    const Case astCases[] = {
        {ePLANNER_ZZ, ePLANNINGSERVICE_ZZPLANENDING_ONEROUND},
        {ePLANNER_SB, ePLANNINGSERVICE_SBPLANENDING_ONEROUND},
        {ePLANNER_HOMING, ePLANNINGSERVICE_HOMINGPLANENDING_NOHOME},
        {ePLANNER_MACRO, ePLANNINGSERVICE_MACROPLANENDING_EXCEPTION},
    };
    // The planners are made at start, so the service has to be finalized and started again to take
    // up the empty factories. TearDown puts the saved ones back.
    m_poService->Finalize();
    for (int n = ePLANNER_ZZ; n < ePLANNER_COUNT; ++n)
        CPlannerRegistration(n, nullptr);
    m_poService->Start();
    Deliver();
    DrainAll();
    for (const Case& c : astCases) {
        SCOPED_TRACE(c.nPlanner);
        Command(c.nPlanner, 0);
        EXPECT_EQ(Active(), ePLANNER_STOP);
        std::vector<ReceivedFrame_t> vecEvent = TakeAll("/Event");
        ASSERT_EQ(vecEvent.size(), 1u);
        EXPECT_EQ(vecEvent[0].nId, ePLANNINGSERVICE_PUBLISH_PLAN_COMPLETE);
        EXPECT_EQ(vecEvent[0].nParam, c.nCondition);
        // A zigzag or sector-based start already asks for safe mode 0, so there can be two such
        // requests. The last one is checked, and filtering by id skips the stop request of homing.
        std::vector<ReceivedFrame_t> vecSafe = TakeAll("/Navi", eNAVIGATIONSERVICE_REQUEST_SAFEMODE);
        ASSERT_FALSE(vecSafe.empty());
        EXPECT_EQ(vecSafe.back().nParam, 0);
        DrainAll();
    }
    EXPECT_TRUE(Calls().empty());
}

}  // namespace

namespace {

// Only "/Navi" answers; "/SLAM" never does.
TEST_F(MapRotationTest, UnansweredRotationSwitchesMappingOnAgain) {
    Activate(ePLANNER_ZZ);
    // Only one peer is served, so the call to "/SLAM" runs into the service's timeout and the test
    // takes about two seconds.
    m_oPeers = std::thread([this] { m_vecNavi = AnswerSyncCall("/Navi"); });
    PublishMapRotationReady(XYThetaFloat32_t{250.0f, -40.0f, 12.5f});
    Deliver();
    JoinPeers();
    ASSERT_EQ(m_vecNavi.size(), 2u);
    EXPECT_EQ(m_vecNavi[0].nId, eNAVIGATIONSERVICE_REQUEST_MAPPINGENABLE);
    EXPECT_EQ(m_vecNavi[1].nId, eNAVIGATIONSERVICE_REQUEST_ROTATEMAP);
    // The answering thread stopped reading at the rotation call, so the request that switches
    // mapping on again is still in the mailbox.
    const std::vector<ReceivedFrame_t> vecAfter = TakeAll("/Navi");
    ASSERT_EQ(vecAfter.size(), 1u);
    EXPECT_EQ(vecAfter[0].nId, eNAVIGATIONSERVICE_REQUEST_MAPPINGENABLE);
    EXPECT_EQ(vecAfter[0].nParam, 1);
    EXPECT_EQ(TakeAll("/SLAM").size(), 1u) << "the unanswered call";
    EXPECT_TRUE(CRecordingPlanner::Calls().empty()) << "the planner never sees a rotation that failed";
}

// Map publications and rotation events from anyone but their publisher reach no planner.
TEST_F(PlanningServiceTest, MapsAndRotationsFromOtherSendersAreDropped) {
    Activate(ePLANNER_ZZ);
    auto pstTransfer = std::make_unique<NavigationCommandTransferData_t>();
    // The rest of the record is zero from make_unique. The command is valid and names a recording
    // planner, so it would leave a call if it got through.
    pstTransfer->nCommand = ePLANNER_ZZ;
    const XYThetaFloat32_t stTransform = {1.0f, 2.0f, 3.0f};
    struct Case {
        const char* pcSender;
        int nId;
        const void* pPayload;
        int nLength;
    } const kCases[] = {
        {"/SLAM", eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER, pstTransfer.get(),
         static_cast<int>(sizeof(*pstTransfer))},
        {"/Event", eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR, pstTransfer.get(),
         static_cast<int>(sizeof(*pstTransfer))},
        {"/Navi", eSLAMSERVICE_PUBLISH_VC_MAP_ROTATION_READY_MSG, &stTransform,
         static_cast<int>(sizeof(stTransform))},
        {"/Navi", eSLAMSERVICE_PUBLISH_VC_MAP_ROTATION_ACK_MSG, nullptr, 0},
    };
    for (const Case& c : kCases) {
        // Built by hand because the sender has to vary; 1 << 18 is 262144 bytes, enough for a
        // record with a whole map.
        AServiceMessage oMessage(c.pcSender, "/Planner", 1 << 18);
        ServiceMessageBody_t* pstBody = oMessage.GetBody();
        pstBody->m_nFrameMessageType = static_cast<uint16_t>(c.nId);
        pstBody->m_nLength = static_cast<uint32_t>(c.nLength);
        if (c.nLength > 0)
            memcpy(oMessage.GetPayload(), c.pPayload, static_cast<size_t>(c.nLength));
        m_poService->OnMessage(&oMessage);
        // The calls are not cleared between the cases, so the list must stay empty throughout.
        EXPECT_TRUE(CRecordingPlanner::Calls().empty()) << c.pcSender << " " << c.nId;
    }
    // An acknowledgement let through would have asked "/Navi" to switch mapping on, even without
    // any planner call.
    EXPECT_TRUE(TakeAll("/Navi").empty());
    EXPECT_TRUE(TakeAll("/SLAM").empty());
}

}  // namespace
