/*
 * Checks the picture of a run by writing it to disk, reading it back through libpng's simplified
 * interface and sampling its pixels. The first test drives a robot against a wall in a room with a
 * box and a drop, then looks for the colours of the caption, scale bar, legend, walls, path,
 * cleaned floor and bump. Its lambdas build on each other: at and count both go through pixel,
 * which needs the decoded buffer. The second test covers a file that cannot be created.
 */
#include "world/run_picture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "world/world_test_support.h"

namespace {

struct Pixel_t {
    int m_nR, m_nG, m_nB;
};

TEST(RunPicture, WritesAReadablePngOfTheRun) {
    CSimWorld world;
    LoadRoom(&world, "picture.room",
             "size 2000 1000\nbox 0 800 300 1000\ncliff 1700 0 2000 300 drop=100\nstart 1000 500 0\nrobot "
             "noise=0\n");
    Drive(&world, 200, 0, 300);  // to the right wall and pushing it
    const std::string path = WriteRoomFile("run.png", "");
    std::string error;
    ASSERT_EQ(0, CRunPicture::WritePng(world, {"picture.room  seed 7", "time limit at 6.0 s"}, path.c_str(),
                                       &error))
        << error;

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
    // The room (200 x 100 cells) in its frame: caption above, scale bar and legend below.
    const int width = static_cast<int>(image.width);
    // The room with its margins takes 200 + 2 * 8 = 216 pixels, less than MIN_WIDTH, so the
    // minimum sets the width.
    EXPECT_EQ(CRunPicture::MIN_WIDTH, width);
    EXPECT_GT(static_cast<int>(image.height), CRunPicture::ROOM_TOP + 100 + 3 * CRunPicture::LINE_HEIGHT);
    image.format = PNG_FORMAT_RGB;
    // The format has to be set before this: PNG_IMAGE_SIZE works out the bytes from it, three for
    // each RGB pixel.
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
    auto pixel = [&](int column, int row) {
        const size_t i = (static_cast<size_t>(row) * width + column) * 3;
        return Pixel_t{pixels[i], pixels[i + 1], pixels[i + 2]};
    };
    // Room coordinates in mm, y up; the room's first row is its top.
    auto at = [&](double x, double y) {
        // One pixel is 10 mm and row 99 is the bottom of the room: (100, 900) falls on column 8 +
        // 10 = 18 and row 52 + 99 - 90 = 61.
        return pixel(CRunPicture::ROOM_LEFT + static_cast<int>(x / 10),
                     CRunPicture::ROOM_TOP + 99 - static_cast<int>(y / 10));
    };
    // Pixels of a colour within rows [top, bottom).
    auto count = [&](int top, int bottom, Pixel_t colour) {
        int n = 0;
        for (int row = top; row < bottom; ++row) {
            for (int column = 0; column < width; ++column) {
                const Pixel_t p = pixel(column, row);
                n += (p.m_nR == colour.m_nR && p.m_nG == colour.m_nG && p.m_nB == colour.m_nB) ? 1 : 0;
            }
        }
        return n;
    };
    const Pixel_t ink = {0, 0, 0};
    EXPECT_GT(count(0, CRunPicture::ROOM_TOP, ink), 200) << "the caption is written";
    const int below = CRunPicture::ROOM_TOP + 100;
    // The scale bar: one metre is 100 pixels, half of it filled.
    int longest = 0;
    for (int row = below; row < below + 2 * CRunPicture::LINE_HEIGHT; ++row) {
        int run = 0;
        // Counts the unbroken pixels without red from the left margin on, so text with gaps
        // between its letters gives short runs.
        for (int column = CRunPicture::MARGIN; column < width && pixel(column, row).m_nR == 0; ++column) {
            ++run;
        }
        longest = std::max(longest, run);
    }
    EXPECT_EQ(100, longest) << "a bar of one metre";
    EXPECT_GT(count(below, static_cast<int>(image.height), {30, 60, 220}), 50)
        << "the path's colour in the legend";
    EXPECT_GT(count(below, static_cast<int>(image.height), {230, 0, 230}), 50)
        << "the fall's colour in the legend";
    const Pixel_t wall = at(100, 900);
    EXPECT_EQ(0, wall.m_nR + wall.m_nG + wall.m_nB);
    const Pixel_t drop = at(1900, 100);
    EXPECT_GT(drop.m_nR, 2 * drop.m_nG);
    const Pixel_t trail = at(1500, 500);
    EXPECT_GT(trail.m_nB, trail.m_nR) << "the path is drawn";
    // 100 mm beside the path, so under the brush but off the line drawn for the path.
    const Pixel_t brushed = at(1500, 400);
    EXPECT_GT(brushed.m_nG, brushed.m_nR) << "cleaned under the brush";
    // Behind the start and 400 mm to the side of the path, out of the body's reach on this drive.
    const Pixel_t missed = at(500, 100);
    EXPECT_GT(missed.m_nR, missed.m_nB) << "reachable and still dirty";
    const Pixel_t bump =
        at(world.Truth().Bumps().at(0).m_sPoint.m_dX, world.Truth().Bumps().at(0).m_sPoint.m_dY);
    EXPECT_GT(bump.m_nR, 200);
    EXPECT_LT(bump.m_nG + bump.m_nB, 50);
}

TEST(RunPicture, ReportsAnUnwritablePath) {
    CSimWorld world;
    LoadRoom(&world, "picture.room", "size 1000 1000\nstart 500 500 0\n");
    std::string error;
    // The directory does not exist, so creating the file fails, and the reason has to name the
    // path.
    EXPECT_EQ(-1, CRunPicture::WritePng(world, {}, "/nonexistent/dir/run.png", &error));
    EXPECT_EQ("/nonexistent/dir/run.png: cannot create", error);
}

}  // namespace
