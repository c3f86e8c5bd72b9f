#pragma once
// Fixtures of the behaviours' unit tests: the one-node port map of "/Navi" with every mailbox
// empty, and either one behaviour object, initialised before each test and finalized after it,
// or the behaviour manager with its whole table on a map of its own.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Navi/behaviour_manager.h"
#include "Navi/navi_behavior_test_support.h"
#include "catalog/navigation_service_message.h"
#include "library/grid_map.h"

template <class Behavior, int Number>
class CBehaviorFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { navi_test::SetUpNaviPortMap(); }
    void SetUp() override {
        navi_test::DrainAll();
        ASSERT_EQ(m_oBehavior.Initialize(), 0);
    }
    void TearDown() override {
        m_oBehavior.Finalize();
        navi_test::DrainAll();
    }

    Behavior m_oBehavior{static_cast<short>(Number), static_cast<CGridMap*>(nullptr)};
};

class CBehaviorManagerFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { navi_test::SetUpNaviPortMap(); }
    void SetUp() override {
        navi_test::DrainAll();
        m_poMap = std::make_unique<CGridMap>(CGridMap::eGRIDMAP_CELL_1BYTE);
        m_poManager = std::make_unique<CBehavior>(m_poMap.get());
        ASSERT_EQ(m_poManager->Initialize(), 0);
    }
    void TearDown() override {
        m_poManager.reset();
        navi_test::DrainAll();
    }
    // What the manager published on "ResponseBehavior" since the last call.
    static std::vector<navi_test::Frame_t> Responses() {
        return navi_test::TakeAll("/Planner", eNAVIGATIONSERVICE_PUBLISH_RESPONSEBEHAVIOR);
    }

    std::unique_ptr<CGridMap> m_poMap;
    std::unique_ptr<CBehavior> m_poManager;
    XYThetaInt32_t m_astHoming[NAVIGATION_NUM_HOMING_POSES] = {};
};
