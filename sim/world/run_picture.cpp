#include "world/run_picture.h"

#include <png.h>

#include <cmath>
#include <cstdio>

namespace {

struct Rgb_t {
    uint8_t m_nR, m_nG, m_nB;
};

constexpr Rgb_t WALL = {0, 0, 0};
constexpr Rgb_t THIN = {70, 70, 70};
constexpr Rgb_t GLASS = {120, 180, 230};
constexpr Rgb_t OVERHANG = {130, 100, 70};
constexpr Rgb_t DOCK = {255, 140, 0};
constexpr Rgb_t DROP = {110, 0, 0};
constexpr Rgb_t SILL = {190, 130, 70};
constexpr Rgb_t CARPET = {235, 220, 190};
constexpr Rgb_t DARK_FLOOR = {165, 165, 165};
constexpr Rgb_t FLOOR = {255, 255, 255};
constexpr Rgb_t UNREACHABLE = {225, 225, 225};
constexpr Rgb_t MISSED = {255, 205, 120};  // reachable, never under the brush
constexpr Rgb_t BRUSHED = {110, 200, 110};
constexpr Rgb_t BODY_ONLY = {190, 230, 190};  // under the body, not the brush
constexpr Rgb_t PATH = {30, 60, 220};
constexpr Rgb_t BUMP = {230, 0, 0};
constexpr Rgb_t FALL = {230, 0, 230};
constexpr Rgb_t START = {0, 150, 0};

Rgb_t Blend(Rgb_t a, Rgb_t b) {
    return {static_cast<uint8_t>((a.m_nR + b.m_nR) / 2), static_cast<uint8_t>((a.m_nG + b.m_nG) / 2),
            static_cast<uint8_t>((a.m_nB + b.m_nB) / 2)};
}

class CCanvas {
public:
    CCanvas(int width, int height) : m_nWidth(width), m_nHeight(height), m_anPixels(width * height * 3, 0) {}

    // Cell coordinates, y up.
    void Set(int column, int row, Rgb_t colour) {
        if (column < 0 || row < 0 || column >= m_nWidth || row >= m_nHeight) {
            return;
        }
        uint8_t* p = &m_anPixels[(static_cast<size_t>(m_nHeight - 1 - row) * m_nWidth + column) * 3];
        p[0] = colour.m_nR;
        p[1] = colour.m_nG;
        p[2] = colour.m_nB;
    }

    void Line(SimPoint_t a, SimPoint_t b, Rgb_t colour) {
        const double cell = CRoomRaster::CELL_MM;
        const double length = std::hypot(b.m_dX - a.m_dX, b.m_dY - a.m_dY);
        const int steps = std::max(1, static_cast<int>(length / (cell / 2.0)));
        for (int i = 0; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            Set(static_cast<int>(std::floor((a.m_dX + t * (b.m_dX - a.m_dX)) / cell)),
                static_cast<int>(std::floor((a.m_dY + t * (b.m_dY - a.m_dY)) / cell)), colour);
        }
    }

    void Dot(SimPoint_t p, int radius, Rgb_t colour) {
        const int c = static_cast<int>(std::floor(p.m_dX / CRoomRaster::CELL_MM));
        const int r = static_cast<int>(std::floor(p.m_dY / CRoomRaster::CELL_MM));
        for (int dy = -radius; dy <= radius; ++dy) {
            for (int dx = -radius; dx <= radius; ++dx) {
                if (dx * dx + dy * dy <= radius * radius) {
                    Set(c + dx, r + dy, colour);
                }
            }
        }
    }

    void Circle(SimPoint_t centre, double radius, Rgb_t colour) {
        const int steps = 180;
        for (int i = 0; i < steps; ++i) {
            const double a0 = 2.0 * M_PI * i / steps, a1 = 2.0 * M_PI * (i + 1) / steps;
            Line({centre.m_dX + radius * std::cos(a0), centre.m_dY + radius * std::sin(a0)},
                 {centre.m_dX + radius * std::cos(a1), centre.m_dY + radius * std::sin(a1)}, colour);
        }
    }

