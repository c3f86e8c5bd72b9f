/*
 * Turns raw N-best text into reported text in two passes over one list object. The first pass
 * parses with the configured separator and formats the chosen part of each line; the filters then
 * rewrite that text in configured order. The second pass parses the result as whole lines,
 * optionally computes and prunes confidences, and formats the output. Initialize sets the options
 * and builds the filters, which the processor owns until the next initialize or its destruction.
 */
#include "results/nrresultsprocessor.h"

#include <memory>

#include "base/nconfig.h"
#include "base/nerror.h"
#include "results/nrfilter.h"
#include "results/nrmapfilter.h"
#include "results/nrnumberfilter.h"
#include "results/nrrangefilter.h"
#include "results/tsresultsprocessor.h"

namespace {

const unsigned int kNoLimit = 0xFFFFFFFFu;

// The filter a word of "filters" names, configured from its sub-section; null for no such word.
std::unique_ptr<NRFilter> MakeFilter(NString const& word, NConfig const& config, NString const& sectionName) {
    std::unique_ptr<NRFilter> filter;
    NString subSection;
    if (word == NString("number")) {
        filter.reset(new NRNumberFilter());
    } else if (word == NString("map")) {
        filter.reset(new NRMapFilter());
        subSection = sectionName + NString(".map");
    } else if (word == NString("range")) {
        filter.reset(new NRRangeFilter());
        subSection = sectionName + NString(".range");
    } else {
        return filter;
    }
    // The number filter leaves the name empty, so it needs no section of its own in the
    // configuration.
    if (subSection.length() != 0)
        filter->initialize(config.section(subSection));
    return filter;
}

}  // namespace

// Until initialize, a processor passes each line's whole text and score through unchanged.
NRResultsProcessor::NRResultsProcessor()
    : m_bConfidences(false),
      m_fLogProbScale(1.0f),
      m_fProbScale(1.0f),
      m_fMinConfidence(0.0f),
      m_fTopOnlyConf(0.0f),
      m_fRelativeConf(0.0f),
      m_bFullKey(true),
      m_bRemoveDuplicates(false),
      m_bVerification(false),
      m_fVerificationOffset(0.0f),
      m_fVerificationFactor(1.0f) {}

NRResultsProcessor::~NRResultsProcessor() {
    deleteFilters();
}

void NRResultsProcessor::deleteFilters() {
    for (auto* p = m_filters.firstElement(); p != nullptr; p = p->m_pNext)
        delete p->m_tValue;
    m_filters.reset();
}

void NRResultsProcessor::initialize(NConfig const& config, NString const& sectionName) {
    // Options are stored as they are read, so an error part way leaves the earlier ones changed.
    NConfigSection const& section = config.section(sectionName);
    m_bConfidences = section.bOpt("confidences");
    m_fMinConfidence = section.fOpt("min_confidence");
    m_fTopOnlyConf = section.fOpt("top_only_conf");
    m_fRelativeConf = section.fOpt("relative_conf");
    m_fLogProbScale = section.fOpt("logprob_scale");
    m_fProbScale = section.fOpt("prob_scale");
    m_bRemoveDuplicates = section.bOpt("remove_duplicates");

    NString const& select = section.sOpt("select");
    if (select == NString("raw")) {
        m_bFullKey = true;
        m_sKeySeparator = "::";
    } else if (select == NString("user")) {
        m_bFullKey = false;
        m_sKeySeparator = "::";
    } else if (select == NString("full")) {
        setFullResults();
    } else {
        Error::chuck("TalRec: Results processing option select is %s (must be raw,user or full)",
                     select.pointer());
    }

    // A second initialize replaces the filters of the first.
    deleteFilters();
    const NLinkedList<NString> words = section.sOpt("filters").split(" \t\r\n", kNoLimit);
    for (auto* p = words.firstElement(); p != nullptr; p = p->m_pNext) {
        std::unique_ptr<NRFilter> filter = MakeFilter(p->m_tValue, config, sectionName);
        // Filters made before an unknown name stay in the list, where the next deleteFilters frees
        // them.
        if (!filter)
            Error::chuck("Filter name '%s' does not exist", p->m_tValue.pointer());
        // Append comes before release, so the filter still has an owner if append throws.
        m_filters.append(filter.get());
        filter.release();
    }

    m_bVerification = section.bOpt("verification");
    // Reading a configuration resets both values, so setVerificationFactor has to be called after
    // initialize to have an effect.
    m_fVerificationOffset = 0.0f;
    m_fVerificationFactor = 1.0f;
}

void NRResultsProcessor::setFullResults() {
    m_bFullKey = true;
    m_sKeySeparator = NString();
}

void NRResultsProcessor::setVerificationFactor(float offset, float factor) {
    m_fVerificationOffset = offset;
    m_fVerificationFactor = factor;
}

void NRResultsProcessor::process(NString const& text, NString& output) {
    TSResultsProcessor list;
    list.init(text, m_sKeySeparator);
    // Scores are written with two decimals here and parsed again below, so confidences are
    // computed from the rounded values.
    NString filtered = list.results(m_bFullKey, !m_bFullKey, m_bRemoveDuplicates, 2);
    for (auto* p = m_filters.firstElement(); p != nullptr; p = p->m_pNext)
        filtered = p->m_tValue->process(filtered);

    // Parsing turns verification off, so the factor can be set only after this call.
    list.init(filtered, NString());
    if (m_bVerification)
        list.setVerificationFactor(m_fVerificationOffset, m_fVerificationFactor);
    int nDecimals = 2;
    if (m_bConfidences) {
        list.computeConfidences(m_fLogProbScale, m_fProbScale);
        // The first two levels are fractions and are scaled like the confidences: 0.05 with a
        // probability scale of 100 means 5. The relative level compares a ratio and needs no
        // scaling. A list cut to one item here is also exempt from the relative pruning.
        list.pruneByTopOnlyConfidence(m_fTopOnlyConf * m_fProbScale);
        list.pruneByMinConfidence(m_fMinConfidence * m_fProbScale);
        list.pruneByRelativeConfidence(m_fRelativeConf);
        nDecimals = 0;
    }
    // The output is assigned last, so an error on the way leaves the caller's text untouched.
    output = list.results(true, false, m_bRemoveDuplicates, nDecimals);
}
