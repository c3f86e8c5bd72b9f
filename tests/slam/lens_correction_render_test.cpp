// The lens correction on frames of the simulated ceiling camera: a raw frame corrected with the
// camera record of config/sim matches the same view rendered without distortion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "CVSLAM_CLDC.h"
#include "ceiling_views.h"
#include "config/parameter_list.h"

namespace {

// Intensity-weighted centre of the bright blob that holds the pixel nearest (u0, v0): the pixels
// above the middle of the blob's peak and the window's median, connected to that pixel.
bool BlobCentre(const std::vector<uint8_t>& image, double u0, double v0, double* u, double* v) {
    // The start pixel is the rounded position and must lie inside the frame, as the image is read
    // there without a bounds check. Only the window around it is clipped at the frame's edges, to
    // at most 121 by 121 pixels.
    const int su = static_cast<int>(std::lround(u0)), sv = static_cast<int>(std::lround(v0));
    std::vector<uint8_t> window;
    for (int y = std::max(0, sv - 60); y < std::min(SIMCAM_HEIGHT, sv + 61); ++y) {
        for (int x = std::max(0, su - 60); x < std::min(SIMCAM_WIDTH, su + 61); ++x) {
            window.push_back(image[static_cast<size_t>(y * SIMCAM_WIDTH + x)]);
        }
    }
    // Only the middle element has to be in its sorted place, so a full sort is not needed. The
    // median stands for the ceiling around the lamp as long as the blob fills less than half of
    // the window.
    std::nth_element(window.begin(), window.begin() + window.size() / 2, window.end());
    // With 200 at the start pixel and a median of 40 the threshold is 120. A start pixel no
    // brighter than the median fails its own test below, which leaves the sum at zero.
    const double threshold =
        0.5 * (image[static_cast<size_t>(sv * SIMCAM_WIDTH + su)] + window[window.size() / 2]);
    std::vector<char> seen(SIMCAM_PIXELS, 0);
    std::vector<int> stack = {sv * SIMCAM_WIDTH + su};
    double sum = 0.0, sumU = 0.0, sumV = 0.0;
    // Flood fill over the four direct neighbours. It may run beyond the window, which served the
    // median only. A pixel can be on the stack several times, and `seen` makes it count once.
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        if (seen[static_cast<size_t>(i)] || image[static_cast<size_t>(i)] <= threshold) {
            continue;
        }
        seen[static_cast<size_t>(i)] = 1;
        const int x = i % SIMCAM_WIDTH, y = i / SIMCAM_WIDTH;
        // This test comes before the neighbours are pushed: it keeps their indices inside the
        // image and stops the fill from wrapping from one row's end to the next row's start.
        if (x == 0 || y == 0 || x == SIMCAM_WIDTH - 1 || y == SIMCAM_HEIGHT - 1) {
            return false;  // cut by the frame
        }
        // Counting only the excess over the threshold lets pixels at the blob's rim weigh almost
        // nothing, so one pixel more or less there hardly moves the centre.
        const double weight = image[static_cast<size_t>(i)] - threshold;
        sum += weight;
        sumU += weight * x;
        sumV += weight * y;
        stack.insert(stack.end(), {i - 1, i + 1, i - SIMCAM_WIDTH, i + SIMCAM_WIDTH});
    }
    if (sum <= 0.0) {
        return false;
    }
    *u = sumU / sum;
    *v = sumV / sum;
    return true;
}

TEST(LensCorrectionRender, SimCameraRecordGivesTheSimulatorsLensInThousandths) {
    const VSLAM_Camera_Info_t record = SLAMTEST_SimCameraRecord();
    const SimCameraModel_t model;
    CParameterList das;
    SLAMTEST_ReadParameters("config/sim/params/DAS.xml", &das);
    // k of 0.00005 and more is read in thousandths.
    ASSERT_GE(record.fLensDistortion, 5e-5f);
    // The record's value times 0.001 is k, so 0.2 in the record means 0.0002. The tolerance is a
    // millionth of k, which leaves room for rounding but not for a wrong unit.
    EXPECT_NEAR(model.m_dK, record.fLensDistortion * 0.001, model.m_dK * 1e-6);
    EXPECT_NEAR(SLAMTEST_Number(das, "CAMERA_K"), record.fLensDistortion * 0.001, model.m_dK * 1e-6);
    EXPECT_EQ(model.m_dCenterX, record.fCenterX);
    EXPECT_EQ(SLAMTEST_Number(das, "CAMERA_CENTER_X"), record.fCenterX);
    EXPECT_EQ(model.m_dCenterY, record.fCenterY);
    EXPECT_EQ(SLAMTEST_Number(das, "CAMERA_CENTER_Y"), record.fCenterY);
    EXPECT_EQ(model.m_dFocal, record.fFocalLength);
    EXPECT_EQ(model.m_dMountX, record.fCamera2RobotX);
    EXPECT_EQ(model.m_dMountY, record.fCamera2RobotY);
    EXPECT_EQ(model.m_dMountTheta, record.fCamera2RobotTheta);
    EXPECT_EQ(0.0f, record.fLensScaleFactor) << "the lamp truth is given on the raw grid";
}

