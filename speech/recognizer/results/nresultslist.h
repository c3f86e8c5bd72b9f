#pragma once
// NResultsList: an N-best result text parsed into one item per hypothesis line. A line is a text
// and a bracketed score at its very end; a key separator between blanks inside the text divides
// it into a key (the phrase path) and words. The list turns scores into confidences and is what
// the results processor prunes and formats again.
#include "base/nautoarray.h"
#include "base/nlinkedlist.h"
#include "base/nstring.h"

class NResultsListItem {
public:
    NResultsListItem();

    // Full text as given; key and words divided at the first " <separator> " (no stripping).
    void setFullText(NString const& text, NString const& separator);
    NString const& fullText() const { return m_sFullText; }
    NString const& key() const { return m_sKey; }
    NString const& words() const { return m_sWords; }
    // Throws "NResultsListItem::score() - no score stored" for an item without one.
    float score() const;
    bool hasScore() const { return m_bHasScore; }
    // Sets the score and the has-score flag.
    void setScore(float score);

private:
    NString m_sFullText;
    NString m_sKey;
    NString m_sWords;
    float m_fScore;
    bool m_bHasScore;
};

class NResultsList : public NAutoArray<NResultsListItem> {
public:
    // An empty list with the separator "::".
    NResultsList();

    // Verification off (offset 0, factor 1.0), then parse.
    void init(NString const& text);
    // One item per non-empty line; a line without a well-formed score gives an item without one.
    void parse(NString const& text);
    void setKeySeparator(NString const& separator) { m_sKeySeparator = separator; }
    NString keySeparator() const { return m_sKeySeparator; }
    // Stores the offset; a factor of 0 or below is refused and leaves factor and mode unchanged.
    void setVerificationFactor(float offset, float factor);

    // The line's text before a bracketed score at its very end; false (text = stripped line)
    // when there is none. Static: the range filter and the rescorer use it without a list.
    static bool splitHypothesisIgnoringKey(NString const& line, NString& text, float& score);
    bool splitHypothesis(NString const& line, NString& key, NString& words, float& score) const;
    // Position of the "[" that opens the score at the line's very end, or 4294967295 when the
    // line has none (the map filter rewrites only what stands before it).
    static unsigned int scoreBracket(NString const& line);

    // Every item's score becomes its confidence times probScale: the posterior over the list, or
    // the verification transform when verification is on. Changes nothing when an item lacks a score.
    void computeConfidences(float logProbScale, float probScale);
    NLinkedList<float> scores2probs(NLinkedList<float> const& scores, float scale) const;
    NLinkedList<float> scores2probs_competitor(NLinkedList<float> const& scores, float scale) const;

private:
    NString m_sKeySeparator;
    bool m_bVerification;
    float m_fVerificationOffset;
    float m_fVerificationFactor;
};
