/*
 * Sends the calls of the navigation message class through real mailboxes and compares what
 * arrives, byte for byte, with frames built by hand. Requests go from "/App" to "/Navi";
 * publications go out as "/Navi" and are read from the mailbox of "/Planner", which is subscribed
 * to the topics during suite set-up. Tables of cases pair a call with the id, parameter and
 * payload it must give, and many add a reader that wraps the received frame and checks the
 * matching getter. The tests share one port map and a few global points and poses, so a test that
 * changes the port map must put it back or do so in a child process.
 */
#include "catalog/navigation_service_message.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "catalog/catalog_test_support.h"
#include "config/port_map.h"
#include "library/grid_map.h"
#include "osal/debug.h"
#include "port/port.h"

using namespace catalog_test;

namespace {

// These must equal the `id` attributes of the services in the port map text below: frames are
// checked against them as sender ids, and the subscriptions and permissions are set by number, not
// by name.
constexpr int kIdApp = 21;
constexpr int kIdNavi = 22;
constexpr int kIdPlanner = 23;

// Navigation frames carry a whole map: the mailboxes take a few of them.
const char* const kPortMapText = R"(<QVRP>
  <nodeTable>
    <node name="/N" id="1"/>
  </nodeTable>
  <serviceTable>
    <service name="/App" class="CTestService" node="local" id="21" mail_size="1024" mailbox_size="8192"/>
    <service name="/Navi" class="CTestService" id="22" mail_size="140000" mailbox_size="600000"/>
    <service name="/Planner" class="CTestService" id="23" mail_size="140000" mailbox_size="600000"/>
  </serviceTable>
  <topicTable>
    <topic name="CommandTransfer" id="60" publisher="/Navi" ack="true"/>
    <topic name="BehaviorTransfer" id="61" publisher="/Navi" ack="true"/>
    <topic name="ResponseBehavior" id="62" publisher="/Navi" ack="true"/>
    <topic name="CheckPoint" id="63" publisher="/Navi" ack="true"/>
    <topic name="DiagnosisResult" id="64" publisher="/Navi" ack="true"/>
    <topic name="AutoDocking" id="65" publisher="/Navi" ack="true"/>
    <topic name="AroundState" id="66" publisher="/Navi" ack="true"/>
  </topicTable>
</QVRP>)";

// The names must match the topic table above, since each one is looked up there to get the id that
// "/Planner" subscribes to. A new topic needs an entry in both places before its publications can
// be received here.
const std::vector<const char*> kNaviTopics = {"CommandTransfer", "BehaviorTransfer", "ResponseBehavior",
                                              "CheckPoint",      "DiagnosisResult",  "AutoDocking",
                                              "AroundState"};

// Copies a record as raw memory, padding included, for payloads that must equal the record
// exactly.
Bytes BytesOf(const void* data, size_t size) {
    const uint8_t* pBytes = static_cast<const uint8_t*>(data);
    return Bytes(pBytes, pBytes + size);
}

// Builds the port map for node "/N" once per suite and subscribes "/Planner" to the publications
// of "/Navi". The derived map fixture inherits the static set-up, so googletest runs it again for
// that suite.
class NavigationServiceMessageTest : public test_support::MailboxTest {
protected:
    static void SetUpTestSuite() {
        test_support::BuildPortMap(kPortMapText, "/N");
        CPortMap* poMap = CPortMap::GetInstance();
        for (const char* pcTopic : kNaviTopics)
            poMap->AddSubscriber(kIdNavi, poMap->GetTopicId(pcTopic), kIdPlanner);
    }
};

// One request with the frame it must produce. `fnSend` returns the method's result, and `nId`,
// `nParam` and `vecPayload` are what "/Navi" must receive; an empty `vecPayload` means a frame
// without payload. `fnRead` is optional: with nullptr only the raw bytes are compared.
struct RequestCase {
    const char* pcName;
    std::function<int(CNavigationServiceMessage&)> fnSend;
    int nId;
    int nParam;
    Bytes vecPayload;
    std::function<void(CNavigationServiceMessage&)> fnRead;
};

// Four different values, with both signs, so that two edges exchanged in a payload cannot compare
// equal.
const Rectangular_t kRect = {-1000, 1500, 2000, -2500};
// Holds 20 points more than a path may carry, for the cut at 100. The entries are zero until
// BehaviorCases fills them.
XYInt32_t g_astPoints[120];
XYInt32_t g_astCorners[5] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}};
XYThetaInt32_t g_stPose = {1200, -3400, 9000};

// Takes the expected payload by value, so it can wrap a fresh Golden and the caller can go on
// chaining. Points take 8 bytes each, x before y: point 2 is {21, -22} and lands at offset + 16
// and offset + 20.
Golden WithPoints(Golden golden, size_t offset, int count) {
    for (int i = 0; i < count; ++i)
        golden.I32(offset + 8 * i, g_astPoints[i].nXmm).I32(offset + 8 * i + 4, g_astPoints[i].nYmm);
    return golden;
}

// Writes the rectangle as left, right, top, bottom. The offset is a parameter because the records
// place it differently: at 0 in both sector records, at 12 in the one used by Macro.
Golden WithRect(Golden golden, size_t offset) {
    return golden.I32(offset, kRect.nLeftXmm)
        .I32(offset + 4, kRect.nRightXmm)
        .I32(offset + 8, kRect.nTopYmm)
        .I32(offset + 12, kRect.nBottomYmm);
}

