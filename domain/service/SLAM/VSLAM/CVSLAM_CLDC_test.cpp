#include "CVSLAM_CLDC.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

struct CVSLAM_CLDC_TestAccess {
    const CVSLAM_CLDC& m;
    bool AllTablesZero() const {
        for (int i = 0; i < CVSLAM_CLDC::kPixels; ++i) {
            if (m.m_anSourceIndex[i] != 0 || m.m_afWeightRight[i] != 0.0f || m.m_afWeightLeft[i] != 0.0f ||
                m.m_afWeightDown[i] != 0.0f || m.m_afWeightUp[i] != 0.0f) {
                return false;
            }
        }
        return true;
    }
    bool Valid(int i) const { return m.m_anSourceIndex[i] != 0; }
    // The source position the tables hold for an output pixel.
    double SourceX(int i) const { return m.m_anSourceIndex[i] % CVSLAM_CLDC::kWidth + m.m_afWeightRight[i]; }
    double SourceY(int i) const { return m.m_anSourceIndex[i] / CVSLAM_CLDC::kWidth + m.m_afWeightDown[i]; }
};

namespace {

constexpr int kW = CVSLAM_CLDC::kWidth, kH = CVSLAM_CLDC::kHeight, kN = CVSLAM_CLDC::kPixels;

VSLAM_Camera_Info_t Camera(float k, float cx = 160.0f, float cy = 120.0f, float scale = 0.0f) {
    return {cx, cy, k, scale, 160.0f, 80.0f, 0.0f, 0.0f, 0, kW, kH};
}

// A textured test image: every pixel differs from its neighbours.
std::vector<unsigned char> Texture() {
    std::vector<unsigned char> image(kN);
    for (int i = 0; i < kN; ++i) {
        image[static_cast<size_t>(i)] =
            static_cast<unsigned char>((i % kW) * 7 + (i / kW) * 13 + (i * 31) % 17);
    }
    return image;
}

// The source radius by the division model as written: the positive root of k rho x^2 + x - rho.
double SourceRadius(double k, double rho) {
    return (std::sqrt(1.0 + 4.0 * k * rho * rho) - 1.0) / (2.0 * k * rho);
}

TEST(CVSLAM_CLDCTest, ZeroCoefficientCopiesAndClearsTheTables) {
    auto distorted = std::make_unique<CVSLAM_CLDC>(Camera(0.0025f));
    ASSERT_FALSE(CVSLAM_CLDC_TestAccess{*distorted}.AllTablesZero());
    // The record is class-wide: a rebuild after another construction takes the newer record.
    auto plain = std::make_unique<CVSLAM_CLDC>(Camera(0.0f, 100.3f, 90.6f, 0.2f));
    distorted->InitializeVariables();
    const std::vector<unsigned char> in = Texture();
    for (const CVSLAM_CLDC* lens : {distorted.get(), plain.get()}) {
        EXPECT_TRUE(CVSLAM_CLDC_TestAccess{*lens}.AllTablesZero());
        std::vector<unsigned char> table(kN, 1), direct(kN, 1);
        lens->CorrectCameraLensDistortion_Optimization(in.data(), table.data());
        lens->CorrectCameraLensDistortion(in.data(), direct.data());
        EXPECT_EQ(in, table);
        EXPECT_EQ(in, direct);
    }
}

TEST(CVSLAM_CLDCTest, TableDrivenAndDirectCorrectionAgree) {
    const std::vector<unsigned char> in = Texture();
    struct Case {
        float k, scale;
    } cases[] = {{0.0025f, 0.0f}, {0.0025f, 0.15f}, {0.00002f, 0.0f}, {-0.0000005f, 0.0f}, {0.002f, -0.1f}};
    for (const Case& c : cases) {
        auto lens = std::make_unique<CVSLAM_CLDC>(Camera(c.k, 160.0f, 120.0f, c.scale));
        const CVSLAM_CLDC_TestAccess tables{*lens};
        std::vector<unsigned char> table(kN), direct(kN);
        lens->CorrectCameraLensDistortion_Optimization(in.data(), table.data());
        lens->CorrectCameraLensDistortion(in.data(), direct.data());
        int valid = 0;
        for (int i = 0; i < kN; ++i) {
            if (tables.Valid(i)) {
                ++valid;
                ASSERT_EQ(direct[i], table[i]) << "k " << c.k << " scale " << c.scale << " pixel " << i;
            } else {
                ASSERT_EQ(0, table[i]) << "k " << c.k << " scale " << c.scale << " pixel " << i;
            }
        }
        EXPECT_GT(valid, kN / 2) << "k " << c.k << " scale " << c.scale;
    }
}

// The coefficient's unit and the border of the valid sources, one row per case: the output
// pixel's source position, or none (the pixel comes out 0).
TEST(CVSLAM_CLDCTest, CoefficientUnitAndSourceBorders) {
    const double none = -1.0;
    struct Case {
        float k, cx, cy;
        int c, r;
        double k_effective;  // of the expected source; 0: the offsets below are the source
        double sx, sy;
    } cases[] = {
        {0.00005f, 160.0f, 120.0f, 10, 10, 5e-8, 0, 0},  // read in thousandths
        {0.00000005f, 160.0f, 120.0f, 10, 10, 5e-8, 0, 0},
        {0.00004f, 160.0f, 120.0f, 10, 10, 4e-5, 0, 0},  // below the threshold: as given
        {0.0025f, 160.0f, 120.0f, 0, 0, 2.5e-6, 0, 0},
        // A centre half a pixel off moves every source by half a pixel (k is all but 0).
        {1e-12f, 160.5f, 120.0f, 1, 120, 0, 0.5, none},      // left of column 1
        {1e-12f, 160.5f, 120.0f, 2, 120, 0, 1.5, 120.0},     // just inside
        {1e-12f, 160.5f, 120.0f, 319, 120, 0, 318.5, none},  // right of column 318
        {1e-12f, 160.5f, 120.0f, 318, 120, 0, 317.5, 120.0},
        {1e-12f, 160.0f, 120.5f, 160, 1, 0, 160.0, 0.5},  // above row 1
        {1e-12f, 160.0f, 120.5f, 160, 2, 0, 160.0, 1.5},
        {1e-12f, 160.0f, 120.5f, 160, 239, 0, 160.0, 238.5},  // below row 238
        {1e-12f, 160.0f, 120.5f, 160, 238, 0, 160.0, 237.5},
        {1e-12f, 160.4f, 120.0f, 0, 120, 0, 0.4, none},
        {1e-12f, 160.4f, 120.0f, 1, 120, 0, 1.4, 120.0},
        {1e-12f, 160.4f, 120.0f, 318, 120, 0, 318.4, none},
    };
    const std::vector<unsigned char> flat(kN, 200);
    for (const Case& c : cases) {
        auto lens = std::make_unique<CVSLAM_CLDC>(Camera(c.k, c.cx, c.cy));
        const CVSLAM_CLDC_TestAccess tables{*lens};
        const int i = c.r * kW + c.c;
        double sx = c.sx, sy = c.sy;
        if (c.k_effective > 0.0) {
            const double u = c.c - c.cx, v = c.r - c.cy, rho = std::hypot(u, v);
            const double g = SourceRadius(c.k_effective, rho) / rho;
            sx = c.cx + g * u;
            sy = c.cy + g * v;
        }
        const bool inside = sx >= 1.0 && sx <= 318.0 && sy >= 1.0 && sy <= 238.0;
        std::vector<unsigned char> out(kN);
        lens->CorrectCameraLensDistortion_Optimization(flat.data(), out.data());
        if (!inside) {
            EXPECT_FALSE(tables.Valid(i)) << "k " << c.k << " pixel " << c.c << "," << c.r;
            EXPECT_EQ(0, out[i]) << "k " << c.k << " pixel " << c.c << "," << c.r;
            continue;
        }
        ASSERT_TRUE(tables.Valid(i)) << "k " << c.k << " pixel " << c.c << "," << c.r;
        EXPECT_NEAR(sx, tables.SourceX(i), 1e-4) << "k " << c.k << " pixel " << c.c << "," << c.r;
        EXPECT_NEAR(sy, tables.SourceY(i), 1e-4) << "k " << c.k << " pixel " << c.c << "," << c.r;
        EXPECT_GE(out[i], 199) << "k " << c.k << " pixel " << c.c << "," << c.r;
    }
}

TEST(CVSLAM_CLDCTest, FractionalCentreInterpolatesBetweenFourPixels) {
    std::vector<unsigned char> in(kN, 0);
    in[80 * kW + 100] = 0;
    in[80 * kW + 101] = 100;
    in[81 * kW + 100] = 200;
    in[81 * kW + 101] = 42;
    // Without scale the rounded centre (100, 81) shows the optical centre (100.25, 80.75).
    auto lens = std::make_unique<CVSLAM_CLDC>(Camera(0.001f, 100.25f, 80.75f));
    std::vector<unsigned char> table(kN), direct(kN);
    lens->CorrectCameraLensDistortion_Optimization(in.data(), table.data());
    // 0.25 (0.75 0 + 0.25 100) + 0.75 (0.75 200 + 0.25 42) = 126.625, truncated
    EXPECT_EQ(126, table[81 * kW + 100]);
    // The direct form takes the centre unrounded: the same source lies a fraction off its grid.
    lens->CorrectCameraLensDistortion(in.data(), direct.data());
    EXPECT_NE(table[81 * kW + 100], direct[81 * kW + 100]);
}

TEST(CVSLAM_CLDCTest, PointMappingsOfTheArcTangentModel) {
    // With k = 0 both mappings keep the point.
    auto plain = std::make_unique<CVSLAM_CLDC>(Camera(0.0f, 150.0f, 110.0f, 0.2f));
    float x, y;
    plain->DoForwardMapping(12.5f, -3.0f, x, y);
    EXPECT_EQ(12.5f, x);
    EXPECT_EQ(-3.0f, y);
    plain->DoReverseMapping(12.5f, -3.0f, x, y);
    EXPECT_EQ(12.5f, x);
    EXPECT_EQ(-3.0f, y);

    const float cx = 150.0f, cy = 110.0f, scale = 0.2f;
    auto lens = std::make_unique<CVSLAM_CLDC>(Camera(400.0f, cx, cy, scale));
    const double ox = -0.5 * kW * scale, oy = -0.5 * kH * scale, ax = 1.0 + scale, ay = 1.0 + scale;
    lens->DoForwardMapping(cx, cy, x, y);
    EXPECT_NEAR((cx - ox) / ax, x, 1e-4);
    EXPECT_NEAR((cy - oy) / ay, y, 1e-4);
    float bx, by;
    lens->DoReverseMapping(x, y, bx, by);
    EXPECT_NEAR(cx, bx, 1e-4);
    EXPECT_NEAR(cy, by, 1e-4);
    // Away from the centre the raw radius r shows k tan(r / k), and the reverse mapping undoes it.
    lens->DoForwardMapping(cx + 120.0f, cy - 90.0f, x, y);
    const double t = 400.0 * std::tan(150.0 / 400.0);
    EXPECT_NEAR((cx + 120.0 * t / 150.0 - ox) / ax, x, 1e-3);
    EXPECT_NEAR((cy - 90.0 * t / 150.0 - oy) / ay, y, 1e-3);
    lens->DoReverseMapping(x, y, bx, by);
    EXPECT_NEAR(cx + 120.0f, bx, 1e-3);
    EXPECT_NEAR(cy - 90.0f, by, 1e-3);
}

TEST(CVSLAM_CLDCTest, OneInstanceAndTheLastRecordForEveryone) {
    const VSLAM_Camera_Info_t first = Camera(0.0f, 150.0f, 110.0f);
    CVSLAM_CLDC* instance = CVSLAM_CLDC::GetInstance(first);
    EXPECT_EQ(instance, CVSLAM_CLDC::GetInstance(Camera(0.0025f)));
    EXPECT_EQ(150.0f, CVSLAM_CLDC::GetCameraInfo().fCenterX);
    EXPECT_TRUE(CVSLAM_CLDC_TestAccess{*instance}.AllTablesZero()) << "built from the first record";

    auto engine = std::make_unique<CVSLAM_CLDC>(Camera(0.0025f, 161.0f));
    const VSLAM_Camera_Info_t info = CVSLAM_CLDC::GetCameraInfo();
    EXPECT_EQ(161.0f, info.fCenterX);
    EXPECT_EQ(0.0025f, info.fLensDistortion);
    EXPECT_EQ(320, info.nImageWidth);
    EXPECT_EQ(240, info.nImageHeight);
}

}  // namespace
