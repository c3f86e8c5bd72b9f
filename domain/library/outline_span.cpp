/*
 * Goes through the points once, in whatever order they come.
 */
#include "library/outline_span.h"

bool OUTLINE_FindSpan(const XYInt32_t* points, int count, int line, bool onRow, int* min, int* max) {
    bool bFound = false;
    int nMin = -1;
    int nMax = -1;
    for (int i = 0; i < count; ++i) {
        if ((onRow ? points[i].nYmm : points[i].nXmm) != line)
            continue;
        const int nPosition = onRow ? points[i].nXmm : points[i].nYmm;
        // The flag marks the first hit, not -1, so negative positions work: -300 and -100 give
        // exactly that span.
        if (!bFound || nPosition < nMin)
            nMin = nPosition;
        if (!bFound || nPosition > nMax)
            nMax = nPosition;
        bFound = true;
    }
    *min = nMin;
    *max = nMax;
    return bFound;
}