// Covers behaviour numbers 0 to 14, all under id 0x60D with the number as the parameter. The size
// given to Golden is that of the whole record, not of the arguments: Zigzag sets 12 bytes of a
// 40-byte record, and the other 28 must arrive as zeros. In path following the count and heading
// stay at 800 and 804 however few points are sent, because the 100 point slots (100 x 8 bytes)
// always go out. A null point array is accepted when the count is 0.
std::vector<RequestCase> BehaviorCases() {
    for (int i = 0; i < 120; ++i)
        g_astPoints[i] = {i * 10 + 1, -i * 10 - 2};
    return {
        {"stop", [](CNavigationServiceMessage& m) { return m.StopBehavior(1); }, 0x60D, 0,
         Golden(4).I32(0, 1), nullptr},
        {"zigzag", [](CNavigationServiceMessage& m) { return m.Zigzag(1, 2, 3); }, 0x60D, 1,
         Golden(40).I32(0, 1).I32(4, 2).I32(8, 3),
         [](CNavigationServiceMessage& r) {
             // A failed ASSERT returns from this lambda alone, before the pointer is used on the
             // next line; the loop in ExpectRequests then goes on with the next case.
             ASSERT_NE(r.GetZZBehaviorDataPoint(), nullptr);
             EXPECT_EQ(r.GetZZBehaviorDataPoint()->anParam[2], 3);
         }},
        {"spot", [](CNavigationServiceMessage& m) { return m.Spot(4, 5); }, 0x60D, 2,
         Golden(40).I32(0, 4).I32(4, 5),
         [](CNavigationServiceMessage& r) { EXPECT_EQ(r.GetSpotBehaviorDataPoint()->anParam[1], 5); }},
        {"path following",
         [](CNavigationServiceMessage& m) { return m.PathFollowing(3, g_astPoints, 9000, true); }, 0x60D, 3,
         WithPoints(Golden(812), 0, 3).I32(800, 3).I32(804, 9000).U8(808, 1),
         [](CNavigationServiceMessage& r) {
             ASSERT_NE(r.GetPathFollowingDataPoint(), nullptr);
             EXPECT_EQ(r.GetPathFollowingDataPoint()->nCount, 3);
             // Point 2 was filled as {2 * 10 + 1, -2 * 10 - 2}, hence y = -22.
             EXPECT_EQ(r.GetPathFollowingDataPoint()->astPoint[2].nYmm, -22);
         }},
        {"path following over 100 points",
         [](CNavigationServiceMessage& m) { return m.PathFollowing(120, g_astPoints, -5, false); }, 0x60D, 3,
         WithPoints(Golden(812), 0, 100).I32(800, 100).I32(804, -5), nullptr},
        {"path following without points",
         [](CNavigationServiceMessage& m) { return m.PathFollowing(0, nullptr, 7, false); }, 0x60D, 3,
         Golden(812).I32(804, 7), nullptr},
        {"docking", [](CNavigationServiceMessage& m) { return m.Docking(1); }, 0x60D, 4, Golden(4).I32(0, 1),
         nullptr},
        {"back moving",
         [](CNavigationServiceMessage& m) {
             return m.BackMoving(-200, 90, eNAVIGATION_BACKMOVING_ROTATE, 1);
         },
         0x60D, 5, Golden(16).I32(0, -200).I32(4, 90).I32(8, 1).I32(12, 1), nullptr},
        {"generic record",
         [](CNavigationServiceMessage& m) {
             // The motion number is 16 bits wide at 0, the next field fills bytes 2 and 3, and the
             // seven parameters run from 4 to 31, which gives 32 bytes. The record dies with this
             // lambda, before the frame is read from the mailbox, so the call must have copied it
             // by the time it returns.
             NavigationGenericBehaviorParam_t stParam = {3, 0, {11, 12, 13, 14, 15, 16, 17}};
             return m.CommandGenericBehavior(&stParam);
         },
         0x60D, 6,
         Golden(32).I16(0, 3).I32(4, 11).I32(8, 12).I32(12, 13).I32(16, 14).I32(20, 15).I32(24, 16).I32(28,
                                                                                                        17),
         nullptr},
        {"trap escape", [](CNavigationServiceMessage& m) { return m.TrapEscape(100, 200, 30, true); }, 0x60D,
         7, Golden(16).I32(0, 100).I32(4, 200).I32(8, 30).U8(12, 1),
         [](CNavigationServiceMessage& r) { EXPECT_EQ(r.GetTrapConditionDataPoint()->bDockWatch, 1); }},
        {"diagnosis", [](CNavigationServiceMessage& m) { return m.Diagnosis(2); }, 0x60D, 8,
         Golden(4).I32(0, 2), nullptr},
        {"recovery", [](CNavigationServiceMessage& m) { return m.Recovery(45, 30, 5000); }, 0x60D, 9,
         Golden(12).I32(0, 45).I32(4, 30).I32(8, 5000), nullptr},
        {"macro", [](CNavigationServiceMessage& m) { return m.Macro(2, 4, kRect, true); }, 0x60D, 10,
         WithRect(Golden(40).I32(0, 2).I32(4, 4).U8(36, 1), 12),
         [](CNavigationServiceMessage& r) { EXPECT_EQ(r.GetZZBehaviorDataPoint()->stArea.nTopYmm, 2000); }},
        {"searching", [](CNavigationServiceMessage& m) { return m.Searching(eDIRECTION_LEFT, 10); }, 0x60D,
         11, Golden(8).I32(0, 6).I32(4, 10), nullptr},
        {"come here", [](CNavigationServiceMessage& m) { return m.ComeHere(1, 2, 3, 4); }, 0x60D, 12,
         Golden(16).I32(0, 1).I32(4, 2).I32(8, 3).I32(12, 4), nullptr},
        {"sector wall following",
         [](CNavigationServiceMessage& m) {
             // The 84 bytes are the rectangle (0 to 15), two integers (16 and 20), five corners of
             // 8 bytes (24 to 63), the pose (64 to 75), one integer (76) and the flag byte at 80.
             // The last three bytes are padding and must be zero.
             return m.SectorWallFollowing(kRect, g_astCorners, g_stPose, 3000, 1, 1, true);
         },
         0x60D, 13,
         WithRect(Golden(84), 0)
             .I32(16, 1)
             .I32(20, 3000)
             .Raw(24, g_astCorners, sizeof(g_astCorners))
             .I32(64, 1200)
             .I32(68, -3400)
             .I32(72, 9000)
             .I32(76, 1)
             .U8(80, 1),
         [](CNavigationServiceMessage& r) {
             ASSERT_NE(r.GetSWFBehviorDataPoint(), nullptr);
             EXPECT_EQ(r.GetSWFBehviorDataPoint()->nSectorSize, 3000);
             EXPECT_EQ(r.GetSWFBehviorDataPoint()->astCorner[4].nYmm, 10);
         }},
        {"sector zigzag", [](CNavigationServiceMessage& m) { return m.SectorZigzag(kRect, 1, 2, 3); }, 0x60D,
         14, WithRect(Golden(28), 0).I32(16, 1).I32(20, 2).I32(24, 3),
         [](CNavigationServiceMessage& r) { EXPECT_EQ(r.GetSZZBehviorDataPoint()->nStartDirection, 3); }},
    };
}

