/*
 * Checks how navigation messages are copied into a planner's record and planning map. Whole
 * publications travel through the message ports: they are sent as the navigation service would
 * send them, delivered to the planner and copied by CopyWaiting. Frames that a publisher would not
 * produce, such as short ones or ones with a false map size, are built locally and handed straight
 * to the copy function. Marks set in the planning map beforehand show whether its cells were
 * replaced or kept.
 */
#include "Planner/aides/planner_navigation_data.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>

#include "Planner/planner_test_support.h"
#include "catalog/navigation_service_message.h"
#include "library/grid_map.h"

using namespace planner_test;

namespace {

class PlannerNavigationDataTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetUpPlannerPortMap(); }
    void SetUp() override {
        // Messages still waiting from an earlier test would otherwise be copied by this one.
        DrainAll();
        // Zeroing the whole record, padding included, also gives the bytewise comparisons a
        // defined start.
        memset(&m_stData, 0, sizeof(m_stData));
    }
    void TearDown() override { DrainAll(); }

    // Copies every message waiting for "/Planner"; the result of the last.
    int CopyWaiting() {
        // Stays -1 when nothing was delivered, which tells a lost message from one that was
        // refused with 0.
        int nResult = -1;
        DeliverToPlanner(
            [&](AServiceMessage* m) { nResult = PLANNER_CopyNavigationData(m, &m_stData, &m_oPlanningMap); });
        return nResult;
    }

    PlannerNavigationData_t m_stData;
    CGridMap m_oNaviMap{CGridMap::eGRIDMAP_CELL_1BYTE};
    CGridMap m_oPlanningMap{CGridMap::eGRIDMAP_CELL_1BYTE};
};

TEST_F(PlannerNavigationDataTest, CommandNumberIsTheSignedLow16Bits) {
    struct Case {
        int nWord;
        int nNumber;
    };
    // Only the low half counts: 0x7FFF0003 gives 3, and 0x8000 has just the sign bit of that half,
    // hence -32768.
    for (const Case& c : {Case{1, 1}, Case{7, 7}, Case{0x10001, 1}, Case{0xFFFF, -1}, Case{-1, -1},
                          Case{0x7FFF0003, 3}, Case{0x8000, -32768}}) {
        EXPECT_EQ(PLANNER_CommandNumber(c.nWord), c.nNumber) << c.nWord;
    }
}

TEST_F(PlannerNavigationDataTest, CommandTransferAndResponseAreCopiedWithTheirMap) {
    XYThetaInt32_t astHoming[NAVIGATION_NUM_HOMING_POSES] = {
        {10, 20, 30}, {0x7fffffff, 0, 0}, {-40, 50, -60}, {70, 80, 90}};
    m_oNaviMap.SetCellValue(XYInt32_t{-2050, 3050}, 0x81);
    // A mark that the incoming map does not have, so that it must vanish when the map is replaced.
    m_oPlanningMap.SetCellValue(XYInt32_t{500, 500}, 0x40);
    // The word 0x10003 has a bit above the planner number; the record must keep the word as sent
    // and not reduce it to 3.
    PublishCommandTransfer(0x10003, 5, &m_oNaviMap, XYThetaInt32_t{1, 2, 3}, astHoming);
    EXPECT_EQ(CopyWaiting(), eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER);
    EXPECT_EQ(m_stData.nMessageId, eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER);
    EXPECT_EQ(m_stData.nCommand, 0x10003);
    EXPECT_EQ(m_stData.nCommandType, 5);
    EXPECT_EQ(m_stData.stRobotPose.nXmm, 1);
    EXPECT_EQ(m_stData.stRobotPose.nTheta, 3);
    EXPECT_EQ(memcmp(m_stData.astHomingPose, astHoming, sizeof(astHoming)), 0);
    // Cells read back sign-extended, so the expected 0x81 needs the cast to compare as -127.
    EXPECT_EQ(m_oPlanningMap.GetCellValue(XYInt32_t{-2050, 3050}), static_cast<signed char>(0x81));
    EXPECT_EQ(m_oPlanningMap.GetCellValue(XYInt32_t{500, 500}), 0);  // the whole map is replaced

    m_oNaviMap.SetCellValue(XYInt32_t{100, 100}, 0x03);
    // Replaces the unset pose, so the response is seen to overwrite the homing poses that the
    // command brought.
    astHoming[1] = {5, 6, 7};
    {
        CNavigationServiceMessage oNavi("/Navi", "/Navi");
        BehaviorData_t stBehavior = {{4, 5, 6}};
        XYThetaInt32_t stPose = {-11, 12, -13};
        ASSERT_EQ(
            oNavi.PublishResponseBehavior(7, 4, astHoming, &stBehavior, &m_oNaviMap, &stPose, 3600, 999), 0);
    }
    EXPECT_EQ(CopyWaiting(), eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR);
    EXPECT_EQ(m_stData.nMessageId, eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR);
    EXPECT_EQ(m_stData.nBehavior, 7);
    EXPECT_EQ(m_stData.nCondition, 4);
    EXPECT_EQ(m_stData.stBehaviorData.anData[2], 6);
    EXPECT_EQ(m_stData.stRobotPose.nYmm, 12);
    EXPECT_EQ(m_stData.nAccumulatedAngle, 3600);
    EXPECT_EQ(m_stData.nAccumulatedDistance, 999);
    EXPECT_EQ(m_stData.astHomingPose[1].nXmm, 5);
    // What only a command carries stays from the last command.
    EXPECT_EQ(m_stData.nCommand, 0x10003);
    EXPECT_EQ(m_stData.nCommandType, 5);
    EXPECT_EQ(m_oPlanningMap.GetCellValue(XYInt32_t{100, 100}), 3);
}

