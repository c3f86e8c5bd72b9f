// What the library's tests share: the pools made and freed around each case, and contour lists
// drawn by the test itself.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "cont.h"
#include "static_mem_bufs.h"

// The pools are process-wide: every case starts from fresh ones.
class PooledTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(InitAllBufs(320, 240, 0, 32), 0); }
    void TearDown() override { ReleaseAllBufs(); }

    // Blocks in use in each block pool, to show that a call gave back what it took.
    static std::vector<int> BlocksInUse() { return {g_ImgBufs.blocks, g_FEMBufs.blocks, g_DscBuf.blocks}; }
};

// A contour list over vectors the test owns (never handed to free_cont).
class DrawnContours {
public:
    DrawnContours() : m_list() {}
    DrawnContours(const DrawnContours&) = delete;
    DrawnContours& operator=(const DrawnContours&) = delete;
    int Add(const std::vector<int16_t>& xs, const std::vector<int16_t>& ys,
            const std::vector<int16_t>& dirs = {}) {
        int i = m_list.count++;
        m_xs.push_back(xs);
        m_ys.push_back(ys);
        m_dirs.push_back(dirs.empty() ? std::vector<int16_t>(xs.size(), 0) : dirs);
        for (int k = 0; k <= i; ++k) {
            m_list.xs[k] = m_xs[k].data();
            m_list.ys[k] = m_ys[k].data();
            m_list.dirs[k] = m_dirs[k].data();
            m_list.length[k] = static_cast<int32_t>(m_xs[k].size());
        }
        return i;
    }
    // Points from (x0, y0) stepping (dx, dy) n times, each with orientation dir.
    int AddRun(int x0, int y0, int dx, int dy, int n, int16_t dir = 0) {
        std::vector<int16_t> xs, ys, dirs;
        for (int i = 0; i < n; ++i) {
            xs.push_back(static_cast<int16_t>(x0 + i * dx));
            ys.push_back(static_cast<int16_t>(y0 + i * dy));
            dirs.push_back(dir);
        }
        return Add(xs, ys, dirs);
    }
    ContourList_t* List() { return &m_list; }

private:
    ContourList_t m_list;
    std::vector<std::vector<int16_t>> m_xs, m_ys, m_dirs;
};

// Rectangles of many greys on a mid-grey ceiling, seen shifted by (dx, dy) pixels.
inline std::vector<uint8_t> Pattern(unsigned seed, int dx = 0, int dy = 0, int count = 40) {
    std::vector<uint8_t> img(320 * 240, 128);
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> x(-20, 320 + 20), y(-20, 240 + 20), size(8, 30), grey(20, 235);
    for (int r = 0; r < count; ++r) {
        const int x0 = x(gen), y0 = y(gen), w = size(gen), h = size(gen);
        const uint8_t g = static_cast<uint8_t>(grey(gen));
        for (int v = y0 + dy; v < y0 + dy + h; ++v) {
            for (int u = x0 + dx; u < x0 + dx + w; ++u) {
                if (u >= 0 && v >= 0 && u < 320 && v < 240) {
                    img[v * 320 + u] = g;
                }
            }
        }
    }
    return img;
}