// Motions 1 to 8 share the 32-byte generic record: the motion number in the first two bytes,
// parameters in 4-byte slots from offset 4. All go out as behaviour 6 under id 0x60D, except the
// joystick motion, which has its own id 0x60B and leaves the slot at 4 zero, with its velocities
// at 8 and 12. Wall following sends 3 and 4 as its third and fourth arguments and must show 4 at
// 12 and 3 at 16; its flag takes one byte of the slot at 20.
std::vector<RequestCase> GenericMotionCases() {
    return {
        {"joystick", [](CNavigationServiceMessage& m) { return m.RequestJoyDriveMotionInstantly(150, -30); },
         0x60B, 6, Golden(32).I16(0, 1).I32(8, 150).I32(12, -30), nullptr},
        {"move to absolute pose",
         [](CNavigationServiceMessage& m) {
             // The target takes the slots at 4 and 8 and the five numbers those from 12 to 28, so
             // this motion uses all seven parameters of the record.
             return m.GenericMotionMoveToAbsPose({100, 200}, 1, 2, 3, 4, 5);
         },
         0x60D, 6,
         Golden(32).I16(0, 2).I32(4, 100).I32(8, 200).I32(12, 1).I32(16, 2).I32(20, 3).I32(24, 4).I32(28, 5),
         nullptr},
        {"rotate to absolute angle",
         [](CNavigationServiceMessage& m) { return m.GenericMotionRotateToAbsAngle(9000, 30, 1); }, 0x60D, 6,
         Golden(32).I16(0, 3).I32(4, 9000).I32(8, 30).I32(12, 1), nullptr},
        {"rotate to relative angle",
         [](CNavigationServiceMessage& m) { return m.GenericMotionRotateToRelAngle(-45, 20, 0); }, 0x60D, 6,
         Golden(32).I16(0, 4).I32(4, -45).I32(8, 20), nullptr},
        {"move to relative pose",
         [](CNavigationServiceMessage& m) { return m.GenericMotionMoveToRelPose(1, 2, 3); }, 0x60D, 6,
         Golden(32).I16(0, 5).I32(4, 1).I32(8, 2).I32(12, 3), nullptr},
        {"wall following, third and fourth crossed",
         [](CNavigationServiceMessage& m) { return m.GenericMotionWallFollowing(1, 2, 3, 4, true, 6); },
         0x60D, 6, Golden(32).I16(0, 6).I32(4, 1).I32(8, 2).I32(12, 4).I32(16, 3).U8(20, 1).I32(24, 6),
         nullptr},
        {"test mode 1", [](CNavigationServiceMessage& m) { return m.GenericMotionTestMode1(); }, 0x60D, 6,
         Golden(32).I16(0, 7), nullptr},
        {"test mode 2", [](CNavigationServiceMessage& m) { return m.GenericMotionTestMode2(); }, 0x60D, 6,
         Golden(32).I16(0, 8), nullptr},
    };
}

