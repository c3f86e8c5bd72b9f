/*
 * Turns an N-best text into scored items and their scores into confidences. parse cuts the text at
 * newlines, takes the score bracket off each line and stores the rest in an item, which divides it
 * into key and words. computeConfidences then overwrites the scores in place, so a second call
 * would start from confidences. init switches verification off while parse keeps it, so
 * setVerificationFactor has to follow init. A separator set after parsing leaves the items already
 * built as they are.
 */
#include "results/nresultslist.h"

#include <cmath>

#include "base/nerror.h"

namespace {

const unsigned int kNoPosition = 0xFFFFFFFFu;
char const* const kLineTrim = "\r\n\t ";

bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Divides text at the first " <separator> ": key before, words after; no division (key = text,
// words empty) when the separator is empty or absent.
void DivideAtSeparator(NString const& text, NString const& separator, NString& key, NString& words) {
    // The blanks belong to the pattern, so "a::b" stays whole. An empty separator is handled apart
    // because the pattern would then be two blanks and divide at any double blank.
    const unsigned int nAt =
        separator.length() == 0 ? kNoPosition : text.contains(NString(" ") + separator + NString(" "));
    if (nAt == kNoPosition) {
        key = text;
        words = NString();
        return;
    }
    key = text.head(nAt);
    // Skips the separator and its two blanks: in "a :: b :: c" nAt is 1, and the words start at 1
    // + 2 + 2 = 5 with "b :: c".
    words = text.tail(nAt + 2 + separator.length());
}

}  // namespace

NResultsListItem::NResultsListItem() : m_fScore(0.0f), m_bHasScore(false) {}

void NResultsListItem::setFullText(NString const& text, NString const& separator) {
    m_sFullText = text;
    DivideAtSeparator(text, separator, m_sKey, m_sWords);
}

float NResultsListItem::score() const {
    if (!m_bHasScore)
        Error::chuck("NResultsListItem::score() - no score stored");
    return m_fScore;
}

void NResultsListItem::setScore(float score) {
    m_fScore = score;
    m_bHasScore = true;
}

NResultsList::NResultsList()
    : m_sKeySeparator("::"),
      m_bVerification(false),
      m_fVerificationOffset(0.0f),
      m_fVerificationFactor(1.0f) {}

void NResultsList::init(NString const& text) {
    m_bVerification = false;
    m_fVerificationOffset = 0.0f;
    m_fVerificationFactor = 1.0f;
    parse(text);
}

void NResultsList::parse(NString const& text) {
    // Drops the earlier items, so that the items stored at size() below start again from index 0.
    resize(0);
    const NLinkedList<NString> lines = text.split("\n", kNoPosition);
    for (auto* p = lines.firstElement(); p != nullptr; p = p->m_pNext) {
        NString lineText;
        float fScore = 0.0f;
        const bool bScored = splitHypothesisIgnoringKey(p->m_tValue, lineText, fScore);
        // Each line starts from a fresh item: a line without a score never takes another's.
        NResultsListItem item;
        item.setFullText(lineText, m_sKeySeparator);
        if (bScored)
            item.setScore(fScore);
        (*this)[size()] = item;
    }
}

void NResultsList::setVerificationFactor(float offset, float factor) {
    m_fVerificationOffset = offset;
    // Written as a negation so that NaN is refused too; factor <= 0.0f would let it through.
    if (!(factor > 0.0f))
        Error::chuck(
            "NResultsList::setVerificationFactor() - The normalization factor should be greater than zero.");
    m_fVerificationFactor = factor;
    m_bVerification = true;
}

unsigned int NResultsList::scoreBracket(NString const& line) {
    const unsigned int n = line.length();
    if (n == 0 || line[n - 1] != ']')
        return kNoPosition;
    // Searches leftwards from the character before "]", so the last "[" wins: "a [b [3]" gives 5.
    // White space on the way ends the search, which is why "[1 .5]" is no score. For a lone "]"
    // the loop does not run at all.
    for (unsigned int i = n - 1; i-- > 0;) {
        if (line[i] == '[')
            return i;
        if (IsWhiteSpace(line[i]))
            return kNoPosition;
    }
    return kNoPosition;
}

bool NResultsList::splitHypothesisIgnoringKey(NString const& line, NString& text, float& score) {
    score = 0.0f;
    const unsigned int nBracket = scoreBracket(line);
    if (nBracket == kNoPosition) {
        text = line.strip(kLineTrim);
        return false;
    }
    // In "call home [12.5]" the bracket is at 10 and the length is 16, so the slice from 11 up to
    // but not including 15 is "12.5".
    score = line.slice(nBracket + 1, line.length() - 1).tofloat();
    text = line.head(nBracket).strip(kLineTrim);
    return true;
}

bool NResultsList::splitHypothesis(NString const& line, NString& key, NString& words, float& score) const {
    NString text;
    const bool bScored = splitHypothesisIgnoringKey(line, text, score);
    DivideAtSeparator(text, m_sKeySeparator, key, words);
    key = key.strip(kLineTrim);
    words = words.strip(kLineTrim);
    return bScored;
}

void NResultsList::computeConfidences(float logProbScale, float probScale) {
    // All scores are read before any is replaced, so a missing one leaves the list as it was.
    NLinkedList<float> scores;
    for (unsigned int i = 0; i < size(); ++i)
        scores.append((*this)[i].score());
    const NLinkedList<float> probs =
        m_bVerification ? scores2probs_competitor(scores, logProbScale) : scores2probs(scores, logProbScale);
    // Both transforms keep the order and number of the scores, so the position in the list is the
    // item's index.
    unsigned int i = 0;
    for (auto* p = probs.firstElement(); p != nullptr; p = p->m_pNext, ++i)
        (*this)[i].setScore(p->m_tValue * probScale);
}

NLinkedList<float> NResultsList::scores2probs(NLinkedList<float> const& scores, float scale) const {
    NLinkedList<float> probs;
    if (scores.size() == 0)
        return probs;
    // Measuring from the best score keeps the exponents at or below 0 for a positive scale: exp
    // cannot overflow, and the best adds 1 to the total, which is therefore not 0. Scores -10 and
    // -12 at scale 1 give 1 and 0.1353, and divided by 1.1353 they are 0.8808 and 0.1192.
    float fBest = scores.head();
    for (auto* p = scores.firstElement(); p != nullptr; p = p->m_pNext)
        if (p->m_tValue > fBest)
            fBest = p->m_tValue;
    float fTotal = 0.0f;
    for (auto* p = scores.firstElement(); p != nullptr; p = p->m_pNext) {
        const float fExp = std::exp((p->m_tValue - fBest) * scale);
        probs.append(fExp);
        fTotal += fExp;
    }
    for (auto* p = probs.firstElement(); p != nullptr; p = p->m_pNext)
        p->m_tValue /= fTotal;
    return probs;
}

// A linear transform of each score by itself: the results need not add up to 1, and the scale is
// ignored.
NLinkedList<float> NResultsList::scores2probs_competitor(NLinkedList<float> const& scores, float) const {
    NLinkedList<float> probs;
    for (auto* p = scores.firstElement(); p != nullptr; p = p->m_pNext)
        probs.append((p->m_tValue - m_fVerificationOffset) / m_fVerificationFactor);
    return probs;
}