// On each ceiling kind: lamp centres within 0.3 px of the undistorted view's, and a PSNR of at
// least 30 dB over the pixels that have a source.
TEST(LensCorrectionRender, CorrectedFrameMatchesTheUndistortedView) {
    auto lens = std::make_unique<CVSLAM_CLDC>(SLAMTEST_SimCameraRecord());
    // An all-white frame sent through the correction yields the mask: output pixels left at 0 have
    // no source in the raw frame and are kept out of the PSNR.
    std::vector<uint8_t> white(SIMCAM_PIXELS, 255), validity(SIMCAM_PIXELS);
    lens->CorrectCameraLensDistortion_Optimization(white.data(), validity.data());
    for (const char* room : {"r3_dock.room", "r5_large.room", "r2_floors.room"}) {
        const std::vector<SimPose_t> poses = SLAMTEST_PosesWithLamps(room, 50, 3);
        ASSERT_FALSE(poses.empty()) << room;
        int lamps = 0;
        for (const SimPose_t& pose : poses) {
            const CeilingView_t view = SLAMTEST_RenderView(room, pose);
            std::vector<uint8_t> corrected(SIMCAM_PIXELS);
            lens->CorrectCameraLensDistortion_Optimization(view.m_anRaw.data(), corrected.data());
            double squares = 0.0;
            int valid = 0;
            for (int i = 0; i < SIMCAM_PIXELS; ++i) {
                if (validity[static_cast<size_t>(i)] != 0) {
                    const double d =
                        corrected[static_cast<size_t>(i)] - view.m_anUndistorted[static_cast<size_t>(i)];
                    squares += d * d;
                    ++valid;
                }
            }
            // 30 dB is a mean squared error of about 65, or some 8 grey levels. Identical images
            // give infinity and pass; a mask without valid pixels gives NaN and fails.
            const double psnr = 10.0 * std::log10(255.0 * 255.0 * valid / squares);
            EXPECT_GE(psnr, 30.0) << room << " at " << pose.m_dX << "," << pose.m_dY;
            for (const LampView_t& lamp : view.m_asLamps) {
                double cu, cv, tu, tv;
                // The reference centre is measured in the undistorted view with the same function,
                // so an error of the method itself largely cancels out in the comparison.
                if (!BlobCentre(view.m_anUndistorted, lamp.m_dU, lamp.m_dV, &tu, &tv)) {
                    continue;  // cut by the frame's edge
                }
                // A lamp that is whole in the reference must be whole in the corrected frame too.
                // The assertion ends the test, because cu and cv are not set on failure.
                ASSERT_TRUE(BlobCentre(corrected, lamp.m_dU, lamp.m_dV, &cu, &cv))
                    << room << " lamp " << lamp.m_nId;
                ++lamps;
                EXPECT_LE(std::hypot(cu - tu, cv - tv), 0.3)
                    << room << " lamp " << lamp.m_nId << " corrected " << cu << "," << cv << " undistorted "
                    << tu << "," << tv;
                // The distance to the lamp's computed position is printed for information; no
                // expectation depends on it.
                printf("%s pose %.0f,%.0f lamp %d: PSNR %.1f dB, centre off by %.3f px (truth %.3f px)\n",
                       room, pose.m_dX, pose.m_dY, lamp.m_nId, psnr, std::hypot(cu - tu, cv - tv),
                       std::hypot(cu - lamp.m_dU, cv - lamp.m_dV));
            }
        }
        // Without this a room whose lamps are all cut by the edge would pass with no centre
        // compared.
        EXPECT_GT(lamps, 0) << room;
    }
}

}  // namespace