std::vector<RequestCase> OtherRequestCases() {
    // Static, because the lambdas below use it without capturing it and run after this function
    // has returned. At 300 characters it is over the limit: 255 go out with the closing zero,
    // which makes the 256-byte payload. A short path sends only its own length plus one, so
    // "/usr/data/map.dat" with its 17 characters takes 18 bytes. The black box request also
    // repeats this length as its parameter, while map save and load send 0 there.
    static const std::string strLongPath = "/" + Repeat('p', 299);
    // Ten cells more than a map edit may carry. The record always has 8 + 50 x 8 = 408 bytes: with
    // 60 cells the count goes out as 50, but a count of -3 goes out unchanged, with no cells
    // behind it and a null pointer accepted.
    static XYInt32_t astCells[60];
    for (int i = 0; i < 60; ++i)
        astCells[i] = {i, -i};
    return {
        {"command transfer", [](CNavigationServiceMessage& m) { return m.RequestCommandTransfer(2, 7); },
         0x609, 2, Golden(4).I32(0, 7), nullptr},
        {"log to black box",
         [](CNavigationServiceMessage& m) { return m.RequestTransferLogToBlackbox("abc"); }, 0x60C, 4,
         Golden(4).Text(0, "abc"),
         [](CNavigationServiceMessage& r) { EXPECT_STREQ(r.GetFilePathName(), "abc"); }},
        {"log to black box, long text",
         [](CNavigationServiceMessage& m) { return m.RequestTransferLogToBlackbox(strLongPath.c_str()); },
         0x60C, 256, Golden(256).Text(0, strLongPath.substr(0, 255)), nullptr},
        {"pause", [](CNavigationServiceMessage& m) { return m.Pause(); }, 0x60E, 0, Bytes{}, nullptr},
        {"resume", [](CNavigationServiceMessage& m) { return m.Resume(); }, 0x60E, 1, Bytes{}, nullptr},
        {"map edit", [](CNavigationServiceMessage& m) { return m.SendMapEdit(astCells, 5, 3); }, 0x60F, 0,
         Golden(408).I32(0, 3).I32(4, 5).Raw(8, astCells, 3 * sizeof(XYInt32_t)),
         [](CNavigationServiceMessage& r) {
             ASSERT_NE(r.GetMapEditData(), nullptr);
             EXPECT_EQ(r.GetMapEditData()->astCell[2].nYmm, -2);
         }},
        {"map edit over 50 cells",
         [](CNavigationServiceMessage& m) { return m.SendMapEdit(astCells, -1, 60); }, 0x60F, 0,
         Golden(408).I32(0, 50).I32(4, -1).Raw(8, astCells, 50 * sizeof(XYInt32_t)), nullptr},
        {"map edit, negative count",
         [](CNavigationServiceMessage& m) { return m.SendMapEdit(nullptr, 9, -3); }, 0x60F, 0,
         Golden(408).I32(0, -3).I32(4, 9), nullptr},
        {"clear map", [](CNavigationServiceMessage& m) { return m.ClearMap(); }, 0x610, 0, Bytes{}, nullptr},
        {"map save", [](CNavigationServiceMessage& m) { return m.SendMapSave("/usr/data/map.dat"); }, 0x612,
         0, Golden(18).Text(0, "/usr/data/map.dat"),
         [](CNavigationServiceMessage& r) { EXPECT_STREQ(r.GetFilePathName(), "/usr/data/map.dat"); }},
        {"map load, long path, not waiting",
         [](CNavigationServiceMessage& m) { return m.SendMapLoad(strLongPath.c_str(), 0); }, 0x613, 0,
         Golden(256).Text(0, strLongPath.substr(0, 255)), nullptr},
        {"clear cell value, not waiting",
         [](CNavigationServiceMessage& m) { return m.RequestClearCellValue(0x20, 0); }, 0x615, 0x20, Bytes{},
         nullptr},
        {"mapping enable", [](CNavigationServiceMessage& m) { return m.RequestMappingEnable(1); }, 0x616, 1,
         Bytes{}, nullptr},
        {"carpet mode", [](CNavigationServiceMessage& m) { return m.SetCarpetMode(2); }, 0x617, 2, Bytes{},
         nullptr},
        {"long-range mapping", [](CNavigationServiceMessage& m) { return m.SetLongRangeMappingMode(true); },
         0x618, 1, Bytes{}, nullptr},
        {"homing point absolute",
         [](CNavigationServiceMessage& m) { return m.SetHomingPointAbsolute(2, &g_stPose); }, 0x619, 0,
         Golden(16).I32(0, 2).I32(4, 1200).I32(8, -3400).I32(12, 9000), nullptr},
        {"homing point relative",
         [](CNavigationServiceMessage& m) { return m.SetHomingPointRelative(1, &g_stPose); }, 0x619, 1,
         Golden(16).I32(0, 1).I32(4, 1200).I32(8, -3400).I32(12, 9000), nullptr},
        {"reset homing point", [](CNavigationServiceMessage& m) { return m.ResetHomingPoint(); }, 0x619, 2,
         Bytes{}, nullptr},
        {"reset topmost homing point",
         [](CNavigationServiceMessage& m) { return m.ResetHomingPointTopmost(); }, 0x619, 3, Bytes{},
         nullptr},
        {"use of safe mode", [](CNavigationServiceMessage& m) { return m.SetUseOfSafeMode(1); }, 0x61A, 1,
         Golden(4), nullptr},
        {"door-sill climbing",
         [](CNavigationServiceMessage& m) { return m.SetDoorsillClimbingMotionEnable(0); }, 0x61B, 0,
         Golden(4), nullptr},
    };
}

// Each request reaches "/Navi" with its id, parameter and exact payload, and nothing of the
// previous contents of the reused message object goes out with it.
void ExpectRequests(const std::vector<RequestCase>& cases) {
    // One object serves all cases on purpose, so that bytes left by a long payload would show up
    // in a shorter one that follows. Dirty fills it before each call, which makes the check
    // independent of the order of the cases.
    CNavigationServiceMessage oMessage("/App", "/Navi");
    for (const RequestCase& c : cases) {
        Dirty(oMessage);
        // Stops at the first call that fails, since there would be no frame to receive for it.
        ASSERT_EQ(c.fnSend(oMessage), 0) << c.pcName;
        // Each frame is taken out before the next call, so a frame is compared with the case that
        // sent it.
        ReceivedFrame_t stFrame = ReceiveMessage("/Navi");
        ExpectFrame(stFrame, eMSGTYPE_FRAME_USER, kIdApp, c.nId, c.nParam, c.vecPayload, c.pcName);
        // An empty std::function throws when it is called, and a reader needs a payload to look
        // at; both are checked before wrapping the frame.
        if (c.fnRead && stFrame.HasBody()) {
            // The reader works on the received bytes in place, so the frame and this wrapper must
            // outlive it. The order of the declarations sees to that, as locals are destroyed in
            // reverse.
            AServiceMessage oReceived = stFrame.Wrap();
            CNavigationServiceMessage oReader(&oReceived);
            // Adds the case name to failures raised inside `fnRead`, whose own checks do not print
            // it.
            SCOPED_TRACE(c.pcName);
            c.fnRead(oReader);
        }
    }
}

TEST_F(NavigationServiceMessageTest, BehavioursCarryTheirLayout) {
    ExpectRequests(BehaviorCases());
}

TEST_F(NavigationServiceMessageTest, GenericMotionsCarryTheirLayout) {
    ExpectRequests(GenericMotionCases());
}

TEST_F(NavigationServiceMessageTest, OtherRequestsCarryTheirLayout) {
    ExpectRequests(OtherRequestCases());
}

TEST_F(NavigationServiceMessageTest, RequestTransfersTheWholeBehaviourRecord) {
    static NavigationServiceUserData_t stData;
    // The step of 7 gives the bytes 1, 8, 15 and so on, and the pattern repeats only after 256
    // bytes. A field that is shifted, skipped or left at zero therefore changes the comparison.
    for (size_t i = 0; i < sizeof(stData); ++i)
        reinterpret_cast<uint8_t*>(&stData)[i] = static_cast<uint8_t>(i * 7 + 1);
    CNavigationServiceMessage oMessage("/App", "/Navi");
    ASSERT_EQ(oMessage.RequestBehaviorTransfer(5, &stData), 0);
    ReceivedFrame_t stFrame = ReceiveMessage("/Navi");
    ExpectFrame(stFrame, eMSGTYPE_FRAME_USER, kIdApp, 0x60A, 5, BytesOf(&stData, sizeof(stData)), "transfer");
}

