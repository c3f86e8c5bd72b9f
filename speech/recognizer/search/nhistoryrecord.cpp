/*
 * Prints records for people to read, appending to the recogniser's string through a separate
 * buffer so that the text already in it stays, or writing straight to a stream.
 */
#include "search/nhistoryrecord.h"

#include <ostream>

NString& operator<<(NString& s, NHistoryRecord const& record) {
    NString text;
    text.printf("[ state: %d, frame: %d, score: %d ]", static_cast<int>(record.state),
                static_cast<int>(record.frame), record.score);
    s += text;
    return s;
}

std::ostream& operator<<(std::ostream& os, NHistoryRecord const& record) {
    return os << "[ state: " << record.state << ", frame: " << record.frame << ", score: " << record.score
              << " ]";
}
