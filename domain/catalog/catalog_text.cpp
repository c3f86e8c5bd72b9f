/*
 * Bounds both the read and the write by the field's size.
 */
#include "catalog/catalog_text.h"

#include <cstring>

int CATALOG_CopyText(char* field, int fieldSize, const char* text, eCatalogTextFit_t fit) {
    if (field == nullptr || text == nullptr || fieldSize <= 0)
        return -1;
    const size_t nRoom = static_cast<size_t>(fieldSize) - 1;
    // Capped at fieldSize: for 8 bytes, "12345678" gives 8, more than nRoom's 7, so it cannot fit.
    size_t nLength = strnlen(text, static_cast<size_t>(fieldSize));
    if (nLength > nRoom) {
        if (fit == eCATALOG_TEXT_REFUSE)
            return -1;
        nLength = nRoom;
    }
    memcpy(field, text, nLength);
    field[nLength] = '\0';
    return static_cast<int>(nLength);
}
