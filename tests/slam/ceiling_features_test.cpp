// The feature extraction on ceilings the simulated camera renders, checked against the renderer's
// truth: the ceiling_features tool run as a process on frames sim_camera_probe writes, and the
// extraction in process for the repeatability between two views.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "camera/ceiling_renderer.h"
#include "ceiling_extraction.h"
#include "ceiling_views.h"
#include "tool_runs.h"

namespace {

struct Corner {
    int type;
    double x, y;
};

struct ToolOutput {
    std::vector<Corner> corners;
    int lines = 0;
    int status = -1;
};

// sim_camera_probe renders the raw frame and prints the lamps' undistorted centres.
std::vector<LampView_t> Render(const std::string& room, const SimPose_t& pose, const std::string& frame) {
    ProbeTruth_t truth = SLAMTEST_Probe(CLEANER_PROBE, room, pose, frame);
    EXPECT_EQ(truth.m_nStatus, 0) << room;
    return truth.m_asLamps;
}

ToolOutput Features(const std::string& frame) {
    ToolOutput result;
    std::istringstream out(SLAMTEST_Run(std::string(CLEANER_CEILING_FEATURES) + " " + frame, &result.status));
    std::string line;
    while (std::getline(out, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "corner") {
            Corner c{};
            fields >> c.type >> c.x >> c.y;
            result.corners.push_back(c);
        } else if (kind == "line") {
            ++result.lines;
        }
    }
    return result;
}

double Nearest(const std::vector<Corner>& corners, double x, double y, int type) {
    double best = 1e9;
    for (const Corner& c : corners) {
        if (type == 0 || c.type == type) {
            best = std::fmin(best, std::hypot(c.x - x, c.y - y));
        }
    }
    return best;
}

bool WellInside(double u, double v, double margin) {
    return u >= margin && v >= margin && u <= SIMCAM_WIDTH - 1 - margin && v <= SIMCAM_HEIGHT - 1 - margin;
}

// On plaster the lamps stand out of a quiet ceiling. (On boards and tiles the lamp centres have
// strength 0 inside the 9 x 9 window and are sorted out of the 128 kept: bench figures.)
TEST(CeilingFeatures, EachLampOnPlasterIsAClosedContourCornerAtItsCentre) {
    CFrameFolder folder;
    int lamps_checked = 0;
    for (const char* room : {"r3_dock.room"}) {
        for (const SimPose_t& pose : SLAMTEST_PosesWithLamps(room, 20, 4)) {
            std::string frame = folder.File("frame.pgm");
            std::vector<LampView_t> lamps = Render(room, pose, frame);
            ToolOutput out = Features(frame);
            ASSERT_EQ(out.status, 0);
            EXPECT_LE(out.corners.size(), 128u);
            for (const LampView_t& lamp : lamps) {
                if (!WellInside(lamp.m_dU, lamp.m_dV, 20)) {
                    continue;
                }
                ++lamps_checked;
                EXPECT_LT(Nearest(out.corners, lamp.m_dU, lamp.m_dV, kCornerClosedContour), 0.3)
                    << room << " lamp " << lamp.m_nId << " at " << lamp.m_dU << " " << lamp.m_dV;
            }
        }
    }
    EXPECT_GE(lamps_checked, 6);
}

// A sensor's noise is new in every frame: two frames of one pose differ by the noise alone, and
// one frame number renders the same bytes again. (With one noise for every frame, the noise of two
// views sat at the same pixels like a pattern on the lens, and corners of it moved with the
// camera instead of the ceiling.)
TEST(CeilingFrames, EachFrameNumberHasItsOwnSensorNoiseOverTheSameCeiling) {
    CFrameFolder folder;
    const SimPose_t pose = {2500, 2500, 0};
    std::vector<std::vector<uint8_t>> frames;
    size_t lamps = 0;
    for (int number : {0, 0, 1}) {
        const std::string path = folder.File("frame" + std::to_string(frames.size()) + ".pgm");
        const ProbeTruth_t truth = SLAMTEST_Probe(CLEANER_PROBE, "r3_dock.room", pose, path, number);
        ASSERT_EQ(truth.m_nStatus, 0);
        EXPECT_TRUE(frames.empty() || truth.m_asLamps.size() == lamps) << "the same ceiling in view";
        lamps = truth.m_asLamps.size();
        std::vector<uint8_t> pixels;
        int width = 0, height = 0;
        std::string error;
        ASSERT_EQ(SLAMTOOL_ReadPgm(path, &pixels, &width, &height, &error), 0) << error;
        frames.push_back(pixels);
    }
    EXPECT_EQ(frames[0], frames[1]);
    // Where neither frame clips, the difference is two draws of the noise: no offset, and a
    // spread of a grey level or so.
    double sum = 0.0, squares = 0.0;
    int n = 0;
    for (size_t i = 0; i < frames[0].size(); ++i) {
        const int a = frames[0][i], b = frames[2][i];
        if (a > 5 && a < 250 && b > 5 && b < 250) {
            sum += b - a;
            squares += (b - a) * (b - a);
            ++n;
        }
    }
    ASSERT_GT(n, SIMCAM_PIXELS / 2);
    const double mean = sum / n, spread = std::sqrt(squares / n - mean * mean);
    EXPECT_NEAR(mean, 0.0, 0.1);
    EXPECT_GT(spread, 0.5);
    EXPECT_LT(spread, 2.0);

    int status = 0;
    const std::string probe =
        std::string(CLEANER_PROBE) + " " + SLAMTEST_RoomPath("r3_dock.room") + " 2500 2500 0";
    for (const char* number : {"-1", "1.5", "x"}) {
        SLAMTEST_Run(probe + " --frame " + number + " 2>/dev/null", &status);
        EXPECT_NE(status, 0) << number;
    }
}

TEST(CeilingFeatures, BlackFrameGivesNothing) {
    CFrameFolder folder;
    std::string black = folder.File("black.pgm");
    {
        std::ofstream file(black, std::ios::binary);
        file << "P5\n320 240\n255\n" << std::string(SIMCAM_PIXELS, '\0');
    }
    ToolOutput out = Features(black);
    EXPECT_EQ(out.status, 0);
    EXPECT_TRUE(out.corners.empty());
    EXPECT_EQ(out.lines, 0);
}

TEST(CeilingFeatures, BadInputIsRefused) {
    CFrameFolder folder;
    std::string small = folder.File("small.pgm");
    {
        std::ofstream file(small, std::ios::binary);
        file << "P5\n10 10\n255\n" << std::string(100, '\x40');
    }
    std::string cut = folder.File("cut.pgm");
    {
        std::ofstream file(cut, std::ios::binary);
        file << "P5\n320 240\n255\n" << std::string(1000, '\x40');
    }
    int status = 0;
    const std::string tool = CLEANER_CEILING_FEATURES;
    for (const std::string& args :
         {small, cut, folder.File("missing.pgm"), small + " --params /nonexistent.xml", std::string("")}) {
        SLAMTEST_Run(tool + " " + args + " 2>/dev/null", &status);
        EXPECT_NE(status, 0) << args;
    }
}

// Two views 200 mm and 15 degrees apart: the lamp corners of the first reappear where the
// renderer's truth of the second view puts the same lamps.
TEST(CeilingFeatures, LampCornersReappearWhereTheMotionPutsThem) {
    CCeilingExtractor extractor(SLAMTEST_SimCameraRecord());
    int lamps = 0;
    int reappeared = 0;
    for (const char* room : {"r3_dock.room", "r0_empty.room"}) {
        for (const SimPose_t& first : SLAMTEST_PosesWithLamps(room, 40, 6)) {
            const double heading = first.m_dTheta * M_PI / 180.0;
            const SimPose_t second = {first.m_dX + 200.0 * std::cos(heading),
                                      first.m_dY + 200.0 * std::sin(heading), first.m_dTheta + 15.0};
            CeilingView_t a = SLAMTEST_RenderView(room, first);
            CeilingView_t b = SLAMTEST_RenderView(room, second);
            CeilingFeatures_t fa, fb;
            extractor.Extract(a.m_anRaw.data(), &fa);
            extractor.Extract(b.m_anRaw.data(), &fb);
            auto found = [](const CeilingFeatures_t& f, const LampView_t& lamp) {
                for (const CornerFeature_t& c : f.m_asCorners) {
                    if (c.type == kCornerClosedContour &&
                        std::hypot(c.x / 100.0 - lamp.m_dU, c.y / 100.0 - lamp.m_dV) <= 1.0) {
                        return true;
                    }
                }
                return false;
            };
            for (const LampView_t& la : a.m_asLamps) {
                for (const LampView_t& lb : b.m_asLamps) {
                    if (lb.m_nId != la.m_nId || !WellInside(la.m_dU, la.m_dV, 25) ||
                        !WellInside(lb.m_dU, lb.m_dV, 25) || !found(fa, la)) {
                        continue;
                    }
                    ++lamps;
                    reappeared += found(fb, lb) ? 1 : 0;
                }
            }
        }
    }
    ASSERT_GE(lamps, 6);
    EXPECT_GE(reappeared * 10, lamps * 9) << reappeared << " of " << lamps;
}

}  // namespace
