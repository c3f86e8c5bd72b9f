#include "CVSLAM_CLDC.h"

#include <cmath>
#include <cstring>
#include <memory>

VSLAM_Camera_Info_t CVSLAM_CLDC::m_stCameraInfo = {};

namespace {

// Parameter files give coefficients of 0.00005 and more in thousandths.
constexpr float kThousandthsFrom = 5e-5f;

struct OutputGrid_t {
    double ox, oy;  // where the grid starts on the undistorted plane
    double ax, ay;  // its steps
};

OutputGrid_t GridOf(double scale, int width, int height) {
    OutputGrid_t grid;
    grid.ox = -0.5 * width * scale;
    grid.oy = -0.5 * height * scale;
    grid.ax = (width + 2.0 * std::fabs(grid.ox)) / width;
    grid.ay = (height + 2.0 * std::fabs(grid.oy)) / height;
    return grid;
}

double TableCoefficient(float configured) {
    return configured >= kThousandthsFrom ? configured * 0.001 : configured;
}

struct Source_t {
    double x, y;
};

// The raw-image position that output pixel (c, r) shows, with the centre (subX, subY) taken off
// the grid position. The source radius is the positive root of k rho rho_d^2 + rho_d - rho = 0,
// written without the cancellation of (sqrt(1 + 4 k rho^2) - 1) / (2 k rho^2). Not a number
// past the lens's horizon.
Source_t SourceOf(const OutputGrid_t& grid, double k, double cx, double cy, double subX, double subY, int c,
                  int r) {
    const double u = grid.ox + grid.ax * c - subX;
    const double v = grid.oy + grid.ay * r - subY;
    const double rho2 = u * u + v * v;
    if (rho2 <= 0.0) {
        return {cx, cy};
    }
    const double g = 2.0 / (std::sqrt(1.0 + 4.0 * k * rho2) + 1.0);
    return {cx + g * u, cy + g * v};
}

struct Bilinear_t {
    int32_t index;  // of the upper-left pixel of the 2 x 2 neighbourhood
    float right, left, down, up;
};

Bilinear_t BilinearOf(const Source_t& source) {
    const int column = static_cast<int>(source.x), row = static_cast<int>(source.y);
    Bilinear_t b;
    b.index = row * CVSLAM_CLDC::kWidth + column;
    b.right = static_cast<float>(source.x - column);
    b.left = 1.0f - b.right;
    b.down = static_cast<float>(source.y - row);
    b.up = 1.0f - b.down;
    return b;
}

inline unsigned char Interpolate(const unsigned char* in, int32_t index, float right, float left, float down,
                                 float up) {
    const unsigned char* p = in + index;
    const float value = up * (left * p[0] + right * p[1]) +
                        down * (left * p[CVSLAM_CLDC::kWidth] + right * p[CVSLAM_CLDC::kWidth + 1]);
    return value > 0.0f ? static_cast<unsigned char>(static_cast<int>(value)) : 0;
}

// The point mappings use k as configured, on the grid of the record's image size.
struct PointModel_t {
    double k, cx, cy;
    OutputGrid_t grid;
};

// Without distortion both mappings keep the point.
bool KeepsPoints(const VSLAM_Camera_Info_t& info, float x, float y, float& outX, float& outY) {
    if (info.fLensDistortion != 0.0f) {
        return false;
    }
    outX = x;
    outY = y;
    return true;
}

PointModel_t PointModelOf(const VSLAM_Camera_Info_t& info) {
    return {info.fLensDistortion, info.fCenterX, info.fCenterY,
            GridOf(info.fLensScaleFactor, info.nImageWidth, info.nImageHeight)};
}

}  // namespace

CVSLAM_CLDC::CVSLAM_CLDC(VSLAM_Camera_Info_t cameraInfo) {
    m_stCameraInfo = cameraInfo;
    InitializeVariables();
}

CVSLAM_CLDC::~CVSLAM_CLDC() = default;

CVSLAM_CLDC* CVSLAM_CLDC::GetInstance(VSLAM_Camera_Info_t cameraInfo) {
    static const std::unique_ptr<CVSLAM_CLDC> instance(new CVSLAM_CLDC(cameraInfo));
    return instance.get();
}

VSLAM_Camera_Info_t CVSLAM_CLDC::GetCameraInfo() {
    return m_stCameraInfo;
}

