#include "world/dock_beams.h"

#include <gtest/gtest.h>

#include <cmath>

#include "world/dock_area.h"
#include "world/dock_probe.h"
#include "world/world_test_support.h"

namespace {

void LoadDockRoom(CSimWorld* world) {
    std::string error;
    ASSERT_EQ(0, world->Load((std::string(SIM_ROOMS_DIR) + "/r3_dock.room").c_str(), 1, &error)) << error;
}

TEST(DockBeams, SelfTestTableOfTheProbe) {
    CSimWorld world;
    LoadDockRoom(&world);
    for (const DockProbeRow_t& row : DOCKPROBE_SelfTestRows()) {
        const DockProbe_t probe = DOCKPROBE_At(world.Dock(), row.m_sPose);
        EXPECT_TRUE(DOCKPROBE_Passes(row, probe))
            << row.m_pcName << ": receivers " << std::hex << int(probe.m_anReceivers[0]) << " "
            << int(probe.m_anReceivers[1]) << " field " << probe.m_nField << std::dec << " area "
            << probe.m_nArea;
    }
}

TEST(DockBeams, SideReceiverCrossingTheAxisSeesFarCentreFirstThenAllNearBeams) {
    CSimWorld world;
    LoadDockRoom(&world);
    ASSERT_TRUE(world.Teleport(world.Dock().FromDockFrame({700, -300, 74})));
    std::vector<SimTick_t> ticks;
    Drive(&world, 200, 0, 150, &ticks);
    int farCentre = -1, allNear = -1;
    for (const SimTick_t& t : ticks) {
        const uint8_t rx2 = t.m_sSensor.m_anDockingSignal[2];
        if (farCentre < 0 && (rx2 & 0x08)) {
            farCentre = static_cast<int>(t.m_nTick);
        }
        if (allNear < 0 && (rx2 & 0x15) == 0x15) {
            allNear = static_cast<int>(t.m_nTick);
            // The raw field the centre search looks for: centre, B and A near on receiver 2.
            const uint32_t raw = CDockArea::RawField(t.m_sSensor.m_anDockingSignal);
            EXPECT_EQ(0x15000u, raw & 0x15000u);
            const SimPose_t local = world.Dock().ToDockFrame(t.m_sTrace.m_sTruePose);
            EXPECT_LT(std::fabs(local.m_dY), 120.0) << "receiver 2 is crossing the dock axis";
        }
    }
    ASSERT_GE(farCentre, 0);
    ASSERT_GE(allNear, 0);
    EXPECT_LT(farCentre, allNear);
}

// The centre search drives across the dock's axis and watches the side receivers in windows of
// seven packets: it turns back once a window shows the centre and both side beams near at once,
// or, further out, the centre far without near. Wherever the robot crosses, from 400 mm out (its
// side receiver 230 mm before the dock) to the far beams, at whatever phase its windows fall, one
// of the two must show; otherwise it drives its full metre, gives up and starts the search over.
TEST(DockBeams, SideReceiverCrossingTheAxisAnywhereInFrontShowsTheCentreSearchItsPattern) {
    constexpr int kWindow = 7;
    constexpr uint8_t kAllNear = 0x15;  // beam A, centre and beam B near
    constexpr uint8_t kCentreNear = 0x04, kCentreFar = 0x08;
    CSimWorld world;
    LoadRoom(&world, "dock_cross.room", "size 5000 5000\ndock 2500 120 90\nstart 2500 2500 0\n");
    struct Side {
        int nReceiver;
        double dStartY, dHeading;
    };
    // Receiver 2 faces the dock driving to the dock's left, receiver 3 driving to its right.
    for (const Side& side : {Side{2, -600.0, 90.0}, Side{3, 600.0, -90.0}}) {
        for (int distance = 400; distance <= 1500; distance += 50) {
            ASSERT_TRUE(
                world.Teleport(world.Dock().FromDockFrame({double(distance), side.dStartY, side.dHeading})));
            std::vector<SimTick_t> ticks;
            Drive(&world, 200, 0, 300, &ticks);
            int missed = 0;  // window phases in which neither pattern shows
            for (int phase = 0; phase < kWindow; ++phase) {
                bool shown = false;
                for (size_t start = phase; start + kWindow <= ticks.size() && !shown; start += kWindow) {
                    uint8_t raw = 0;
                    bool farOnly = false;
                    for (size_t i = start; i < start + kWindow; ++i) {
                        const uint8_t rx = ticks[i].m_sSensor.m_anDockingSignal[side.nReceiver];
                        raw |= rx;
                        farOnly = farOnly || (rx & (kCentreNear | kCentreFar)) == kCentreFar;
                    }
                    shown = (raw & kAllNear) == kAllNear || farOnly;
                }
                missed += shown ? 0 : 1;
            }
            EXPECT_EQ(0, missed) << "receiver " << side.nReceiver << " crossing " << distance << " mm out";
        }
    }
}

// Someone before the dock: for the time asked no receiver sees a beam, then the beams are back.
TEST(DockBeams, CutBeamsReachNoReceiverForTheirTime) {
    CSimWorld world;
    LoadDockRoom(&world);
    ASSERT_TRUE(world.Teleport(world.Dock().FromDockFrame({700, 0, 180})));
    const auto seen = [&world]() {
        const SimTick_t& t = world.Step();
        int bits = 0;
        for (uint8_t r : t.m_sSensor.m_anDockingSignal)
            bits |= r;
        return bits != 0;
    };
    ASSERT_TRUE(seen());
    world.CutDockBeams(1.0);
    const int ticks = static_cast<int>(std::lround(1.0 / CSimWorld::TICK_SECONDS));
    for (int i = 0; i < ticks; ++i)
        ASSERT_FALSE(seen()) << "tick " << i;
    EXPECT_TRUE(seen());
}

TEST(DockBeams, ContactOnTheDockAndItsLoss) {
    CSimWorld world;
    LoadDockRoom(&world);
    world.SetBatteryPercent(99.99);
    // Asked at power-on, before the first tick, the robot is already on its contacts.
    EXPECT_EQ(SIM_CHARGING, world.CurrentState().m_nEventParam & (SIM_CHARGING | SIM_CHARGED_FULL));
    const SimTick_t& first = world.Step();
    EXPECT_EQ(1, CountEvents(first.m_asEvents, eDASEVENT_CHARGER, SIM_CHARGING));
    EXPECT_EQ(0x06300000u, world.CurrentState().m_nEventParam);
    // Charged full on the contacts.
    EXPECT_EQ(1, CountEvents(Drive(&world, 0, 0, 50), eDASEVENT_CHARGER, SIM_CHARGED_FULL));
    EXPECT_EQ(0x84300000u, world.CurrentState().m_nEventParam);
    std::vector<SimTick_t> ticks;
    const std::vector<DasEvent_t> events = Drive(&world, -100, 0, 20, &ticks);
    int lost = -1;
    for (size_t i = 0; i < ticks.size(); ++i) {
        for (const DasEvent_t& e : ticks[i].m_asEvents) {
            if (e.m_nEventType == eDASEVENT_CHARGER) {
                EXPECT_EQ(0u, e.m_nEventParam);
                lost = static_cast<int>(i);
            }
        }
    }
    EXPECT_EQ(1, CountEvents(events, eDASEVENT_CHARGER, 0));
    ASSERT_GE(lost, 0);
    const SimPose_t local = world.Dock().ToDockFrame(ticks[lost - 1].m_sTrace.m_sTruePose);
    EXPECT_NEAR(170.0 + 20.0, local.m_dX, 2.5) << "contact holds while the front is within 20 mm";
    // Driving back in forwards makes the contact again before the bumper touches the dock.
    const std::vector<DasEvent_t> back = Drive(&world, 100, 0, 40);
    EXPECT_EQ(1, CountEvents(back, eDASEVENT_CHARGER, SIM_CHARGING));
}

TEST(DockArea, FieldFiltersAndAreaTable) {
    struct Case {
        uint8_t anRx[4];
        uint32_t nField;
        int nArea;
    };
    const Case cases[] = {
        {{0x0C, 0x0C, 0, 0}, 0x3, 1},        // centre near and far on both: near beats far
        {{0x3F, 0x00, 0, 0}, 0x1, 3},        // receiver 0 sees the centre: side beams dropped
        {{0x08, 0x08, 0, 0}, 0xC0, 4},       // far centre only: far bits decide
        {{0x10, 0x01, 0, 0}, 0x24, 11},      // receiver 0 beam B near, receiver 1 beam A near
        {{0x02, 0x20, 0, 0}, 0x600, 4},      // far A on 0 with far B on 1
        {{0x20, 0x02, 0, 0}, 0x900, 0},      // far B on 0 with far A on 1: only near makes it 11
        {{0x01, 0x20, 0, 0}, 0x210, 9},      // near A on 0 wins over far B on 1 for the area
        {{0x00, 0x00, 0x0C, 0}, 0x1000, 0},  // receivers 2 and 3 do not make an area
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.nField, CDockArea::Field(c.anRx)) << std::hex << int(c.anRx[0]) << " " << int(c.anRx[1]);
        EXPECT_EQ(c.nArea, CDockArea::Area(c.nField)) << std::hex << c.nField;
    }
}

}  // namespace
