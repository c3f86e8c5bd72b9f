/*
 * Renders small parsed rooms and compares brightness at chosen pixels, or statistics over many,
 * with what the scene must show. Since sensor noise is part of every image, the checks use ratios,
 * means and spreads rather than exact levels, except where two frames share a seed. The last test
 * leaves the renderer out and checks the layout of the scene itself over many seeds.
 */
#include "camera/ceiling_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "world/room_reader.h"

namespace {

// Under unit light a ceiling of radiance 0.80 comes out near 0.80 * 0.37 * 255 = 75, while a lamp
// at 3.5 reaches 330 and is clipped.
constexpr float kResponse = 0.37f;

// The text is appended to a fixed 6 by 5 m room with one inner wall, so it may hold further lines,
// such as a table top. A parse error fails the test but still returns the room.
CRoom Room(const std::string& ceiling) {
    CRoom room;
    std::string error;
    EXPECT_EQ(
        0, CRoomReader::Parse("size 6000 5000\nstart 1000 1000 0\nwall 4000 0 4000 2000\n" + ceiling + "\n",
                              "t", &room, &error))
        << error;
    return room;
}

double Mean(const std::vector<uint8_t>& luma) {
    double sum = 0.0;
    for (uint8_t value : luma) {
        sum += value;
    }
    return sum / luma.size();
}

// Standard deviation over all the pixels, dividing by their number; the image must not be empty.
double Spread(const std::vector<uint8_t>& luma) {
    const double mean = Mean(luma);
    double sum = 0.0;
    for (uint8_t value : luma) {
        sum += (value - mean) * (value - mean);
    }
    return std::sqrt(sum / luma.size());
}

TEST(CeilingRenderer, EachLampCentreInViewIsBrightWhereTheTruthPutsIt) {
    const CRoom room = Room("ceiling plaster lamps=6 vents=2");
    CCeilingScene scene(room, 3);
    SimCameraModel_t model;
    model.m_dK = 6e-6;  // strong enough that raw and undistorted positions differ
    // Turns the camera against the robot, so mixing up the two headings would move the lamps off
    // their pixels.
    model.m_dMountTheta = 10.0;
    CCeilingRenderer renderer(scene, model);
    std::vector<uint8_t> luma(SIMCAM_PIXELS);
    int seen = 0;
    const SimPose_t poses[] = {{1500, 1500, 0}, {3000, 2500, 75}, {5000, 4000, -140}, {2000, 4000, 200}};
    for (const SimPose_t& pose : poses) {
        renderer.Render(pose, kResponse, 1, luma.data());
        for (const LampView_t& lamp : renderer.LampsInView(pose)) {
            SCOPED_TRACE("lamp " + std::to_string(lamp.m_nId));
            ++seen;
            // A position within half a pixel of the far edge rounds up to the width or height,
            // hence the clamp below.
            const int u = static_cast<int>(std::lround(lamp.m_dUd)),
                      v = static_cast<int>(std::lround(lamp.m_dVd));
            EXPECT_GT(luma[static_cast<size_t>(std::min(v, SIMCAM_HEIGHT - 1) * SIMCAM_WIDTH +
                                               std::min(u, SIMCAM_WIDTH - 1))],
                      2.0 * Mean(luma));
            // A raw radius rho_d shows the undistorted radius rho_d / (1 - k rho_d^2).
            const double rawRadius = std::hypot(lamp.m_dUd - model.m_dCenterX, lamp.m_dVd - model.m_dCenterY);
            const double radius = std::hypot(lamp.m_dU - model.m_dCenterX, lamp.m_dV - model.m_dCenterY);
            EXPECT_NEAR(radius, rawRadius / (1.0 - model.m_dK * rawRadius * rawRadius), 1e-6);
        }
    }
    // Without this the test would pass with no lamp in view at all.
    EXPECT_GE(seen, 3);
}

TEST(CeilingRenderer, TheSamePoseAndSeedGiveTheSameFrameAndNoiseVariesWithTheSeed) {
    const CRoom room = Room("ceiling tiles angle=20");
    CCeilingScene scene(room, 1);
    CCeilingRenderer renderer(scene, SimCameraModel_t());
    std::vector<uint8_t> a(SIMCAM_PIXELS), b(SIMCAM_PIXELS), c(SIMCAM_PIXELS);
    renderer.Render({2500, 2500, 30}, kResponse, 7, a.data());
    // The second frame reuses the renderer's scratch buffer, so equality also shows that nothing
    // is carried over from the first.
    renderer.Render({2500, 2500, 30}, kResponse, 7, b.data());
    renderer.Render({2500, 2500, 30}, kResponse, 8, c.data());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // The noise averages close to zero, so another seed changes pixels but hardly the mean.
    EXPECT_NEAR(Mean(a), Mean(c), 0.5);
}

TEST(CeilingRenderer, WallsRiseIntoTheViewNearThemAndABlankCeilingGivesLittleToHoldOn) {
    struct Case {
        const char* pcCeiling;
        SimPose_t sPose;
        double dMaxSpread;
        double dMinSpread;
    };
    // The columns are the highest and lowest spread allowed. Noise alone gives about 1.6 * 0.41 =
    // 0.65 levels, well under the 3.0 of the blank ceiling; 1000 sets no limit, as bytes cannot
    // spread beyond 127.5.
    const Case cases[] = {
        {"ceiling blank", {5000, 3500, 0}, 3.0, 0.0},
        {"ceiling plaster lamps=0", {5000, 3500, 0}, 12.0, 0.0},
        {"ceiling tiles lamps=0", {5000, 3500, 0}, 1000.0, 8.0},
        // Near the outline the wall, darker than the ceiling, fills part of the view.
        {"ceiling plaster lamps=0", {300, 300, 0}, 1000.0, 8.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcCeiling);
        const CRoom room = Room(c.pcCeiling);
        CCeilingScene scene(room, 1);
        CCeilingRenderer renderer(scene, SimCameraModel_t());
        std::vector<uint8_t> luma(SIMCAM_PIXELS);
        renderer.Render(c.sPose, kResponse, 1, luma.data());
        // The centre of the frame, away from the vignetting.
        std::vector<uint8_t> centre;
        for (int v = 60; v < 180; ++v) {
            for (int u = 80; u < 240; ++u) {
                centre.push_back(luma[static_cast<size_t>(v * SIMCAM_WIDTH + u)]);
            }
        }
        EXPECT_LE(Spread(centre), c.dMaxSpread);
        EXPECT_GE(Spread(centre), c.dMinSpread);
    }
}

TEST(CeilingRenderer, ATableTopHidesTheCeilingAboveTheRobotUnderIt) {
    const CRoom room = Room("ceiling plaster lamps=0\ntabletop 1000 1000 3000 2500 h=720");
    CCeilingScene scene(room, 1);
    CCeilingRenderer renderer(scene, SimCameraModel_t());
    std::vector<uint8_t> under(SIMCAM_PIXELS), open(SIMCAM_PIXELS);
    // The middle of the table top; the second pose is 1500 mm past its edge.
    renderer.Render({2000, 1750, 0}, kResponse, 1, under.data());
    renderer.Render({2000, 4000, 0}, kResponse, 1, open.data());
    const size_t centre = static_cast<size_t>(120 * SIMCAM_WIDTH + 160);
    // Plaster stays at 0.725 or more and the table is 0.30, so the ratio exceeds 2 before noise
    // and rounding.
    EXPECT_LT(under[centre] * 2, open[centre]);
}

}  // namespace