TEST_F(NavigationServiceMessageTest, PathFollowingOverTheLimitSaysSo) {
    CNavigationServiceMessage oMessage("/App", "/Navi");
    // The message is looked for on standard output, so the level is raised to info for the call.
    // It is put back before the text is checked, so a failed check cannot leave the changed level
    // to later tests.
    const int nLevel = debug_level;
    DEBG_SetLevel(eDEBG_INFO);
    testing::internal::CaptureStdout();
    // Too many points are not an error: the call reports the cut and still returns 0.
    EXPECT_EQ(oMessage.PathFollowing(120, g_astPoints, 0, false), 0);
    const std::string strOut = testing::internal::GetCapturedStdout();
    DEBG_SetLevel(nLevel);
    EXPECT_NE(strOut.find("[CNavigationServiceMessage] Received no. of path points is over "
                          "NAVIGATION_MAXNUM_PATHFOLLOW(100)!!! (120)\n"),
              std::string::npos)
        << strOut;
}

// Synchronous calls: "/Navi" (a thread here) answers through the caller's call flag, and the
// caller returns that result.
TEST_F(NavigationServiceMessageTest, SynchronousRequestsReturnTheNavigationResult) {
    static XYThetaFloat32_t stTransform = {10000.0f, -1500.0f, 120.0f};
    static const std::string strLongPath = Repeat('m', 300);
    // Like RequestCase, with the result that "/Navi" answers. The results 0, 3, 1 and 2 all
    // differ, so a value left over from the previous call cannot pass for the right one.
    struct Case {
        const char* pcName;
        std::function<int(CNavigationServiceMessage&)> fnSend;
        int nId;
        int nParam;
        Bytes vecPayload;
        int nResult;
    };
    const std::vector<Case> vecCases = {
        {"rotate map", [](CNavigationServiceMessage& m) { return m.RotateMap(&stTransform); }, 0x611, 0,
         Golden(12).F32(0, 10000.0f).F32(4, -1500.0f).F32(8, 120.0f), 0},
        {"map load", [](CNavigationServiceMessage& m) { return m.SendMapLoad(strLongPath.c_str(), 1); },
         0x613, 0, Golden(256).Text(0, strLongPath.substr(0, 255)), 3},
        {"map logging", [](CNavigationServiceMessage& m) { return m.SendMapLogging(); }, 0x614, 0, Bytes{},
         1},
        {"clear cell value", [](CNavigationServiceMessage& m) { return m.RequestClearCellValue(0x40, 1); },
         0x615, 0x40, Bytes{}, 2},
    };
    CNavigationServiceMessage oMessage("/App", "/Navi");
    for (const Case& c : vecCases) {
        Dirty(oMessage);
        ReceivedFrame_t stFrame;
        // The call below blocks the test thread until it is answered, so the answer has to come
        // from a second thread that is started first. The thread uses `stFrame` and `c` by
        // reference; both stay alive until the join.
        std::thread oNavi([&] {
            stFrame = ReceiveMessage("/Navi", 10000);
            // Without a frame there is nothing to acknowledge, and the caller could wait for good.
            // The thread then signals the call flag of "/App" itself with -100, which is none of
            // the expected results, so the comparison below fails instead of hanging.
            if (!stFrame.HasBody()) {
                CPortMap::GetInstance()->GetServicePort("/App")->SignalSyncCall(-100);
                return;
            }
            AServiceMessage oCall = stFrame.Wrap();
            // Only the map rotation has a payload with a getter of its own. An EXPECT is used here
            // because an ASSERT would return from the thread before the Ack and leave the caller
            // waiting.
            if (c.nId == 0x611) {
                CNavigationServiceMessage oReader(&oCall);
                EXPECT_FLOAT_EQ(oReader.GetMapRotateTransform()->fTheta, 120.0f);
            }
            oCall.Ack(c.nResult);
        });
        EXPECT_EQ(c.fnSend(oMessage), c.nResult) << c.pcName;
        // Joining comes before the frame is compared: the thread writes `stFrame`, and only the
        // join guarantees that the write is finished and visible here.
        oNavi.join();
        // The frame type is what sets these calls apart. Map load and clear cell value use the
        // same ids when they do not wait, but then arrive as user frames, as the request cases
        // expect.
        ExpectFrame(stFrame, eMSGTYPE_FRAME_SYNC_CALL, kIdApp, c.nId, c.nParam, c.vecPayload, c.pcName);
    }
}

// Like RequestCase, with the topic the publication must go out on. The topic id travels in the
// frame parameter, apart from the message parameter in `nParam`, so it is compared separately.
struct PublicationCase {
    const char* pcName;
    const char* pcTopic;
    std::function<int(CNavigationServiceMessage&)> fnPublish;
    int nId;
    int nParam;
    Bytes vecPayload;
    std::function<void(CNavigationServiceMessage&)> fnRead;
};

