// Saving and loading the map: the buffer goes to and comes from a file exactly as it lies in memory.
#include "library/grid_map.h"

#include <cstring>

#include "osal/debug.h"
#include "osal/file.h"

int CGridMap::SaveMapFile(const char* path) {
    if (m_pMapBuffer == nullptr) {
        DEBG_ASSERT(m_pMapBuffer);
        return -1;
    }
    const FILE_HANDLE file = FILE_Open(path, eFILE_WRITE | eFILE_CREATE_TRUNCATE);
    if (file == FILE_INVALID_HANDLE)
        return -1;
    int written = 0;
    while (written < m_nSzMapData) {
        const int n = FILE_Write(file, m_pMapBuffer + written, m_nSzMapData - written);
        if (n <= 0)
            break;
        written += n;
    }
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
    int got = 0;
    while (got < m_nSzMapData) {
        const int n = FILE_Read(file, data + got, m_nSzMapData - got);
        if (n <= 0)
            break;
        got += n;
    }
    FILE_Close(file);
    int result = eGRIDMAP_LOAD_FAILED;
    if (got == m_nSzMapData) {
        GridMapInfo_t h;
        memcpy(&h, data, sizeof(h));
        h.nNumofNode = m_pGridMapInfo->nNumofNode;
        result = eGRIDMAP_LOAD_REFUSED;
        if (memcmp(&h, m_pGridMapInfo, sizeof(h)) == 0) {
            memcpy(&h, data, sizeof(h));
            if (h.nNumofNode >= 0 && h.nNumofNode <= h.nMaxSizeNode) {
                SetCopyGridMapData(data, got);
                result = eGRIDMAP_LOAD_OK;
            }
        }
    }
    delete[] data;
    return result;
}
