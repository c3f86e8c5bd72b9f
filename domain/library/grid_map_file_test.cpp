/*
 * Saves maps through the file layer, loads them back, and checks that a file which does not fit
 * leaves the map in memory as it was. The fixture writes byte vectors through FILE_Open and
 * measures files with the host's own stat, so a save is not judged by the file layer that made it.
 * The refusal test starts from the bytes of a good map and spoils one thing per file, so that a
 * refusal can be traced to its cause.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "library/grid_map.h"
#include "osal/file.h"
#include "osal/osal_test_util.h"

namespace {

// Header 44 bytes, 1000 node records of 16, 1000 * 100 one-byte cells and 10000 look-up entries of
// 2: 44 + 16000 + 100000 + 20000.
constexpr int STANDARD_SIZE_1 = 136044;

XYInt32_t P(int x, int y) {
    return XYInt32_t{x, y};
}

class GridMapFile : public testing::Test {
protected:
    // Gives -1 when stat fails, which tells a missing file from an empty one, whose size is 0.
    static long HostSize(const char* robotPath) {
        struct stat status;
        return stat(OnHost(robotPath).c_str(), &status) == 0 ? static_cast<long>(status.st_size) : -1;
    }
    static void WriteFile(const char* robotPath, const std::vector<signed char>& bytes) {
        const FILE_HANDLE file = FILE_Open(robotPath, eFILE_WRITE | eFILE_CREATE_TRUNCATE);
        ASSERT_NE(FILE_INVALID_HANDLE, file);
        // An empty vector still leaves a file of length 0, because opening creates it.
        if (!bytes.empty()) {
            ASSERT_EQ(static_cast<int>(bytes.size()),
                      FILE_Write(file, bytes.data(), static_cast<int>(bytes.size())));
        }
        FILE_Close(file);
    }
};

TEST_F(GridMapFile, SaveAndLoadUnderTheRoot) {
    const char* path = "/grid_map_test.dat";
    CGridMap map(CGridMap::eGRIDMAP_CELL_1BYTE);
    map.SetCellValue(P(-25000, 300), 0x21);
    map.SetCellValue(P(700, 49999), -8);
    ASSERT_EQ(1, map.SaveMapFile(path));
    EXPECT_EQ(STANDARD_SIZE_1, HostSize(path));

    CGridMap loaded(CGridMap::eGRIDMAP_CELL_1BYTE);
    // The saved map has 0 here, so the cell shows that a load replaces the contents and does not
    // merge them.
    loaded.SetCellValue(P(0, 0), 1);
    ASSERT_EQ(CGridMap::eGRIDMAP_LOAD_OK, loaded.LoadMapFile(path));
    int size;
    const signed char* a = map.GetGridMapDataBuffer(size);
    const signed char* b = loaded.GetGridMapDataBuffer(size);
    EXPECT_EQ(0, memcmp(a, b, size));
    EXPECT_EQ(0x21, loaded.GetCellValue(P(-25000, 300)));
    EXPECT_EQ(-8, loaded.GetCellValue(P(700, 49999)));
    EXPECT_EQ(0, loaded.GetCellValue(P(0, 0)));

    // Saving again truncates the old contents.
    CGridMap empty(CGridMap::eGRIDMAP_CELL_1BYTE);
    ASSERT_EQ(1, empty.SaveMapFile(path));
    // Two nodes in memory against none in the file is no mismatch: LoadMapFile puts its own node
    // count into the header before comparing.
    ASSERT_EQ(CGridMap::eGRIDMAP_LOAD_OK, loaded.LoadMapFile(path));
    EXPECT_EQ(0, loaded.GetNumberofNode());
}

TEST_F(GridMapFile, WrongFilesAreRefused) {
    CGridMap map(CGridMap::eGRIDMAP_CELL_1BYTE);
    map.SetCellValue(P(100, 100), 7);
    int size;
    const signed char* buffer = map.GetGridMapDataBuffer(size);
    const std::vector<signed char> good(buffer, buffer + size);

    struct Case {
        const char* name;
        std::vector<signed char> contents;
    };
    std::vector<signed char> shorter(good.begin(), good.end() - 1);
    std::vector<signed char> longer = good;
    longer.push_back(0);
    std::vector<signed char> otherGeometry = good;
    const int32_t cellMM = 50;
    // The length stays right, so the header comparison has to refuse this one.
    memcpy(otherGeometry.data() + 20, &cellMM, sizeof(cellMM));
    CGridMap wide(CGridMap::eGRIDMAP_CELL_2BYTE);
    std::vector<signed char> wideMap(wide.GetSizeofMapData());
    wide.GetCopyGridMapData(wideMap.data(), wide.GetSizeofMapData());
    // Node and look-up tables that disagree (header 44 bytes, node records of 16 bytes from 0x2C,
    // look-up entries of 2 bytes at the end of the buffer).
    const auto spoilt = [&good](int offset, int32_t value, int bytes) {
        std::vector<signed char> bytesOut = good;
        memcpy(bytesOut.data() + offset, &value, static_cast<size_t>(bytes));
        return bytesOut;
    };
    const int lut = size - 2 * 100 * 100;
    const int nodeLut = 50 * 100 + 50;  // node 0 covers (100, 100)
    // Node 0, the one assigned record, holds y, x, look-up index and first cell from 0x2C on;
    // record 1 starts at 0x3C. With the count raised to 2, record 1 counts as assigned but its
    // look-up index is -1. Entry 7 set to 0 names node 0, whose own index is 5050.
    const Case cases[] = {{"/short.dat", shorter},
                          {"/long.dat", longer},
                          {"/empty.dat", {}},
                          {"/geometry.dat", otherGeometry},
                          {"/wide.dat", wideMap},
                          {"/far-node.dat", spoilt(0x30, 0x7FFFFFF0, 4)},
                          {"/node-y.dat", spoilt(0x2C, 1000, 4)},
                          {"/node-lut.dat", spoilt(0x34, 7, 4)},
                          {"/node-lut-range.dat", spoilt(0x34, 100 * 100, 4)},
                          {"/node-cells.dat", spoilt(0x38, 100, 4)},
                          {"/free-node.dat", spoilt(0x3C + 8, 3, 4)},
                          {"/count.dat", spoilt(32, 2, 4)},
                          {"/lut-foreign.dat", spoilt(lut + 2 * 7, 0, 2)},
                          {"/lut-beyond.dat", spoilt(lut + 2 * 7, 1, 2)},
                          {"/lut-negative.dat", spoilt(lut + 2 * 7, -2, 2)},
                          {"/lut-moved.dat", spoilt(lut + 2 * nodeLut, -1, 2)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.name, c.contents);
        EXPECT_EQ(CGridMap::eGRIDMAP_LOAD_REFUSED, map.LoadMapFile(c.name));
        // `buffer` is the live map, `good` the copy taken before the first load.
        EXPECT_EQ(0, memcmp(buffer, good.data(), size));
    }
    // A missing file fails the load and is not created.
    EXPECT_EQ(-1, HostSize("/missing.dat"));
    EXPECT_EQ(CGridMap::eGRIDMAP_LOAD_FAILED, map.LoadMapFile("/missing.dat"));
    EXPECT_EQ(-1, HostSize("/missing.dat"));
    EXPECT_EQ(7, map.GetCellValue(P(100, 100)));
    // A path that cannot be opened.
    EXPECT_EQ(CGridMap::eGRIDMAP_LOAD_FAILED, map.LoadMapFile("/no/such/folder/map.dat"));
    EXPECT_EQ(-1, map.SaveMapFile("/no/such/folder/map.dat"));
}

}  // namespace