// The planner gets each publication of "/Navi" on its topic.
TEST_F(NavigationServiceMessageTest, PublicationsCarryTheirLayout) {
    // Static so that the lambda in the table can use it without a capture.
    static NavigationServiceUserData_t stData;
    for (size_t i = 0; i < sizeof(stData); ++i)
        reinterpret_cast<uint8_t*>(&stData)[i] = static_cast<uint8_t>(i * 3 + 5);
    // The diagnosis result has its top bit set to show that all 32 bits get through: 0x80000005 is
    // compared as the signed value -2147483643, which has the same bytes.
    const std::vector<PublicationCase> vecCases = {
        {"check point", "CheckPoint",
         [](CNavigationServiceMessage& m) { return m.PublishCheckPoint(g_stPose); }, 0x606, 0,
         Golden(12).I32(0, 1200).I32(4, -3400).I32(8, 9000),
         [](CNavigationServiceMessage& r) {
             ASSERT_NE(r.GetPublishDataCheckPoint(), nullptr);
             EXPECT_EQ(r.GetPublishDataCheckPoint()->nYmm, -3400);
         }},
        {"diagnosis result", "DiagnosisResult",
         [](CNavigationServiceMessage& m) { return m.PublishDiagnosisResult(0x80000005u); }, 0x607, 0,
         Golden(4).I32(0, static_cast<int32_t>(0x80000005u)), nullptr},
        {"auto docking", "AutoDocking", [](CNavigationServiceMessage& m) { return m.PublishAutoDocking(1); },
         0x608, 1, Bytes{}, nullptr},
        {"behaviour transfer", "BehaviorTransfer",
         [](CNavigationServiceMessage& m) { return m.PublishBehaviorTransfer(5, &stData); }, 0x604, 5,
         BytesOf(&stData, sizeof(stData)), nullptr},
    };
    // The receiver name plays no part in where a publication arrives: it is given as "/Navi" here,
    // yet the frames are read from the mailbox of the subscriber, "/Planner".
    CNavigationServiceMessage oNavi("/Navi", "/Navi");
    for (const PublicationCase& c : vecCases) {
        Dirty(oNavi);
        ASSERT_EQ(c.fnPublish(oNavi), 0) << c.pcName;
        ReceivedFrame_t stFrame = ReceiveMessage("/Planner");
        ExpectFrame(stFrame, eMSGTYPE_FRAME_PUBLISH, kIdNavi, c.nId, c.nParam, c.vecPayload, c.pcName);
        EXPECT_EQ(stFrame.nFrameParam, CPortMap::GetInstance()->GetTopicId(c.pcTopic)) << c.pcName;
        if (c.fnRead && stFrame.HasBody()) {
            AServiceMessage oReceived = stFrame.Wrap();
            CNavigationServiceMessage oReader(&oReceived);
            SCOPED_TRACE(c.pcName);
            c.fnRead(oReader);
        }
    }
}

// Adds a 1-byte map with three written cells, four homing poses and a robot pose, and a check that
// the map can be rebuilt from a received payload.
class NavigationMapPublicationTest : public NavigationServiceMessageTest {
protected:
    void SetUp() override {
        NavigationServiceMessageTest::SetUp();
        // The cells lie on both sides of the origin and far from it, and one value is negative, so
        // the copy has to keep signs and positions. The clone must report three nodes for these
        // three writes.
        m_oMap.SetCellValue(XYInt32_t{0, 0}, 5);
        m_oMap.SetCellValue(XYInt32_t{-1, -1}, 0x41);
        m_oMap.SetCellValue(XYInt32_t{12345, -6789}, -3);
        // Also sets `m_nSize`. The buffer is fetched after the cells are written and serves as the
        // expected map bytes, so the map must not change between here and the comparison.
        m_pcBuffer = m_oMap.GetGridMapDataBuffer(m_nSize);
    }

    // The planner's way: clone the received copy into a map of its own.
    static void ExpectClonedMap(int8_t* copy, int32_t size) {
        // The clone needs the same cell width as the map that was published. It starts empty, so
        // the values read back can only come from the received bytes.
        CGridMap oPlannerMap(CGridMap::eGRIDMAP_CELL_1BYTE);
        EXPECT_EQ(oPlannerMap.SetCopyGridMapData(reinterpret_cast<signed char*>(copy), size),
                  NAVIGATION_MAP_COPY_SIZE);
        EXPECT_EQ(oPlannerMap.GetCellValue(XYInt32_t{12345, -6789}), -3);
        EXPECT_EQ(oPlannerMap.GetCellValue(XYInt32_t{-1, -1}), 0x41);
        EXPECT_EQ(oPlannerMap.GetNumberofNode(), 3);
    }

    CGridMap m_oMap{CGridMap::eGRIDMAP_CELL_1BYTE};
    signed char* m_pcBuffer = nullptr;
    int m_nSize = 0;
    // Four poses of 12 bytes fill 48 bytes of the payloads, from 8 to 55. The largest 32-bit value
    // in the last pose must arrive unchanged.
    XYThetaInt32_t m_astHoming[4] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {0x7fffffff, 0, 0}};
    XYThetaInt32_t m_stRobot = {100, 200, 4500};
};

TEST_F(NavigationMapPublicationTest, CommandTransferCarriesTheMapAt72) {
    // The whole buffer is used as expected payload below, so its size has to be right before the
    // comparison means anything.
    ASSERT_EQ(m_nSize, NAVIGATION_MAP_COPY_SIZE);
    CNavigationServiceMessage oNavi("/Navi", "/Navi");
    Dirty(oNavi);
    ASSERT_EQ(oNavi.PublishCommandTransfer(1, 2, &m_oMap, &m_stRobot, m_astHoming), 0);
    ReceivedFrame_t stFrame = ReceiveMessage("/Planner");
    // The header is the command and mode (8 bytes), the homing poses (48), the robot pose (12) and
    // the map size (4), which puts the map at 72. Of the 0x213B4 = 136116 bytes, 136044 are left
    // for it. The command travels in the payload; the message parameter stays 0.
    ExpectFrame(stFrame, eMSGTYPE_FRAME_PUBLISH, kIdNavi, 0x603, 0,
                Golden(0x213B4)
                    .I32(0, 1)
                    .I32(4, 2)
                    .Raw(8, m_astHoming, sizeof(m_astHoming))
                    .I32(56, 100)
                    .I32(60, 200)
                    .I32(64, 4500)
                    .I32(68, NAVIGATION_MAP_COPY_SIZE)
                    .Raw(72, m_pcBuffer, static_cast<size_t>(m_nSize)),
                "command transfer");
    ASSERT_TRUE(stFrame.HasBody());
    AServiceMessage oReceived = stFrame.Wrap();
    CNavigationServiceMessage oReader(&oReceived);
    NavigationCommandTransferData_t* pstData = oReader.GetPublishDataTransfer();
    ASSERT_NE(pstData, nullptr);
    EXPECT_EQ(pstData->astHomingPose[3].nXmm, 0x7fffffff);
    ExpectClonedMap(pstData->acMap, pstData->nMapSize);
}

