/*
 * Replaces tagged spans in a text by the sum of the numbers inside them. The scan moves left to
 * right, rebuilds the text at each complete span and resumes right behind the inserted sum. It
 * stops at the first opening tag that has no closing tag after it, leaving the rest as it stands.
 */
#include "results/nrnumberfilter.h"

#include "base/nlinkedlist.h"

namespace {

char const* const kOpenTag = "<process_func=merge_and_addv1>";
char const* const kCloseTag = "</process>";
const unsigned int kNoPosition = 0xFFFFFFFFu;

// The sum of the positive "+"-separated numbers of a span, or empty when none is positive.
NString MergedNumber(NString const& span) {
    long long nSum = 0;
    bool bAny = false;
    const NLinkedList<NString> fields = span.split("+", kNoPosition);
    for (auto* p = fields.firstElement(); p != nullptr; p = p->m_pNext) {
        NString digits = p->m_tValue;
        // Digits spoken apart are joined before conversion: "1 0 0" counts as 100.
        digits.replace(" ", "");
        const int nValue = digits.toint(10);
        if (nValue > 0) {
            nSum += nValue;
            bAny = true;
        }
    }
    NString text;
    // The flag keeps a span without positive numbers empty instead of printing 0.
    if (bAny)
        text.printf("%lld", nSum);
    return text;
}

}  // namespace

NString NRNumberFilter::process(NString const& text) {
    const NString openTag(kOpenTag);
    const NString closeTag(kCloseTag);
    NString result(text);
    unsigned int nPosition = 0;
    while (nPosition < result.length()) {
        const unsigned int nOpen = result.containsafter(openTag, nPosition);
        if (nOpen == kNoPosition)
            break;
        const unsigned int nClose = result.containsafter(closeTag, nOpen);
        if (nClose == kNoPosition)
            break;
        const NString replacement = MergedNumber(result.slice(nOpen + openTag.length(), nClose));
        result = result.head(nOpen) + replacement + result.tail(nClose + closeTag.length());
        // The replacement is never searched again.
        nPosition = nOpen + replacement.length();
    }
    return result;
}
