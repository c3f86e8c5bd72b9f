#pragma once
// TSListRescorerHelper: the list side of the second recognition pass. It turns the most probable
// entries of a first-pass N-best list into a word network that the rescoring decode runs against,
// maps the decoded words back to the entries they spell and reorders the list (refining), and keeps
// the superwords: named sub-grammars compiled to word networks of their own, one token in a list
// entry, put back as the words recognised inside them after the decode.
#include "base/nlinkedlist.h"
#include "base/nstring.h"
#include "base/nstringhash.h"
#include "networks/tswordnetwork.h"
#include "results/nresultslist.h"

class TSPattern;
class TSSymbolMap;

class TSListRescorerHelper {
public:
    TSListRescorerHelper();
    ~TSListRescorerHelper();
    TSListRescorerHelper(TSListRescorerHelper const&) = delete;
    TSListRescorerHelper& operator=(TSListRescorerHelper const&) = delete;

    void setKeySeparator(NString const& separator) { m_sKeySeparator = separator; }
    void setResultsPrefix(NString const& prefix) { m_sResultsPrefix = prefix; }
    // Embedded results: each entry's result text rides inside the rescoring network, so the
    // decoder's own output holds the results and there is no match network and no refining.
    void setEmbedResults(bool const& embed) { m_bEmbedResults = embed; }
    // Not owned: both must outlive every call that uses them.
    void setGml(TSPattern const& gml) { m_pGml = &gml; }
    void setSymbolMap(TSSymbolMap const& symbolMap) { m_pSymbolMap = &symbolMap; }
    // Embedded mode only, before any superword is defined, and at least one of the two.
    void setResultsMode(bool const& userResults, bool const& rawResults);

    // Forgets the networks, the list and the match; modes, prefixes, superwords, grammar list and
    // symbol map stay.
    void reset();

    // Builds the rescoring network (and in the normal mode the match network) from the entries
    // of `list` that the probability mass keeps, at most `maxEntries`.
    void buildNetworks(NString const& list, float const& logProbScale, float const& minProbMass,
                       bool const& regex, unsigned int const& maxEntries);
    TSWordNetwork const& rescoreNet() const;
    unsigned int numRescored() const;
    // The fewest leading entries whose posterior mass (at `logProbScale`) exceeds `minProbMass`;
    // every entry for a negative mass.
    unsigned int computeLimit(float const& logProbScale, float const& minProbMass) const;

    // The list with the entries that spell `words` first, rescored from the top entry's score.
    NString refineList(NString const& words, float const& topBoost, float const& notTopBoost);
    unsigned int numMatches() const;
    bool resultsMatched() const;

    // Superwords: one "NAME body" line each, the body a word regular expression.
    void precompileSuperWords(NString const& definitions, bool const& markers, bool const& weighted);
    // One "NAME path" line each, the path a string-network file.
    void loadPrecompiledSuperWords(NString const& files);
    TSWordNetwork const& superWordNetwork(NString const& name) const;
    // The results with every superword name replaced by the words recognised inside it.
    NString insertSuperWords(NString const& words, NString const& results, bool const& regex) const;
    NString decodeSuperWords(NString const& words, NString const& results, bool const& regex) const;
    NString substituteMarkers(NString const& results) const;

private:
    // The word-network regular-expression operators: a key token equal to one is not a word.
    static NLinkedList<NString> const& operatorTokens();
    static bool isOperatorToken(NString const& token);
    // `regex` compiled to a minimised, unweighted network that uses the symbol map.
    TSWordNetwork compileExpression(NString const& regex) const;
    // The expression of one list entry; `names` are the superwords.
    NString entryText(NResultsListItem const& item, bool const& regex,
                      NLinkedList<NString> const& names) const;
    // Every node named by the results prefix and a superword's name replaced by its network.
    void substituteSuperWordNetworks(TSWordNetwork& network) const;

    TSWordNetwork m_rescoreNet;
    TSWordNetwork m_matchNet;
    NResultsList m_list;
    NLinkedList<NString> m_lines;
    NLinkedList<float> m_scores;
    bool m_bNetworksBuilt;
    bool m_bMatchDone;
    unsigned int m_nMatches;
    unsigned int m_nRescored;
    NString m_sKeySeparator;
    NString m_sResultsPrefix;
    NStringHash<TSWordNetwork> m_superWords;
    bool m_bEmbedResults;
    bool m_bUserResults;
    bool m_bRawResults;
    TSPattern const* m_pGml;
    TSSymbolMap const* m_pSymbolMap;
};
