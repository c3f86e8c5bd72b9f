#include "world/run_picture.h"

#include <gtest/gtest.h>
#include <png.h>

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
    ASSERT_EQ(0, CRunPicture::WritePng(world, path.c_str(), &error)) << error;

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
    EXPECT_EQ(200u, image.width);
    EXPECT_EQ(100u, image.height);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
    // Room coordinates in mm, y up; the picture's first row is the room's top.
    auto at = [&](double x, double y) {
        const size_t i =
            (static_cast<size_t>(99 - static_cast<int>(y / 10)) * 200 + static_cast<int>(x / 10)) * 3;
        return Pixel_t{pixels[i], pixels[i + 1], pixels[i + 2]};
    };
    const Pixel_t wall = at(100, 900);
    EXPECT_EQ(0, wall.m_nR + wall.m_nG + wall.m_nB);
    const Pixel_t drop = at(1900, 100);
    EXPECT_GT(drop.m_nR, 2 * drop.m_nG);
    const Pixel_t trail = at(1500, 500);
    EXPECT_GT(trail.m_nB, trail.m_nR) << "the path is drawn";
    const Pixel_t brushed = at(1500, 400);
    EXPECT_GT(brushed.m_nG, brushed.m_nR) << "cleaned under the brush";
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
    EXPECT_EQ(-1, CRunPicture::WritePng(world, "/nonexistent/dir/run.png", &error));
    EXPECT_EQ("/nonexistent/dir/run.png: cannot create", error);
}

}  // namespace