TEST_F(NavigationMapPublicationTest, ResponseBehaviorCarriesTheMapAt84AndTheCountersLast) {
    CNavigationServiceMessage oNavi("/Navi", "/Navi");
    BehaviorData_t stData = {{1, -2, 3}};
    Dirty(oNavi);
    ASSERT_EQ(oNavi.PublishResponseBehavior(5, 3, m_astHoming, &stData, &m_oMap, &m_stRobot, 720, 15000), 0);
    ReceivedFrame_t stFrame = ReceiveMessage("/Planner");
    // The 12 bytes of behaviour data sit between the homing poses and the robot pose and move the
    // map from 72 to 84. The two counters follow at fixed offsets: 0x213C0 is 84 + 136044, the
    // same room for the map as in the command transfer.
    ExpectFrame(stFrame, eMSGTYPE_FRAME_PUBLISH, kIdNavi, 0x605, 0,
                Golden(0x213C8)
                    .I32(0, 5)
                    .I32(4, 3)
                    .Raw(8, m_astHoming, sizeof(m_astHoming))
                    .I32(56, 1)
                    .I32(60, -2)
                    .I32(64, 3)
                    .I32(68, 100)
                    .I32(72, 200)
                    .I32(76, 4500)
                    .I32(80, NAVIGATION_MAP_COPY_SIZE)
                    .Raw(84, m_pcBuffer, static_cast<size_t>(m_nSize))
                    .I32(0x213C0, 720)
                    .I32(0x213C4, 15000),
                "response behaviour");
    ASSERT_TRUE(stFrame.HasBody());
    AServiceMessage oReceived = stFrame.Wrap();
    CNavigationServiceMessage oReader(&oReceived);
    NavigationResponseBehaviorData_t* pstData = oReader.GetPublishDataResponse();
    ASSERT_NE(pstData, nullptr);
    EXPECT_EQ(pstData->nAccumulatedDistance, 15000);
    ExpectClonedMap(pstData->acMap, pstData->nMapSize);
}

// A map of wider cells does not fit behind the header; a cut copy would be a broken map.
TEST_F(NavigationMapPublicationTest, MapTooLargeForThePayloadIsRefused) {
    // Every other argument below is valid, so the cell width alone can cause the refusal. The last
    // check makes sure that no partial publication was sent before the -1.
    CGridMap oWide(CGridMap::eGRIDMAP_CELL_2BYTE);
    BehaviorData_t stData = {};
    CNavigationServiceMessage oNavi("/Navi", "/Navi");
    EXPECT_EQ(oNavi.PublishCommandTransfer(1, 0, &oWide, &m_stRobot, m_astHoming), -1);
    EXPECT_EQ(oNavi.PublishResponseBehavior(1, 3, m_astHoming, &stData, &oWide, &m_stRobot, 0, 0), -1);
    EXPECT_FALSE(ReceiveMessage("/Planner", 0).HasBody());
}

TEST_F(NavigationMapPublicationTest, AroundStateClassifiesTheCellsAroundThePose) {
    // (row, column) from the pose in cells, the cell value, the byte "AroundState" gives.
    struct Cell {
        int nRow;
        int nColumn;
        int nValue;
        int8_t nExpected;
    };
    // The table fits a rule on bits: a value with 0x08, 0x10 or 0x40 gives -1, whatever else is
    // set; otherwise 0x02, 0x04, 0x20 or 0x80 gives 1; 0x01 alone gives 0. So 0x59 (0x40 + 0x10 +
    // 0x08 + 0x01) gives -1, as does -1 with all its bits set, while -128, which has only 0x80,
    // gives 1.
    const std::vector<Cell> vecCells = {
        {-5, -5, 1, 0},  {-5, -4, 2, 1},  {0, 0, 0x08, -1}, {0, 1, 0x10, -1}, {0, 2, 0x40, -1},
        {0, 3, -128, 1}, {0, 4, 0x20, 1}, {5, 5, 0x59, -1}, {1, -5, 0x04, 1}, {-1, 0, -1, -1},
    };
    CGridMap oMap(CGridMap::eGRIDMAP_CELL_1BYTE);
    // The pose is off the multiples of 100, and a step of 100 mm moves one cell: columns along x,
    // rows along y. The heading does not turn the window; it is only sent along, at offset 4.
    XYThetaInt32_t stPose = {1050, 2030, 4500};
    Golden oCells(121);
    for (const Cell& c : vecCells) {
        ASSERT_EQ(
            oMap.SetCellValue(XYInt32_t{stPose.nXmm + 100 * c.nColumn, stPose.nYmm + 100 * c.nRow}, c.nValue),
            1);
        // Rows and columns run from -5 to 5 and are stored row by row: (-5, -5) is byte 0, the
        // cell of the pose is 5 * 11 + 5 = 60, and (5, 5) is byte 120. Cells that are not in the
        // table stay 0.
        oCells.U8(static_cast<size_t>((c.nRow + 5) * 11 + c.nColumn + 5), static_cast<uint8_t>(c.nExpected));
    }
    const Bytes vecCells121 = oCells;
    CNavigationServiceMessage oNavi("/Navi", "/Navi");
    Dirty(oNavi);
    ASSERT_EQ(oNavi.PublishAroundState(&oMap, &stPose, 3), 0);
    // The value and heading take 8 bytes and the cells 121, together 129; the record is padded to
    // 132, and the padding must be zero.
    ExpectFrame(ReceiveMessage("/Planner"), eMSGTYPE_FRAME_PUBLISH, kIdNavi, 0x61C, 1,
                Golden(132).I32(0, 3).I32(4, 4500).Raw(8, vecCells121.data(), vecCells121.size()),
                "around state");
}

