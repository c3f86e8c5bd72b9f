/*
 * Draws a simulated run as a picture: the room's cells coloured by obstacle, floor and cleaning
 * result, with the robot's path, start, bumps and falls on top. Render paints the room alone at
 * one pixel per cell on a CCanvas, where later drawing covers earlier. Compose calls Render, works
 * out the layout, and adds the caption, a scale bar and the legend around the room. WritePng
 * passes that image to the PNG writer. Cell rows count upwards and image rows downwards; the
 * canvas does the flip, so Compose copies the room's rows in order.
 */
#include "world/run_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "world/png_file.h"
#include "world/run_picture_text.h"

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

// Takes the mean of each channel, rounded down. The sums are computed as int, so 255 + 255 does
// not wrap. FLOOR with BRUSHED gives 182, 227, 182.
constexpr Rgb_t Blend(Rgb_t a, Rgb_t b) {
    return {static_cast<uint8_t>((a.m_nR + b.m_nR) / 2), static_cast<uint8_t>((a.m_nG + b.m_nG) / 2),
            static_cast<uint8_t>((a.m_nB + b.m_nB) / 2)};
}

// What each colour of the room means, in the order the legend shows them.
const std::pair<Rgb_t, const char*> kLegend[] = {
    {WALL, "wall, furniture"},
    {THIN, "thin leg"},
    {GLASS, "glass"},
    {OVERHANG, "under furniture"},
    {DOCK, "dock"},
    {DROP, "drop"},
    {SILL, "sill"},
    {CARPET, "carpet"},
    {DARK_FLOOR, "dark floor"},
    {UNREACHABLE, "out of reach"},
    {Blend(FLOOR, BRUSHED), "cleaned"},
    {Blend(FLOOR, BODY_ONLY), "under the body only"},
    {Blend(FLOOR, MISSED), "missed"},
    {PATH, "path"},
    {START, "start"},
    {BUMP, "bump"},
    {FALL, "fall"},
};

constexpr RunRgb_t kPaper = {255, 255, 255};
constexpr RunRgb_t kInk = {0, 0, 0};

RunRgb_t Ink(Rgb_t colour) {
    return {colour.m_nR, colour.m_nG, colour.m_nB};
}

// The legend's entries laid out in rows within `width`; returns the height it takes, drawing it
// when `image` is given.
int Legend(CRunImage* image, int top, int width) {
    const int scale = CRunPicture::TEXT_SCALE;
    const int box = CRunImage::GLYPH_HEIGHT * scale;
    int x = CRunPicture::MARGIN;
    int y = top;
    for (const auto& entry : kLegend) {
        const int entryWidth = box + scale * 3 + CRunImage::TextWidth(entry.second, scale);
        // An entry wraps when it would cross the right margin, unless it is the first of its row.
        // One wider than the row therefore stays where it is and leaves no empty row above it.
        if (x > CRunPicture::MARGIN && x + entryWidth > width - CRunPicture::MARGIN) {
            x = CRunPicture::MARGIN;
            y += CRunPicture::LINE_HEIGHT;
        }
        // Measuring and drawing share this layout code, so the height reserved matches what is
        // drawn as long as both calls pass the same width.
        if (image != nullptr) {
            image->Fill(x, y, box, box, kInk);
            image->Fill(x + 1, y + 1, box - 2, box - 2, Ink(entry.first));
            image->Text(x + box + scale * 3, y, entry.second, scale, kInk);
        }
        x += entryWidth + 4 * scale * 3;
    }
    // y is the top of the last row, so one more line is added: two rows give twice LINE_HEIGHT.
    return y + CRunPicture::LINE_HEIGHT - top;
}

