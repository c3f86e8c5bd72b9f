/*
 * Converts lattice node and arc contents to and from text. The line constructors skip the fixed
 * leading fields, then pick the rest by their two-character tags, in whatever order they come;
 * formatLine writes the same tags back. The stream operators print the stored values instead, with
 * scores as raw fixed-point integers.
 */
#include "networks/nhtkcontent.h"

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

#include "base/nerror.h"
#include "networks/nnetwork_fields.h"

namespace {

// The fields after the `skip` fixed ones; a line without them fails as its list walk would.
NLinkedList<NString> FieldsAfter(NString const& line, unsigned int skip) {
    NLinkedList<NString> fields = NetworkLineFields(line);
    // Checked before the loop, so that removeHead is not called on an empty list.
    if (fields.size() < skip)
        Error::chuck("NLinkedList::NIterator::operator++ Attempted to access non-existent list element\n");
    for (unsigned int i = 0; i < skip; ++i)
        fields.removeHead();
    return fields;
}

// Skips the two-character tag, so the field must be at least that long; the callers have matched
// the tag already. Text that is not a number gives 0.
double Number(NString const& field) {
    const std::string text(field.pointer() + 2, field.length() - 2);
    return std::strtod(text.c_str(), nullptr);
}

}  // namespace

// Scores are multiplied by the scale and rounded to an integer: with scale 100, "a=-12.34" is
// stored as -1234. A missing field leaves its score at 0, a repeated one takes the last value, and
// other tags are ignored.
NHTKArcContent::NHTKArcContent(NString const& line, float const& scale) {
    const NLinkedList<NString> fields = FieldsAfter(line, 3);
    for (auto* p = fields.firstElement(); p != nullptr; p = p->m_pNext) {
        const NString kind = p->m_tValue.head(2);
        if (kind == NString("a="))
            acousticScore = static_cast<int32_t>(lrintf(scale * static_cast<float>(Number(p->m_tValue))));
        else if (kind == NString("l="))
            lmScore = static_cast<int32_t>(lrintf(scale * static_cast<float>(Number(p->m_tValue))));
    }
}

NString NHTKArcContent::formatLine(float const& factor) const {
    // The factor is the inverse of the reading scale, so -1234 with 0.01 prints as -12.34. The
    // acoustic score keeps two decimals, so at scale 1000 its last digit is lost on the way out.
    NString text;
    text.printf("a=%-8.2f  l=%-8.3f", static_cast<double>(factor * static_cast<float>(acousticScore)),
                static_cast<double>(factor * static_cast<float>(lmScore)));
    return text;
}

NHTKNodeContent::NHTKNodeContent(NString const& line) {
    const NLinkedList<NString> fields = FieldsAfter(line, 1);
    for (auto* p = fields.firstElement(); p != nullptr; p = p->m_pNext) {
        const NString kind = p->m_tValue.head(2);
        if (kind == NString("t="))
            time = static_cast<float>(Number(p->m_tValue));
        else if (kind == NString("W="))
            word = p->m_tValue.tail(2);
        else if (kind == NString("v="))
            variant = static_cast<uint32_t>(std::strtol(
                std::string(p->m_tValue.pointer() + 2, p->m_tValue.length() - 2).c_str(), nullptr, 10));
    }
}

NString NHTKNodeContent::formatLine() const {
    NString text;
    // Variant 0 can be left out because a node line without "v=" reads back as 0.
    if (variant == 0)
        text.printf("t=%.2f  W=%-18s", static_cast<double>(time), word.pointer());
    else
        text.printf("t=%.2f  W=%-18s  v=%-3d", static_cast<double>(time), word.pointer(),
                    static_cast<int>(variant));
    return text;
}

NString& operator<<(NString& s, NHTKArcContent const& c) {
    NString text;
    text.printf(" a=%d l=%d", static_cast<int>(c.acousticScore), static_cast<int>(c.lmScore));
    return s += text;
}

NString& operator<<(NString& s, NHTKNodeContent const& c) {
    NString text;
    text.printf(" t=%f W=", static_cast<double>(c.time));
    text += c.word;
    NString variant;
    variant.printf(" v=%d", static_cast<int>(c.variant));
    return s += text + variant;
}

std::ostream& operator<<(std::ostream& os, NHTKArcContent const& c) {
    return os << " a=" << c.acousticScore << " l=" << c.lmScore;
}

std::ostream& operator<<(std::ostream& os, NHTKNodeContent const& c) {
    return os << " t=" << c.time << " W=" << c.word << " v=" << c.variant;
}
