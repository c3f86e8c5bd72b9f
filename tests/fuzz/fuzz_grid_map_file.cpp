// A saved grid map as it may lie on the robot's flash: loaded into a standard map, and when the
// load takes it, every node is walked, the cursor's position read and the map rotated.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "library/grid_map.h"
#include "osal/file.h"

namespace {

// A file of the standard 1-byte map's size: the input fills it from the start, the rest is the
// empty map's, so that inputs reach past the size check.
const char kPath[] = "/fuzz_grid_map.dat";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CGridMap map(CGridMap::eGRIDMAP_CELL_1BYTE);
    int length = 0;
    signed char* buffer = map.GetGridMapDataBuffer(length);
    std::string bytes(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
    bytes.replace(0, size < bytes.size() ? size : bytes.size(), reinterpret_cast<const char*>(data),
                  size < bytes.size() ? size : bytes.size());
    const FILE_HANDLE file = FILE_Open(kPath, eFILE_WRITE | eFILE_CREATE_TRUNCATE);
    if (file == FILE_INVALID_HANDLE)
        abort();
    FILE_Write(file, bytes.data(), static_cast<int>(bytes.size()));
    FILE_Close(file);

    CGridMap loaded(CGridMap::eGRIDMAP_CELL_1BYTE);
    if (loaded.LoadMapFile(kPath) != CGridMap::eGRIDMAP_LOAD_OK)
        return 0;
    for (int node = 0; node < loaded.GetNumberofNode(); ++node) {
        const GridMapNode_t* record = loaded.GetNode(node);
        XYInt32_t corner{record->nPosXmm, record->nPosYmm};
        loaded.SetCellValue(corner, 1);
        XYInt32_t at;
        if (loaded.SetCellPos(corner))
            loaded.GetCellPos(&at);
    }
    Rectangular_t rect;
    loaded.GetGridMapRect(&rect);
    XYThetaFloat32_t pose{100.0f, -200.0f, 0.5f};
    loaded.Rotate(&pose);
    return 0;
}