// A bar of one metre (100 cells) in half-metre stripes, with its label.
void ScaleBar(CRunImage* image, int top) {
    const int left = CRunPicture::MARGIN;
    // The bar is true to scale because the room is drawn at one pixel per cell; enlarging the room
    // would mean scaling this too.
    const int cellsPerMetre = static_cast<int>(std::lround(1000.0 / CRoomRaster::CELL_MM));
    const int height = CRunImage::GLYPH_HEIGHT * CRunPicture::TEXT_SCALE / 2;
    image->Fill(left, top, cellsPerMetre, height, kInk);
    // Empties the right half but for a one-pixel frame. With 100 cells the paper covers x offsets
    // 50 to 98, leaving 99 black as the end of the bar.
    image->Fill(left + cellsPerMetre / 2, top + 1, cellsPerMetre / 2 - 1, height - 2, kPaper);
    image->Text(left + cellsPerMetre + 8, top - height / 2, "1 metre", CRunPicture::TEXT_SCALE, kInk);
}

// An RGB buffer, three bytes per pixel with the top image row first, that is addressed in room
// cells. Line, Dot and Circle take positions in millimetres, and their pixels go through Set,
// which clips them.
class CCanvas {
public:
    CCanvas(int width, int height) : m_nWidth(width), m_nHeight(height), m_anPixels(width * height * 3, 0) {}

    // Cell coordinates, y up.
    void Set(int column, int row, Rgb_t colour) {
        if (column < 0 || row < 0 || column >= m_nWidth || row >= m_nHeight) {
            return;
        }
        // Flips the rows: in a canvas 450 high, cell row 0 lands in image row 449.
        uint8_t* p = &m_anPixels[(static_cast<size_t>(m_nHeight - 1 - row) * m_nWidth + column) * 3];
        p[0] = colour.m_nR;
        p[1] = colour.m_nG;
        p[2] = colour.m_nB;
    }

    void Line(SimPoint_t a, SimPoint_t b, Rgb_t colour) {
        const double cell = CRoomRaster::CELL_MM;
        const double length = std::hypot(b.m_dX - a.m_dX, b.m_dY - a.m_dY);
        // Steps of about half a cell leave no gaps in the line. 100 mm in 10 mm cells makes 20
        // steps. The minimum of one avoids a division by zero when both ends coincide, and still
        // marks that cell.
        const int steps = std::max(1, static_cast<int>(length / (cell / 2.0)));
        for (int i = 0; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            // floor, unlike a plain cast, sends -3 mm to cell -1, where it is clipped, and not to
            // cell 0 at the edge.
            Set(static_cast<int>(std::floor((a.m_dX + t * (b.m_dX - a.m_dX)) / cell)),
                static_cast<int>(std::floor((a.m_dY + t * (b.m_dY - a.m_dY)) / cell)), colour);
        }
    }

    // The radius is in cells, not millimetres; a radius of 2 fills 13 cells.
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

    // Here the radius is in millimetres. The circle is made of 180 chords of 2 degrees each, about
    // 6 mm long for a radius of 175 mm.
    void Circle(SimPoint_t centre, double radius, Rgb_t colour) {
        const int steps = 180;
        for (int i = 0; i < steps; ++i) {
            const double a0 = 2.0 * M_PI * i / steps, a1 = 2.0 * M_PI * (i + 1) / steps;
            Line({centre.m_dX + radius * std::cos(a0), centre.m_dY + radius * std::sin(a0)},
                 {centre.m_dX + radius * std::cos(a1), centre.m_dY + radius * std::sin(a1)}, colour);
        }
    }

    // Moves the buffer out, so nothing may be drawn on the canvas afterwards.
    std::vector<uint8_t> Take() { return std::move(m_anPixels); }

private:
    int m_nWidth;
    int m_nHeight;
    std::vector<uint8_t> m_anPixels;
};