void CVSLAM_CLDC::InitializeVariables() {
    const VSLAM_Camera_Info_t& info = m_stCameraInfo;
    m_fCenterX = info.fCenterX;
    m_fCenterY = info.fCenterY;
    if (info.fLensDistortion == 0.0f) {
        std::memset(m_afWeightRight, 0, sizeof(m_afWeightRight));
        std::memset(m_afWeightLeft, 0, sizeof(m_afWeightLeft));
        std::memset(m_afWeightDown, 0, sizeof(m_afWeightDown));
        std::memset(m_afWeightUp, 0, sizeof(m_afWeightUp));
        std::memset(m_anSourceIndex, 0, sizeof(m_anSourceIndex));
        return;
    }
    const double k = TableCoefficient(info.fLensDistortion);
    const double cx = info.fCenterX, cy = info.fCenterY;
    // The grid is centred on the nearest pixel to the optical centre; the source is not.
    const double roundedX = static_cast<int>(cx + 0.5), roundedY = static_cast<int>(cy + 0.5);
    const OutputGrid_t grid = GridOf(info.fLensScaleFactor, kWidth, kHeight);
    for (int r = 0; r < kHeight; ++r) {
        for (int c = 0; c < kWidth; ++c) {
            const int i = r * kWidth + c;
            const Source_t source = SourceOf(grid, k, cx, cy, roundedX, roundedY, c, r);
            Bilinear_t b = {0, 0.0f, 0.0f, 0.0f, 0.0f};
            if (source.x >= 1.0 && source.x <= kWidth - 2 && source.y >= 1.0 && source.y <= kHeight - 2) {
                b = BilinearOf(source);
            }
            m_anSourceIndex[i] = b.index;
            m_afWeightRight[i] = b.right;
            m_afWeightLeft[i] = b.left;
            m_afWeightDown[i] = b.down;
            m_afWeightUp[i] = b.up;
        }
    }
}

void CVSLAM_CLDC::CorrectCameraLensDistortion_Optimization(const unsigned char* in,
                                                           unsigned char* out) const {
    if (m_stCameraInfo.fLensDistortion == 0.0f) {
        std::memcpy(out, in, kPixels);
        return;
    }
    // Pixels without a source have all weights 0 and index 0, so they read the first row and come
    // out 0 without a branch.
    for (int i = 0; i < kPixels; ++i) {
        out[i] = Interpolate(in, m_anSourceIndex[i], m_afWeightRight[i], m_afWeightLeft[i], m_afWeightDown[i],
                             m_afWeightUp[i]);
    }
}

void CVSLAM_CLDC::CorrectCameraLensDistortion(const unsigned char* in, unsigned char* out) const {
    const VSLAM_Camera_Info_t& info = m_stCameraInfo;
    if (info.fLensDistortion == 0.0f) {
        std::memcpy(out, in, kPixels);
        return;
    }
    const double k = TableCoefficient(info.fLensDistortion);
    const double cx = info.fCenterX, cy = info.fCenterY;
    const OutputGrid_t grid = GridOf(info.fLensScaleFactor, kWidth, kHeight);
    for (int r = 0; r < kHeight; ++r) {
        for (int c = 0; c < kWidth; ++c) {
            const Source_t source = SourceOf(grid, k, cx, cy, cx, cy, c, r);
            unsigned char& pixel = out[r * kWidth + c];
            // Every pixel of the 2 x 2 neighbourhood inside the image.
            if (!(source.x > 0.0 && source.x < kWidth - 1 && source.y > 0.0 && source.y < kHeight - 1)) {
                pixel = 0;
                continue;
            }
            const Bilinear_t b = BilinearOf(source);
            pixel = Interpolate(in, b.index, b.right, b.left, b.down, b.up);
        }
    }
}

void CVSLAM_CLDC::DoForwardMapping(float x, float y, float& outX, float& outY) const {
    if (KeepsPoints(m_stCameraInfo, x, y, outX, outY)) {
        return;
    }
    const PointModel_t m = PointModelOf(m_stCameraInfo);
    const double dx = x - m.cx, dy = y - m.cy;
    const double r = std::sqrt(dx * dx + dy * dy);
    const double factor = r > 0.0 ? m.k * std::tan(r / m.k) / r : 1.0;
    outX = static_cast<float>((m.cx + dx * factor - m.grid.ox) / m.grid.ax);
    outY = static_cast<float>((m.cy + dy * factor - m.grid.oy) / m.grid.ay);
}

void CVSLAM_CLDC::DoReverseMapping(float x, float y, float& outX, float& outY) const {
    if (KeepsPoints(m_stCameraInfo, x, y, outX, outY)) {
        return;
    }
    const PointModel_t m = PointModelOf(m_stCameraInfo);
    const double u = m.grid.ox + m.grid.ax * x - m.cx, v = m.grid.oy + m.grid.ay * y - m.cy;
    const double r = std::sqrt(u * u + v * v);
    const double g = r > 0.0 ? m.k * std::atan(r / m.k) / r : 1.0;
    outX = static_cast<float>(m.cx + g * u);
    outY = static_cast<float>(m.cy + g * v);
}
