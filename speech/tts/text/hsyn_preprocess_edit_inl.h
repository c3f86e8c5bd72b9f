// The table search of the normaliser's readers (a template over the row type).
#pragma once

#include "hsyn_preprocess.h"

namespace OSAC {

template <class Row>
int FindRow(const Row* rows, int count, const char* key, const char* (*keyOf)(const Row&)) {
    if (count <= 0)
        return -1;
    if (vw_strcasecmp(key, keyOf(rows[0])) == 0)
        return 0;
    if (vw_strcasecmp(key, keyOf(rows[count - 1])) == 0)
        return count - 1;
    int low = 1, high = count - 2;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const int order = vw_strcasecmp(key, keyOf(rows[mid]));
        if (order == 0)
            return mid;
        if (order < 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return -1;
}

}  // namespace OSAC
