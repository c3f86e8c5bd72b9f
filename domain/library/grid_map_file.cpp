// Saving and loading the map: the buffer goes to and comes from a file exactly as it lies in memory.
#include "library/grid_map.h"

#include <cstdint>
#include <cstring>

#include "osal/debug.h"
#include "osal/file.h"

namespace {

template <typename T>
T ReadAt(const signed char* data, int64_t offset) {
    T value;
    memcpy(&value, data + offset, sizeof(value));
    return value;
}

// Whether the node table and the look-up table of a map laid out as `h` describe the same nodes:
// each assigned node covers an in-range look-up square whose entry names it back, lies at that
// square's corner and owns its own run of cells; every free record is free; every look-up entry
// is free or names the node that covers it. Anything else would send a later position or cell
// index far outside the map.
bool HasConsistentNodes(const signed char* data, const GridMapInfo_t& h) {
    const int64_t nodes = static_cast<int64_t>(sizeof(GridMapInfo_t));
    const int64_t lut = nodes + static_cast<int64_t>(sizeof(GridMapNode_t)) * h.nMaxSizeNode +
                        static_cast<int64_t>(h.nMaxSizeNode) * h.nNumofCellInNode * h.nSzCellByte;
    const int64_t half = static_cast<int64_t>(h.nSzNodemm) * h.nDimSzLUT / 2;
    for (int i = 0; i < h.nMaxSizeNode; ++i) {
        const auto node =
            ReadAt<GridMapNode_t>(data, nodes + static_cast<int64_t>(sizeof(GridMapNode_t)) * i);
        if (i >= h.nNumofNode) {
            if (node.nPosXmm != 0 || node.nPosYmm != 0 || node.nIndexLut != -1 || node.nIndexCell != 0)
                return false;
            continue;
        }
        if (node.nIndexLut < 0 || node.nIndexLut >= h.nSzLUT ||
            ReadAt<int16_t>(data, lut + 2 * static_cast<int64_t>(node.nIndexLut)) != i)
            return false;
        if (node.nPosXmm != (node.nIndexLut % h.nDimSzLUT) * static_cast<int64_t>(h.nSzNodemm) - half ||
            node.nPosYmm != (node.nIndexLut / h.nDimSzLUT) * static_cast<int64_t>(h.nSzNodemm) - half ||
            node.nIndexCell != static_cast<int64_t>(i) * h.nNumofCellInNode)
            return false;
    }
    // With every node's entry checked above, an entry naming a node names the node's own square.
    for (int i = 0; i < h.nSzLUT; ++i) {
        const int16_t entry = ReadAt<int16_t>(data, lut + 2 * static_cast<int64_t>(i));
        if (entry == -1)
            continue;
        if (entry < 0 || entry >= h.nNumofNode ||
            ReadAt<GridMapNode_t>(data, nodes + static_cast<int64_t>(sizeof(GridMapNode_t)) * entry)
                    .nIndexLut != i)
            return false;
    }
    return true;
}

}  // namespace

int CGridMap::SaveMapFile(const char* path) {
    if (m_pMapBuffer == nullptr) {
        DEBG_ASSERT(m_pMapBuffer);
        return -1;
    }
    const FILE_HANDLE file = FILE_Open(path, eFILE_WRITE | eFILE_CREATE_TRUNCATE);
    if (file == FILE_INVALID_HANDLE)
        return -1;
    const int written = FILE_WriteAll(file, m_pMapBuffer, m_nSzMapData);
    FILE_Close(file);
    return written == m_nSzMapData ? 1 : -1;
}

int CGridMap::LoadMapFile(const char* path) {
    if (m_pGridMapInfo == nullptr) {
        DEBG_ASSERT(m_pGridMapInfo);
        return eGRIDMAP_LOAD_FAILED;
    }
    // A load never creates the file it was asked for.
    const FILE_HANDLE file = FILE_Open(path, eFILE_READ);
    if (file == FILE_INVALID_HANDLE)
        return eGRIDMAP_LOAD_FAILED;
    if (FILE_Tell(file) != m_nSzMapData) {
        FILE_Close(file);
        return eGRIDMAP_LOAD_REFUSED;
    }
    // Read aside first: a short read or a foreign map must leave the map as it was.
    signed char* data = new signed char[m_nSzMapData];
    const int got = FILE_ReadUpTo(file, data, m_nSzMapData);
    FILE_Close(file);
    int result = eGRIDMAP_LOAD_FAILED;
    if (got == m_nSzMapData) {
        GridMapInfo_t h;
        memcpy(&h, data, sizeof(h));
        h.nNumofNode = m_pGridMapInfo->nNumofNode;
        result = eGRIDMAP_LOAD_REFUSED;
        if (memcmp(&h, m_pGridMapInfo, sizeof(h)) == 0) {
            memcpy(&h, data, sizeof(h));
            if (h.nNumofNode >= 0 && h.nNumofNode <= h.nMaxSizeNode && HasConsistentNodes(data, h)) {
                SetCopyGridMapData(data, got);
                result = eGRIDMAP_LOAD_OK;
            }
        }
    }
    delete[] data;
    return result;
}