// A beam runs below the ceiling, so no lamp or vent may lie where it passes: every point of every
// fixture is checked against every beam, over many drawn scenes.
TEST(CeilingScene, BeamsKeepClearOfLampsAndVents) {
    int beams = 0;
    for (const char* ceiling : {"ceiling tiles lamps=6 beams=2 vents=2", "ceiling boards lamps=4 beams=3"}) {
        const CRoom room = Room(ceiling);
        for (uint64_t seed = 1; seed <= 30; ++seed) {
            CCeilingScene scene(room, seed);
            beams += static_cast<int>(scene.Beams().size());
            std::vector<CeilingRect_t> fixtures(scene.Vents());
            for (const CeilingLamp_t& lamp : scene.Lamps()) {
                fixtures.push_back(lamp.m_sRect);
            }
            for (const CeilingRect_t& beam : scene.Beams()) {
                for (const CeilingRect_t& f : fixtures) {
                    // Half the diagonal, so the grid covers the rectangle at whatever angle it
                    // lies.
                    const double reach = std::hypot(f.m_dHalfX, f.m_dHalfY);
                    int under = 0;
                    for (double dx = -reach; dx <= reach; dx += 10.0) {
                        for (double dy = -reach; dy <= reach; dy += 10.0) {
                            double lx, ly;
                            // Counts the points that lie in both rectangles, at 10 mm steps.
                            under += SIMCAM_InsideRect(f, f.m_dX + dx, f.m_dY + dy, &lx, &ly) &&
                                     SIMCAM_InsideRect(beam, f.m_dX + dx, f.m_dY + dy, &lx, &ly);
                        }
                    }
                    EXPECT_EQ(under, 0) << ceiling << " seed " << seed;
                }
            }
        }
    }
    // The two ceilings ask for 60 + 90 = 150 beams and at least 60 must be placed, or the check
    // above would have little to test.
    EXPECT_GE(beams, 2 * 30 * 2 / 2);  // most scenes still get their beams
}
