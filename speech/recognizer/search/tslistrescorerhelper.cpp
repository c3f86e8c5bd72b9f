// TSListRescorerHelper: the rescoring and match networks of an N-best list, the probability-mass
// limit on the entries rescored, and the refined list after the rescoring decode.
#include "search/tslistrescorerhelper.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/nerror.h"
#include "networks/nsymbolmap.h"
#include "networks/tspattern.h"

namespace {

const char kWhiteSpace[] = " \t\r\n";
constexpr unsigned int kNoLimit = 0xFFFFFFFFu;
const char kSubPrefix[] = "_SUB_";

// The tokens of an entry text that only mark sequence and phrase ends: the grammar compiler
// knows no such operators, and reading them as words would send them to the grammar list.
bool IsSequenceMarker(NString const& token) {
    return token == NString(":") || token == NString(",") || token == NString("!ENTER") ||
           token == NString("!EXIT");
}

bool Contains(NLinkedList<NString> const& list, NString const& token) {
    for (auto* p = list.firstElement(); p != nullptr; p = p->m_pNext)
        if (p->m_tValue == token)
            return true;
    return false;
}

// A match result as an entry index: plain decimal digits (no sign, no blanks) below `count`.
bool EntryIndex(NString const& text, unsigned int const& count, unsigned int& index) {
    // Ten digits are enough for every unsigned int, and the largest value they can hold,
    // 9999999999, fits the 64-bit sum, so it can't wrap round before the comparison with count.
    if (text.length() == 0 || text.length() > 10)
        return false;
    unsigned long long value = 0;
    for (unsigned int i = 0; i < text.length(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + static_cast<unsigned long long>(text[i] - '0');
    }
    if (value >= count)
        return false;
    index = static_cast<unsigned int>(value);
    return true;
}

}  // namespace

// Starts in plain mode, where entries carry no results and refineList may be used. The gml and the
// symbol map begin as null and must be set before buildNetworks.
TSListRescorerHelper::TSListRescorerHelper()
    : m_bNetworksBuilt(false),
      m_bMatchDone(false),
      m_nMatches(0),
      m_nRescored(0),
      m_sKeySeparator("::"),
      m_sResultsPrefix("//"),
      m_bEmbedResults(false),
      m_bUserResults(false),
      m_bRawResults(false),
      m_pGml(nullptr),
      m_pSymbolMap(nullptr) {
    // Built without buckets; sized here so that every superword call can look names up.
    m_superWords.resize(32, false);
}

TSListRescorerHelper::~TSListRescorerHelper() {}

NLinkedList<NString> const& TSListRescorerHelper::operatorTokens() {
    static const NLinkedList<NString> s_operators =
        NString("| : , ( ) [ ] * !ENTER !EXIT").split(NString(kWhiteSpace), kNoLimit);
    return s_operators;
}

bool TSListRescorerHelper::isOperatorToken(NString const& token) {
    return Contains(operatorTokens(), token);
}

// Compiles blank-separated tokens into a word network after dropping the sequence markers: "(
// !ENTER call : john !EXIT | !ENTER stop !EXIT )" becomes "( call john | stop )". A marker written
// against a word, as in "call:", is part of that token and stays.
TSWordNetwork TSListRescorerHelper::compileExpression(NString const& regex) const {
    NLinkedList<NString> tokens;
    const NLinkedList<NString> all = regex.split(NString(kWhiteSpace), kNoLimit);
    for (auto* p = all.firstElement(); p != nullptr; p = p->m_pNext)
        if (!IsSequenceMarker(p->m_tValue))
            tokens.append(p->m_tValue);
    TSWordNetwork network;
    network.fromRegex(tokens.join(NString(" ")), true, false, nullptr);
    // buildNetworks insists on a symbol map, but this method also works without one.
    if (m_pSymbolMap != nullptr)
        network.useSymbolMap(*m_pSymbolMap);
    return network;
}

// Puts each superword's network in place of its slot, which is the name with the results prefix as
// entryText writes it.
void TSListRescorerHelper::substituteSuperWordNetworks(TSWordNetwork& network) const {
    const NLinkedList<NString> names = m_superWords.keys();
    for (auto* p = names.firstElement(); p != nullptr; p = p->m_pNext)
        network.substitute(m_sResultsPrefix + p->m_tValue, m_superWords[p->m_tValue]);
}

// Chooses which results an embedded entry carries: the words of the item, its raw key, or both. It
// must run before the first superword is stored, and choosing neither is an error.
void TSListRescorerHelper::setResultsMode(bool const& userResults, bool const& rawResults) {
    if (!m_bEmbedResults)
        Error::chuck(
            "TSListRescorerHelper::setResultsMode() - only supports results mode for embedded results");
    if (m_superWords.numItems() > 0)
        Error::chuck(
            "TSListRescorerHelper::setResultsMode() - must set results mode before precompileSuperWords()");
    if (!userResults && !rawResults)
        Error::chuck(
            "TSListRescorerHelper::setResultsMode() - at least one kind of results type must be specified");
    m_bUserResults = userResults;
    m_bRawResults = rawResults;
}

// Makes the helper ready for the next list, since buildNetworks and refineList each run once per
// list. Superwords, results mode, gml and symbol map are kept. The parsed list isn't cleared here,
// because buildNetworks initialises it again.
void TSListRescorerHelper::reset() {
    m_rescoreNet.reset();
    m_matchNet.reset();
    m_lines.reset();
    m_scores.reset();
    m_bNetworksBuilt = false;
    m_bMatchDone = false;
    m_nRescored = 0;
    m_nMatches = 0;
}

// Writes one list item as grammar text. Take the key "call X", with X a superword, and the words
// "call john". Plain mode gives "!ENTER call : X !EXIT". User results give "!ENTER call : //X
// !EXIT //call //john". Raw results give "!ENTER call : //call : //X !EXIT". With both, "//_SUB_X"
// follows the slot and "//:: //call //john" follows !EXIT.
NString TSListRescorerHelper::entryText(NResultsListItem const& item, bool const& regex,
                                        NLinkedList<NString> const& names) const {
    const bool rawMode = m_bEmbedResults && m_bRawResults;
    const bool userMode = m_bEmbedResults && m_bUserResults;
    const NString markerPrefix = NString(" ") + m_sResultsPrefix;
    const NString blank(" ");

    NString entry;
    if (regex) {
        // The blanks inside the brackets matter: the replacement below looks for a name with a
        // blank on both sides, and these supply them for the first and last token of the key.
        entry = NString("( ") + item.key() + NString(" )");
    } else {
        NLinkedList<NString> taken;
        const NLinkedList<NString> tokens = item.key().split(NString(kWhiteSpace), kNoLimit);
        for (auto* p = tokens.firstElement(); p != nullptr; p = p->m_pNext) {
            if (m_bEmbedResults && Contains(names, p->m_tValue)) {
                // A superword is always its slot, which its network replaces; with user
                // results too, the key keeps a stand-in that the marked words fill in.
                taken.append(m_sResultsPrefix + p->m_tValue);
                if (rawMode && userMode)
                    taken.append(m_sResultsPrefix + NString(kSubPrefix) + p->m_tValue);
                continue;
            }
            // An operator in a plain key is not a word to recognise, so only its marked form is
            // taken, and that only in raw mode.
            if (!isOperatorToken(p->m_tValue))
                taken.append(p->m_tValue);
            if (rawMode)
                taken.append(m_sResultsPrefix + p->m_tValue);
        }
        entry = NString("!ENTER ") + taken.join(NString(" : ")) + NString(" !EXIT");
    }
    if (m_bEmbedResults) {
        NString result;
        if (regex) {
            // Two passes: one replacement uses up the blank that a neighbouring name needs.
            for (int pass = 0; pass < 2; ++pass)
                for (auto* p = names.firstElement(); p != nullptr; p = p->m_pNext)
                    entry.replace(blank + p->m_tValue + blank,
                                  blank + m_sResultsPrefix + p->m_tValue + blank);
            // In a regex the marks can't be set between the tokens without changing the
            // expression, so the whole key follows it as marked words.
            if (rawMode)
                result = item.key();
        }
        if (userMode) {
            // The separator splits the key from the words, so it is left out when the item has no
            // words.
            if (rawMode && item.words().length() > 0)
                result += blank + m_sKeySeparator + blank;
            result += item.words();
        }
        const NLinkedList<NString> tokens = result.split(NString(kWhiteSpace), kNoLimit);
        for (auto* p = tokens.firstElement(); p != nullptr; p = p->m_pNext)
            entry +=
                markerPrefix + (Contains(names, p->m_tValue) ? NString(kSubPrefix) : NString()) + p->m_tValue;
    }
    return entry;
}

// Turns an N-best list into the network for the rescoring decode and, in plain mode, a second one
// that maps the recognised words back to entries. The items become texts, the scores decide how
// many of the first entries are kept, and those are compiled as alternatives of one expression.
void TSListRescorerHelper::buildNetworks(NString const& list, float const& logProbScale,
                                         float const& minProbMass, bool const& regex,
                                         unsigned int const& maxEntries) {
    if (m_bNetworksBuilt)
        Error::chuck("TSListRescorerHelper::buildNetworks() - networks already built");
    // Both pointers are dereferenced further down, so these checks come first and count on chuck()
    // not returning.
    if (m_pGml == nullptr)
        Error::chuck("TSListRescorerHelper::buildNetworks() - gml not set");
    if (m_pSymbolMap == nullptr)
        Error::chuck("TSListRescorerHelper::buildNetworks() - symbol map not set");

    // The lines and scores of this list replace any left by a build that failed.
    m_lines = list.split(NString("\n"), kNoLimit);
    m_scores.reset();
    m_list.setKeySeparator(m_sKeySeparator);
    m_list.init(list);

    const NLinkedList<NString> names = m_superWords.keys();
    std::vector<NString> entries;
    for (unsigned int i = 0; i < m_list.size(); ++i) {
        NResultsListItem const& item = m_list[i];
        entries.push_back(entryText(item, regex, names));
        if (item.hasScore())
            m_scores.append(item.score());
    }

    const unsigned int count = m_list.size();
    // Scores must be there for every entry or for none. Without any, zeros make all entries
    // equally likely; with two scores for three entries it can't be told which entry lacks one,
    // and the build fails.
    if (m_scores.size() == 0) {
        for (unsigned int i = 0; i < count; ++i)
            m_scores.append(0.0f);
    } else if (m_scores.size() != count) {
        Error::chuck("TSListRescorerHelper::buildNetworks() - only parsed %d scores out of %d",
                     static_cast<int>(m_scores.size()), static_cast<int>(count));
    }

    // The limit reads m_scores, so the scores must be complete by now. The smaller of the two
    // limits wins, and a maxEntries of 0 ends in the error below.
    m_nRescored = std::min(computeLimit(logProbScale, minProbMass), maxEntries);
    // An empty network would leave the decoder nothing to recognise.
    if (m_nRescored == 0)
        Error::chuck("TSListRescorerHelper::buildNetworks() - no list entries to rescore");

    NLinkedList<NString> alternatives;
    for (unsigned int i = 0; i < m_nRescored; ++i)
        alternatives.append(entries[i]);
    const TSWordNetwork compiled =
        compileExpression(NString("( ") + alternatives.join(NString(" | ")) + NString(" )"));

    // Without embedded results, the decoder gets unmarked entries, and a separate network holds
    // the same entries each followed by its number, as in "!ENTER call : john !EXIT //0".
    // refineList reads that number back.
    if (!m_bEmbedResults) {
        TSWordNetwork rescoreNet = compiled.expandWordNetwork(*m_pGml, true, false, NString());
        NLinkedList<NString> marked;
        for (unsigned int i = 0; i < m_nRescored; ++i)
            marked.append(entries[i] + NString(" ") + m_sResultsPrefix + NString(i));
        const TSWordNetwork matching =
            compileExpression(NString("( ") + marked.join(NString(" | ")) + NString(" )"));
        m_matchNet = matching.expandWordNetwork(*m_pGml, true, false, m_sResultsPrefix);
        m_rescoreNet = rescoreNet;
    } else {
        TSWordNetwork rescoreNet = compiled.expandWordNetwork(*m_pGml, true, false, m_sResultsPrefix);
        // A slot carries the results prefix like the marked words do, so it must be replaced
        // before the marked words are moved onto the nodes.
        substituteSuperWordNetworks(rescoreNet);
        rescoreNet.putResultsOnNodes(m_sResultsPrefix, false);
        m_rescoreNet = rescoreNet;
    }
    // Set last, so that a build stopped by an error still counts as not built and may be tried
    // again.
    m_bNetworksBuilt = true;
}

TSWordNetwork const& TSListRescorerHelper::rescoreNet() const {
    if (!m_bNetworksBuilt)
        Error::chuck("TSListRescorerHelper::rescoreNet() - networks not yet built");
    return m_rescoreNet;
}

unsigned int TSListRescorerHelper::numRescored() const {
    if (!m_bNetworksBuilt)
        Error::chuck("TSListRescorerHelper::numRescored() - networks not yet built");
    return m_nRescored;
}

unsigned int TSListRescorerHelper::computeLimit(float const& logProbScale, float const& minProbMass) const {
    const unsigned int count = m_scores.size();
    if (count == 0)
        return 0;
    if (minProbMass < 0.0f)
        return count;
    // Scores are taken relative to the best one, so with a positive scale no exponent is above 0.
    // Scores near 900 would overflow exp() if used directly.
    float best = m_scores.head();
    for (auto* p = m_scores.firstElement(); p != nullptr; p = p->m_pNext)
        best = std::max(best, p->m_tValue);
    std::vector<double> probs;
    double total = 0.0;
    for (auto* p = m_scores.firstElement(); p != nullptr; p = p->m_pNext) {
        probs.push_back(
            std::exp(static_cast<double>(p->m_tValue - best) * static_cast<double>(logProbScale)));
        total += probs.back();
    }
    const double needed = static_cast<double>(minProbMass) * total;
    double mass = 0.0;
    // Entries are summed in list order, not by score, so the result is the smallest such set only
    // for a list sorted best first.
    for (unsigned int k = 1; k <= count; ++k) {
        mass += probs[k - 1];
        // The comparison is strict, so a share of 1 isn't met early and the loop ends with the
        // full count.
        if (mass > needed)
            return k;
    }
    return count;
}

// Moves the lines that match the rescored words to the front and gives them a new score; the
// others follow unchanged. If B matches in the list A, B, C, the result is B, A, C. Without a
// match the lines keep their order. It can run once for each build, and only in plain mode, since
// embedded mode makes no match network.
NString TSListRescorerHelper::refineList(NString const& words, float const& topBoost,
                                         float const& notTopBoost) {
    if (!m_bNetworksBuilt)
        Error::chuck("TSListRescorerHelper::refineList() - networks not yet built");
    if (m_bMatchDone)
        Error::chuck("TSListRescorerHelper::refineList() - match already carried out");
    if (m_bEmbedResults)
        Error::chuck("TSListRescorerHelper::refineList() - not supported in embedded results mode");

    // Several entries can have the same words, so there may be more than one number.
    const NLinkedList<NString> results = m_matchNet.exactMatches(words, m_sResultsPrefix, NString(" "));
    std::vector<unsigned int> matched;
    for (auto* p = results.firstElement(); p != nullptr; p = p->m_pNext) {
        unsigned int index = 0;
        if (!EntryIndex(p->m_tValue, m_lines.size(), index))
            Error::chuck(
                "TSListRescorerHelper::refineList() - problem extracting match. Got '%s' expected int",
                p->m_tValue.pointer());
        matched.push_back(index);
    }
    // Sorting keeps the matched lines in their original order and lets front() tell whether entry
    // 0 is among them.
    std::sort(matched.begin(), matched.end());

    const float top = m_scores.size() > 0 ? m_scores.head() : 0.0f;
    const bool topMatched = !matched.empty() && matched.front() == 0;
    // All matched lines share one score, based on the first entry's. With a top score of -10, a
    // topBoost of 5 and a notTopBoost of 2, matching entries 0 and 3 gives -5.000 to both, and
    // matching entry 3 alone gives -8.000.
    const float score = top + (topMatched ? topBoost : notTopBoost);

    NLinkedList<NString> output;
    NLinkedList<NString> matchedLines;
    for (unsigned int index : matched) {
        NString const& line = m_lines[index];
        matchedLines.append(line);
        NString text;
        float old = 0.0f;
        // A line that can't be split into text and score goes out as it is, without the new score.
        if (NResultsList::splitHypothesisIgnoringKey(line, text, old))
            output.append(NString().printf("%s [%.3f]", text.pointer(), static_cast<double>(score)));
        else
            output.append(line);
    }
    m_nMatches = static_cast<unsigned int>(matched.size());
    for (auto* p = m_lines.firstElement(); p != nullptr; p = p->m_pNext)
        if (!Contains(matchedLines, p->m_tValue))
            output.append(p->m_tValue);
    m_bMatchDone = true;
    return output.join(NString("\n")) + NString("\n");
}

unsigned int TSListRescorerHelper::numMatches() const {
    // Zero is a valid result after a match, so asking too early must be an error rather than
    // return 0.
    if (!m_bMatchDone)
        Error::chuck("TSListRescorerHelper::numMatches() - match not yet carried out");
    return m_nMatches;
}

bool TSListRescorerHelper::resultsMatched() const {
    if (!m_bMatchDone)
        Error::chuck("TSListRescorerHelper::resultsMatched() - match not yet carried out");
    return m_nMatches > 0;
}
