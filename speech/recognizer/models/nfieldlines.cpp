/*
 * Reads on past lines without fields, counting each, until one yields fields or the file ends.
 */
#include "models/nfieldlines.h"

bool NFieldLines::next(NArray<NString>& fields) {
    while (m_file.good()) {
        m_file.readLine('#').split(fields, NString("\r\n\t "), 4294967295u);
        ++m_nLine;
        if (fields.size() != 0)
            return true;
    }
    return false;
}