    std::vector<uint8_t> Take() { return std::move(m_anPixels); }

private:
    int m_nWidth;
    int m_nHeight;
    std::vector<uint8_t> m_anPixels;
};

Rgb_t CellColour(const CRoomRaster& raster, const CGroundTruth& truth, int c, int r) {
    const uint8_t obstacle = raster.ObstacleAt(c, r);
    if (obstacle & eSIMCELL_DOCK) {
        return DOCK;
    }
    if (obstacle & eSIMCELL_SOLID) {
        return WALL;
    }
    if (obstacle & eSIMCELL_THIN) {
        return THIN;
    }
    if (obstacle & eSIMCELL_GLASS) {
        return GLASS;
    }
    if (obstacle & eSIMCELL_OVERHANG) {
        return OVERHANG;
    }
    if (raster.FloorHeightAt(c, r) <= -SIM_DROP_MM) {
        return DROP;
    }
    const uint8_t floor = raster.FloorAt(c, r);
    const bool plain = !(floor & (eSIMFLOOR_SILL | eSIMFLOOR_CARPET | eSIMFLOOR_DARK));
    const Rgb_t base = (floor & eSIMFLOOR_SILL)     ? SILL
                       : (floor & eSIMFLOOR_CARPET) ? CARPET
                       : (floor & eSIMFLOOR_DARK)   ? DARK_FLOOR
                                                    : FLOOR;
    const size_t i = static_cast<size_t>(r) * raster.Columns() + c;
    const uint8_t cleaned = truth.Cleaned()[i];
    if (cleaned & eSIMCOVERAGE_BRUSH) {
        return Blend(base, BRUSHED);
    }
    if (cleaned & eSIMCOVERAGE_BODY) {
        return Blend(base, BODY_ONLY);
    }
    if (truth.Reachable()[i]) {
        return Blend(base, MISSED);
    }
    return plain ? UNREACHABLE : base;
}

}  // namespace

std::vector<uint8_t> CRunPicture::Render(const CSimWorld& world, int* width, int* height) {
    const CRoomRaster& raster = world.Raster();
    const CGroundTruth& truth = world.Truth();
    *width = raster.Columns();
    *height = raster.Rows();
    CCanvas canvas(*width, *height);
    for (int r = 0; r < raster.Rows(); ++r) {
        for (int c = 0; c < raster.Columns(); ++c) {
            canvas.Set(c, r, CellColour(raster, truth, c, r));
        }
    }
    const std::vector<SimPoint_t>& path = truth.Path();
    for (size_t i = 1; i < path.size(); ++i) {
        canvas.Line(path[i - 1], path[i], PATH);
    }
    const SimPose_t start = world.StartPose();
    const double radius = world.Room().m_oRobot.m_dRadius;
    canvas.Circle({start.m_dX, start.m_dY}, radius, START);
    canvas.Line({start.m_dX, start.m_dY}, SIM_RobotToWorld(start, {radius, 0.0}), START);
    for (const SimMark_t& bump : truth.Bumps()) {
        canvas.Dot(bump.m_sPoint, 2, BUMP);
    }
    for (const SimMark_t& fall : truth.Falls()) {
        canvas.Dot(fall.m_sPoint, 5, FALL);
    }
    return canvas.Take();
}

int CRunPicture::WritePng(const CSimWorld& world, const char* path, std::string* error) {
    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = Render(world, &width, &height);
    FILE* file = std::fopen(path, "wb");
    if (!file) {
        *error = std::string(path) + ": cannot create";
        return -1;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        *error = "cannot set up the PNG writer";
        return -1;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        *error = std::string(path) + ": writing the PNG failed";
        return -1;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, const_cast<png_bytep>(&pixels[static_cast<size_t>(y) * width * 3]));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(file) != 0) {
        *error = std::string(path) + ": closing failed";
        return -1;
    }
    return 0;
}