TEST_F(PlannerNavigationDataTest, OtherAndShortMessagesChangeNothing) {
    // Values that a refused message must leave alone; an id reset to 0 on refusal would show up.
    m_stData.nMessageId = 0x603;
    m_stData.nCommand = 9;
    const PlannerNavigationData_t stBefore = m_stData;
    auto ExpectUnchanged = [&](const char* what) {
        EXPECT_EQ(memcmp(&m_stData, &stBefore, sizeof(stBefore)), 0) << what;
    };
    CNavigationServiceMessage("/Navi", "/Navi").PublishCheckPoint(XYThetaInt32_t{1, 2, 3});
    EXPECT_EQ(CopyWaiting(), 0);
    ExpectUnchanged("check point");

    for (int nId :
         {eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER, eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR}) {
        const int32_t anWords[4] = {1, 2, 3, 4};
        // Sixteen bytes under a known message id, so the refusal must come from the length and not
        // from the type.
        CLocalMessage oShort(nId, 0, anWords, sizeof(anWords));
        EXPECT_EQ(PLANNER_CopyNavigationData(oShort.Get(), &m_stData, &m_oPlanningMap), 0) << nId;
        ExpectUnchanged("short frame");
    }
    EXPECT_EQ(PLANNER_CopyNavigationData(nullptr, &m_stData, &m_oPlanningMap), 0);
}

// A map copy of another size is not taken: the planning map keeps its cells, the fields are
// still copied. A null map takes the fields only.
TEST_F(PlannerNavigationDataTest, MapCopyOfAnotherSizeLeavesThePlanningMap) {
    m_oPlanningMap.SetCellValue(XYInt32_t{500, 500}, 0x40);
    auto pstTransfer = std::make_unique<NavigationCommandTransferData_t>();
    // Each size fails in its own way: 100 is carried but is not the map's size, one above the
    // field's capacity is cut, -5 is raised to 0, and 0 agrees with itself but not with the map.
    for (int nSize : {100, NAVIGATION_MAP_COPY_SIZE + 1, -5, 0}) {
        SCOPED_TRACE(nSize);
        // Fills the map bytes with a value other than the 0x40 mark, so even a partial copy over
        // that cell would be noticed.
        memset(pstTransfer.get(), 0x11, sizeof(*pstTransfer));
        pstTransfer->nCommand = 2;
        pstTransfer->nMapSize = nSize;
        CLocalMessage oTransfer(eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER, 0, pstTransfer.get(),
                                static_cast<int>(sizeof(*pstTransfer)));
        EXPECT_EQ(PLANNER_CopyNavigationData(oTransfer.Get(), &m_stData, &m_oPlanningMap),
                  eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER);
        EXPECT_EQ(m_stData.nCommand, 2);
        EXPECT_EQ(m_oPlanningMap.GetCellValue(XYInt32_t{500, 500}), 0x40);
    }
    PublishCommandTransfer(1, 0, &m_oNaviMap, XYThetaInt32_t{1, 2, 3});
    DeliverToPlanner([&](AServiceMessage* m) {
        EXPECT_EQ(PLANNER_CopyNavigationData(m, &m_stData, nullptr),
                  eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER);
    });
    EXPECT_EQ(m_stData.nCommand, 1);
}

// The stated map length is held to what the frame carries: a frame cut short after its map
// field began is not copied, though its stated length matches the planning map.
TEST_F(PlannerNavigationDataTest, MapLengthIsHeldToThePayload) {
    m_oPlanningMap.SetCellValue(XYInt32_t{500, 500}, 0x40);
    auto pstTransfer = std::make_unique<NavigationCommandTransferData_t>();
    memset(pstTransfer.get(), 0x11, sizeof(*pstTransfer));
    pstTransfer->nCommand = 2;
    pstTransfer->nMapSize = m_oPlanningMap.GetSizeofMapData();
    // Makes sure that 1000 bytes, the first case below, really is less than the stated map.
    ASSERT_GT(pstTransfer->nMapSize, 1000);
    // The second case lacks a single byte, the smallest shortage that must still be refused.
    for (int nCarried : {1000, pstTransfer->nMapSize - 1}) {
        CLocalMessage oTransfer(eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER, 0, pstTransfer.get(),
                                static_cast<int>(sizeof(*pstTransfer)));
        // The frame is built in full and only its length is lowered, to the map's offset plus
        // nCarried. The copy therefore counts nCarried bytes, fewer than stated, and drops the
        // map, while the fields before it are still accepted.
        oTransfer.Get()->GetBody()->m_nLength =
            static_cast<uint32_t>(offsetof(NavigationCommandTransferData_t, acMap) + nCarried);
        EXPECT_EQ(PLANNER_CopyNavigationData(oTransfer.Get(), &m_stData, &m_oPlanningMap),
                  eNAVIGATIONSERVICE_PUBLISH_COMMANDTRANSFER);
        EXPECT_EQ(m_oPlanningMap.GetCellValue(XYInt32_t{500, 500}), 0x40) << nCarried;
    }
}

}  // namespace