TEST_F(NavigationMapPublicationTest, AroundStateWithoutMapOrPoseIsEmpty) {
    CNavigationServiceMessage oNavi("/Navi", "/Navi");
    // The call succeeds even though there is nothing to describe, and the value 3 is not sent. A
    // subscriber tells this case apart by the parameter 0.
    ASSERT_EQ(oNavi.PublishAroundState(nullptr, &m_stRobot, 3), 0);
    ExpectFrame(ReceiveMessage("/Planner"), eMSGTYPE_FRAME_PUBLISH, kIdNavi, 0x61C, 0, Bytes{}, "no map");
    ASSERT_EQ(oNavi.PublishAroundState(&m_oMap, nullptr, 3), 0);
    ExpectFrame(ReceiveMessage("/Planner"), eMSGTYPE_FRAME_PUBLISH, kIdNavi, 0x61C, 0, Bytes{}, "no pose");
}

// A process whose port map lacks the topic: -1 and nothing published.
TEST_F(NavigationMapPublicationTest, AroundStateNeedsItsTopic) {
    // The topics are deleted in a child process because the port map is a singleton that the other
    // tests still need; the parent keeps its own copy.
    const pid_t nChild = fork();
    ASSERT_GE(nChild, 0);
    if (nChild == 0) {
        CPortMap::GetInstance()->DeleteAllTopic();
        CNavigationServiceMessage oNavi("/Navi", "/Navi");
        // The child reports through its exit status, since its googletest results would not reach
        // the parent. _exit ends it at once, without returning into the test runner or running the
        // parent's exit handlers a second time.
        _exit(oNavi.PublishAroundState(&m_oMap, &m_stRobot, 3) == -1 ? 0 : 1);
    }
    int nStatus = 0;
    // Waiting first makes sure the child is done before the mailbox is checked. WIFEXITED then
    // tells a normal end from a crash, for which the exit status has no meaning.
    ASSERT_EQ(waitpid(nChild, &nStatus, 0), nChild);
    ASSERT_TRUE(WIFEXITED(nStatus));
    EXPECT_EQ(WEXITSTATUS(nStatus), 0);
    EXPECT_FALSE(ReceiveMessage("/Planner", 0).HasBody());
}

TEST_F(NavigationServiceMessageTest, MissingArgumentsSendNothing) {
    // Valid arguments for the publication cases, so that the null pointer is the only reason for
    // the -1. The lambdas hold references to both, which live until the end of the test.
    CGridMap oMap(CGridMap::eGRIDMAP_CELL_1BYTE);
    XYThetaInt32_t astPoses[4] = {};
    // Path following and map edit are given a count of 2 here, because a null array is accepted
    // when there is nothing to copy. Rotation and the waiting map load must refuse before they
    // send: no thread answers in this test, so a call that went out would block.
    const std::vector<std::pair<const char*, std::function<int(CNavigationServiceMessage&)>>> vecCases = {
        {"transfer", [](CNavigationServiceMessage& m) { return m.RequestBehaviorTransfer(1, nullptr); }},
        {"log", [](CNavigationServiceMessage& m) { return m.RequestTransferLogToBlackbox(nullptr); }},
        {"path", [](CNavigationServiceMessage& m) { return m.PathFollowing(2, nullptr, 0, false); }},
        {"generic", [](CNavigationServiceMessage& m) { return m.CommandGenericBehavior(nullptr); }},
        {"sector",
         [](CNavigationServiceMessage& m) {
             return m.SectorWallFollowing(kRect, nullptr, g_stPose, 1, 1, 1, false);
         }},
        {"edit", [](CNavigationServiceMessage& m) { return m.SendMapEdit(nullptr, 1, 2); }},
        {"rotate", [](CNavigationServiceMessage& m) { return m.RotateMap(nullptr); }},
        {"save", [](CNavigationServiceMessage& m) { return m.SendMapSave(nullptr); }},
        {"load", [](CNavigationServiceMessage& m) { return m.SendMapLoad(nullptr, 1); }},
        {"homing", [](CNavigationServiceMessage& m) { return m.SetHomingPointAbsolute(0, nullptr); }},
        {"command transfer map",
         [&](CNavigationServiceMessage& m) {
             return m.PublishCommandTransfer(1, 0, nullptr, &g_stPose, astPoses);
         }},
        {"command transfer poses",
         [&](CNavigationServiceMessage& m) {
             return m.PublishCommandTransfer(1, 0, &oMap, &g_stPose, nullptr);
         }},
        {"response data",
         [&](CNavigationServiceMessage& m) {
             return m.PublishResponseBehavior(1, 3, astPoses, nullptr, &oMap, &g_stPose, 0, 0);
         }},
        {"behaviour transfer",
         [](CNavigationServiceMessage& m) { return m.PublishBehaviorTransfer(1, nullptr); }},
    };
    CNavigationServiceMessage oRequests("/App", "/Navi");
    CNavigationServiceMessage oPublisher("/Navi", "/Navi");
    // Each case runs as "/App" and as "/Navi", so the refusal does not depend on the sender. Both
    // mailboxes are checked once at the end, which covers requests and publications alike.
    for (const auto& c : vecCases) {
        EXPECT_EQ(c.second(oRequests), -1) << c.first;
        EXPECT_EQ(c.second(oPublisher), -1) << c.first;
    }
    EXPECT_FALSE(ReceiveMessage("/Navi", 0).HasBody());
    EXPECT_FALSE(ReceiveMessage("/Planner", 0).HasBody());
}

TEST_F(NavigationServiceMessageTest, SenderWithoutSendPermissionGetsMinusOne) {
    // Permission 5 lacks the bit of value 2 that 7 has, and without it the send is refused. The
    // port map is shared by the tests of the suite, so the permission is set to 7 afterwards; the
    // check in between is an EXPECT, so that this happens even when it fails.
    CPortMap::GetInstance()->SetServicePermission(kIdApp, 5);
    CNavigationServiceMessage oMessage("/App", "/Navi");
    EXPECT_EQ(oMessage.Zigzag(1, 2, 3), -1);
    CPortMap::GetInstance()->SetServicePermission(kIdApp, 7);
    EXPECT_FALSE(ReceiveMessage("/Navi", 0).HasBody());
}

}  // namespace
