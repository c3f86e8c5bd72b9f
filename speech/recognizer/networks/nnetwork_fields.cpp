/*
 * Cuts a text line into fields and reads the numbers in them. One scanner steps an index over the
 * line, and the copying, viewing and searching functions each drive it from 0 until it finds no
 * further field. Views point into the line's own text, so they hold only while that text lives
 * unchanged.
 */
#include "networks/nnetwork_fields.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {
bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Steps `i` over the next field of `text`; false when only separators are left.
bool NextField(char const* text, unsigned int length, unsigned int& i, NLineField& field) {
    while (i < length && IsSeparator(text[i]))
        ++i;
    const unsigned int start = i;
    while (i < length && !IsSeparator(text[i]))
        ++i;
    field.pText = text + start;
    field.nLength = i - start;
    return i > start;
}
}  // namespace

bool NLineField::startsWith2(char const* prefix) const {
    // Called only for the range error it raises; the comparison below needs two characters.
    if (nLength < 2)
        NString(pText, nLength).head(2);
    return pText[0] == prefix[0] && pText[1] == prefix[1];
}

NLinkedList<NString> NetworkLineFields(NString const& line) {
    NLinkedList<NString> fields;
    unsigned int i = 0;
    NLineField field;
    while (NextField(line.pointer(), line.length(), i, field))
        fields.append(NString(field.pText, field.nLength));
    return fields;
}

unsigned int NetworkLineFieldViews(NString const& line, NLineField* fields, unsigned int max) {
    unsigned int i = 0;
    unsigned int count = 0;
    // The count is tested first, so nothing is written beyond the array. A scan that finds no
    // field still overwrites the entry at count with an empty one.
    while (count < max && NextField(line.pointer(), line.length(), i, fields[count]))
        ++count;
    return count;
}

// The result is also the scan's working field: after a failure it is empty, not what the caller
// passed in.
bool NetworkFindField(NString const& line, char const* prefix, NLineField& found) {
    unsigned int i = 0;
    while (NextField(line.pointer(), line.length(), i, found))
        if (found.startsWith2(prefix))
            return true;
    return false;
}

int NetworkFieldNumber(NLineField const& field, unsigned int position) {
    if (position >= field.nLength)
        return 0;
    // A copy, so that the number ends with the field whatever follows it in memory.
    const std::string digits(field.pText + position, field.nLength - position);
    // For "L=12" and position 2 this reads "12".
    return static_cast<int>(std::strtol(digits.c_str(), nullptr, 10));
}

int NetworkFieldNumber(NString const& text, unsigned int position) {
    return NetworkFieldNumber(NLineField{text.pointer(), text.length()}, position);
}

bool NetworkTextHasSeparator(NString const& text) {
    for (unsigned int i = 0; i < text.length(); ++i)
        if (IsSeparator(text.pointer()[i]))
            return true;
    return false;
}
