#pragma once
// NRResultsProcessor: turns a raw N-best text into the text the engine reports. It keeps the key
// or the words of each line, drops duplicates, runs the configured filters, and may replace the
// scores by confidences and prune by them.
#include "base/nlinkedlist.h"
#include "base/nstring.h"

class NConfig;
class NRFilter;

class NRResultsProcessor {
public:
    NRResultsProcessor();
    ~NRResultsProcessor();
    NRResultsProcessor(NRResultsProcessor const&) = delete;
    NRResultsProcessor& operator=(NRResultsProcessor const&) = delete;

    // Reads the section (every option required) and creates its filters.
    void initialize(NConfig const& config, NString const& sectionName);
    // Keeps each line's whole text, as "select" "full" does.
    void setFullResults();
    // Kept for the next process; checked there.
    void setVerificationFactor(float offset, float factor);
    void process(NString const& text, NString& output);

private:
    void deleteFilters();

    bool m_bConfidences;
    float m_fLogProbScale;
    float m_fProbScale;
    float m_fMinConfidence;
    float m_fTopOnlyConf;
    float m_fRelativeConf;
    bool m_bFullKey;
    NString m_sKeySeparator;
    bool m_bRemoveDuplicates;
    NLinkedList<NRFilter*> m_filters;
    bool m_bVerification;
    float m_fVerificationOffset;
    float m_fVerificationFactor;
};
