#pragma once
// NWordNetwork: the word-level grammar, a log-probability network whose nodes hold word indices
// of a pronunciation dictionary. It is made from a string network by looking every label up, or
// read from a word-grammar file, and tells for every node which recognition result it stands for.
#include <iosfwd>

#include "base/nautoarray.h"
#include "base/nstring.h"
#include "networks/ndict.h"
#include "networks/nflogprobnetwork.h"
#include "networks/nstringnetwork.h"

class NWordNetwork : public NFLogProbNetwork<unsigned int> {
public:
    explicit NWordNetwork(NPronDict const* dict);
    NWordNetwork(unsigned int const& maxNodes, unsigned int const& maxArcs);
    NWordNetwork(NStringNetwork const& net, NPronDict const* dict);

    void setDict(NPronDict const* dict);
    NPronDict const* dictP() const { return m_pDict; }

    unsigned int parseLineForNode(NString const& line) const override;
    NWordNetwork& operator=(NStringNetwork const& net);
    // Labels are a word, or a word, `resultsPrefix` and the result text.
    void setResultsNetwork(NStringNetwork const& net, NString const& resultsPrefix,
                           bool const& separateNodes);

    unsigned int result(unsigned int const& node) const;
    NString const& resultString(unsigned int const& result) const;

private:
    // Resets, takes the source's scale and copies its node slots through `word`, dead slots
    // staying dead so that node numbers agree, then its live arcs.
    template <class Word>
    void convert(NStringNetwork const& net, char const* method, Word word);

    NPronDict const* m_pDict;
    mutable NAutoArray<NString> m_resultTexts;
    NString m_emptyResult;
    bool m_bResultsFromDict;
};

std::ostream& operator<<(std::ostream& os, NWordNetwork const& network);