// Picks one colour for a cell that may carry several flags; the first match wins. Obstacles come
// before the floor, so a cell under an overhang keeps that colour even when it was cleaned.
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
    // Floor heights below the room's level are negative. Only a depth of SIM_DROP_MM or more
    // counts as a drop; a shallower dip is coloured as floor.
    if (raster.FloorHeightAt(c, r) <= -SIM_DROP_MM) {
        return DROP;
    }
    const uint8_t floor = raster.FloorAt(c, r);
    const bool plain = !(floor & (eSIMFLOOR_SILL | eSIMFLOOR_CARPET | eSIMFLOOR_DARK));
    const Rgb_t base = (floor & eSIMFLOOR_SILL)     ? SILL
                       : (floor & eSIMFLOOR_CARPET) ? CARPET
                       : (floor & eSIMFLOOR_DARK)   ? DARK_FLOOR
                                                    : FLOOR;
    // Cleaned and Reachable are indexed row by row with the raster's column count, so they must
    // match its size.
    const size_t i = static_cast<size_t>(r) * raster.Columns() + c;
    const uint8_t cleaned = truth.Cleaned()[i];
    // Brush is tested before body, so a cell covered by both shows as cleaned. The tint keeps the
    // floor visible: brushed carpet becomes 172, 210, 150, a shade apart from the legend's sample
    // on plain floor.
    if (cleaned & eSIMCOVERAGE_BRUSH) {
        return Blend(base, BRUSHED);
    }
    if (cleaned & eSIMCOVERAGE_BODY) {
        return Blend(base, BODY_ONLY);
    }
    if (truth.Reachable()[i]) {
        return Blend(base, MISSED);
    }
    // Grey marks only plain floor out of reach; sills, carpet and dark floor keep their own colour
    // there.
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
    // Starting at 1 means that a path of no points or a single one draws nothing.
    for (size_t i = 1; i < path.size(); ++i) {
        canvas.Line(path[i - 1], path[i], PATH);
    }
    const SimPose_t start = world.StartPose();
    const double radius = world.Room().m_oRobot.m_dRadius;
    canvas.Circle({start.m_dX, start.m_dY}, radius, START);
    // Runs from the centre to the point one radius ahead on the robot's x axis, showing its
    // heading at the start.
    canvas.Line({start.m_dX, start.m_dY}, SIM_RobotToWorld(start, {radius, 0.0}), START);
    for (const SimMark_t& bump : truth.Bumps()) {
        canvas.Dot(bump.m_sPoint, 2, BUMP);
    }
    // Falls are drawn last and larger than bumps, so neither the path nor a bump hides them.
    for (const SimMark_t& fall : truth.Falls()) {
        canvas.Dot(fall.m_sPoint, 5, FALL);
    }
    return canvas.Take();
}

std::vector<uint8_t> CRunPicture::Compose(const CSimWorld& world, const RunPictureCaption_t& caption,
                                          int* width, int* height) {
    int roomWidth = 0, roomHeight = 0;
    const std::vector<uint8_t> room = Render(world, &roomWidth, &roomHeight);
    const int captionWidth = std::max(CRunImage::TextWidth(caption.m_strTitle, TEXT_SCALE),
                                      CRunImage::TextWidth(caption.m_strResult, TEXT_SCALE));
    *width = std::max({roomWidth, MIN_WIDTH - 2 * MARGIN, captionWidth}) + 2 * MARGIN;
    const int scaleTop = ROOM_TOP + roomHeight + MARGIN + LINE_HEIGHT / 4;
    // The order matters: the width decides how the legend wraps, and that decides the height, so
    // the legend is measured before the image is created.
    const int legendTop = scaleTop + LINE_HEIGHT;
    *height = legendTop + Legend(nullptr, legendTop, *width) + MARGIN;

    CRunImage image(*width, *height, kPaper);
    image.Text(MARGIN, MARGIN, caption.m_strTitle, TEXT_SCALE, kInk);
    image.Text(MARGIN, MARGIN + LINE_HEIGHT, caption.m_strResult, TEXT_SCALE, kInk);
    for (int y = 0; y < roomHeight; ++y) {
        for (int x = 0; x < roomWidth; ++x) {
            const uint8_t* p = &room[(static_cast<size_t>(y) * roomWidth + x) * 3];
            image.Set(ROOM_LEFT + x, ROOM_TOP + y, {p[0], p[1], p[2]});
        }
    }
    ScaleBar(&image, scaleTop);
    // Top and width must equal those of the measuring call, or the legend could outgrow the space
    // reserved for it.
    Legend(&image, legendTop, *width);
    return image.Pixels();
}

int CRunPicture::WritePng(const CSimWorld& world, const RunPictureCaption_t& caption, const char* path,
                          std::string* error) {
    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = Compose(world, caption, &width, &height);
    return SIMPNG_WriteRgb(path, pixels, width, height, error);
}
