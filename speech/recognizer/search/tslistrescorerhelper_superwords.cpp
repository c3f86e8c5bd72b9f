// TSListRescorerHelper: the superwords. Each is compiled from its regular expression (or read
// from its string-network file) to a network over recognised symbols and kept by name; after the
// rescoring decode the words recognised inside a superword replace its name in the result lines.
//
// The grammar-list lattices spell words in symbols only: expanding a superword keeps the result
// nodes its expression holds and nothing else, so what comes back between the start and the end
// marker is exactly the results written inside the body. A body that should give its words back
// carries a result after each word ("NAMES ( john //john | mary //mary smith //smith )"); a
// body without them gives an empty content, and the superword's name is then dropped.
#include <vector>

#include "base/nerror.h"
#include "search/tslistrescorerhelper.h"

namespace {

const char kSeparators[] = " \t\r\n";
const char kStartMarker[] = "startWD_";
const char kEndMarker[] = "endWD_";
const char kSubstitute[] = "_SUB_";
constexpr unsigned int kWhole = 0xFFFFFFFFu;
constexpr unsigned int kNotFound = 0xFFFFFFFFu;

NLinkedList<NString> Lines(NString const& text) {
    return text.split(NString("\n"), kWhole);
}

// A table line: its first token, and the remaining tokens joined by single blanks. A line of
// white space only has no first token and is refused as the empty list it is.
void SplitTableLine(NString const& line, NString& name, NString& rest) {
    NLinkedList<NString> tokens = line.split(NString(kSeparators), kWhole);
    name = tokens.head();
    tokens.removeHead();
    rest = tokens.join(NString(" "));
}

// Every token equal to `name` replaced by `content`, or removed when the content is empty.
void ReplaceToken(NLinkedList<NString>& tokens, NString const& name, NString const& content) {
    if (content.length() == 0) {
        tokens.removeAll(name);
        return;
    }
    for (auto* p = tokens.firstElement(); p != nullptr; p = p->m_pNext)
        if (p->m_tValue == name)
            p->m_tValue = content;
}

// One marked superword of a result line: the markers with what lies between them go, and every
// stand-in for the superword takes the content. A start marker without its name's end marker
// makes a slice out of range, which is thrown.
void SubstituteFirstMarker(NString& line, unsigned int const& start) {
    const unsigned int nameStart = start + static_cast<unsigned int>(sizeof kStartMarker) - 1;
    const unsigned int nameEnd = line.containsafter(NString(" "), nameStart);
    const NString name = line.slice(nameStart, nameEnd);
    const NString endMarker = NString(kEndMarker) + name;
    const unsigned int end = line.contains(endMarker);
    const NString content = line.slice(nameEnd + 1, end).strip(NString(kSeparators));
    // An end marker that closes the line takes the rest of it.
    const unsigned int behind = end + endMarker.length();
    const unsigned int blank = behind < line.length() ? line.containsafter(NString(" "), behind) : kNotFound;
    const unsigned int stop = blank == kNotFound ? line.length() : blank + 1;
    line.replace(line.slice(start, stop), NString());
    line.replace(NString(kSubstitute) + name, content);
}

}  // namespace

void TSListRescorerHelper::precompileSuperWords(NString const& definitions, bool const& markers,
                                                bool const& weighted) {
    if (m_pGml == nullptr)
        Error::chuck("TSListRescorerHelper::precompileSuperWords() - gml not set");
    // Only an embedded-results helper without user results may go without markers: its decode
    // reports the raw key, where the superword's own results stand in place of its name.
    const bool marked = markers || m_bUserResults || !m_bEmbedResults;
    const NLinkedList<NString> lines = Lines(definitions);
    for (auto* p = lines.firstElement(); p != nullptr; p = p->m_pNext) {
        NString name;
        NString body;
        SplitTableLine(p->m_tValue, name, body);
        if (marked)
            body = m_sResultsPrefix + NString(kStartMarker) + name + NString(" ") + body + NString(" ") +
                   m_sResultsPrefix + NString(kEndMarker) + name;
        if (m_superWords.contains(name))
            Error::chuck("TSListRescorerHelper::precompileSuperWords() - redefined superword \"%s\"",
                         name.pointer());
        TSWordNetwork compiled;
        compiled.fromRegex(body, true, weighted, m_pGml);
        if (m_pSymbolMap != nullptr)
            compiled.useSymbolMap(*m_pSymbolMap);
        TSWordNetwork expanded = compiled.expandWordNetwork(*m_pGml, true, false, m_sResultsPrefix);
        if (m_bEmbedResults)
            expanded.putResultsOnNodes(m_sResultsPrefix, true);
        m_superWords[name] = expanded;
    }
}

void TSListRescorerHelper::loadPrecompiledSuperWords(NString const& files) {
    if (m_pGml == nullptr)
        Error::chuck("TSListRescorerHelper::loadPrecompiledSuperWords() - gml not set");
    const NLinkedList<NString> lines = Lines(files);
    for (auto* p = lines.firstElement(); p != nullptr; p = p->m_pNext) {
        NString name;
        NString path;
        SplitTableLine(p->m_tValue, name, path);
        if (m_superWords.contains(name))
            Error::chuck("TSListRescorerHelper::loadPrecompiledSuperWords() - redefined superword \"%s\"",
                         name.pointer());
        TSWordNetwork network;
        network.fromFile(path, m_pGml);
        m_superWords[name] = network;
    }
}

TSWordNetwork const& TSListRescorerHelper::superWordNetwork(NString const& name) const {
    if (!m_superWords.contains(name))
        Error::chuck("TSListRescorerHelper::superWordNetwork() - no such superword %s", name.pointer());
    return m_superWords[name];
}

NString TSListRescorerHelper::insertSuperWords(NString const& words, NString const& results,
                                               bool const& regex) const {
    if (m_bEmbedResults)
        return regex || m_bUserResults ? substituteMarkers(results) : results;
    return substituteMarkers(decodeSuperWords(words, results, regex));
}

NString TSListRescorerHelper::decodeSuperWords(NString const& words, NString const& results,
                                               bool const& regex) const {
    const NLinkedList<NString> lines = Lines(results);
    if (lines.size() == 0)
        return results;
    if (m_pGml == nullptr)
        Error::chuck("TSListRescorerHelper::decodeSuperWords() - gml not set");
    if (m_pSymbolMap == nullptr)
        Error::chuck("TSListRescorerHelper::decodeSuperWords() - symbol map not set");

    // The first line's key again, with every superword standing as a node to be replaced.
    NString key;
    NString text;
    float score = 0.0f;
    NResultsList().splitHypothesis(lines.head(), key, text, score);
    const NLinkedList<NString> keyTokens = key.split(NString(kSeparators), kWhole);
    NLinkedList<NString> items;
    for (auto* p = keyTokens.firstElement(); p != nullptr; p = p->m_pNext) {
        if (!regex && isOperatorToken(p->m_tValue))
            continue;
        items.append(m_superWords.contains(p->m_tValue) ? m_sResultsPrefix + p->m_tValue : p->m_tValue);
    }
    const NString expression = regex ? items.join(NString(" "))
                                     : NString("!ENTER ") + items.join(NString(" : ")) + NString(" !EXIT");
    TSWordNetwork network =
        compileExpression(expression).expandWordNetwork(*m_pGml, true, false, m_sResultsPrefix);
    substituteSuperWordNetworks(network);

    const NLinkedList<NString> parses =
        Lines(network.exactMatchesAsString(words, m_sResultsPrefix, NString(" ")));
    if (parses.size() == 0)
        return results;
    const NLinkedList<NString> parse = parses.head().split(NString(" "), kWhole);

    std::vector<NLinkedList<NString> > tokens;
    for (auto* p = lines.firstElement(); p != nullptr; p = p->m_pNext)
        tokens.push_back(p->m_tValue.split(NString(kSeparators), kWhole));

    const NString start(kStartMarker);
    const NString end(kEndMarker);
    NString current;
    NLinkedList<NString> collected;
    for (auto* p = parse.firstElement(); p != nullptr; p = p->m_pNext) {
        NString const& token = p->m_tValue;
        if (token.startswith(start)) {
            current = token.tail(start.length());
            collected.reset();
        } else if (token.startswith(end)) {
            if (token.tail(end.length()) != current)
                Error::chuck("TSListRescorerHelper::decodeSuperWords() - problem reading parse");
            const NString content = collected.join(NString(" "));
            for (NLinkedList<NString>& line : tokens)
                ReplaceToken(line, current, content);
        } else {
            collected.append(token);
        }
    }

    NString output;
    for (NLinkedList<NString> const& line : tokens)
        output += line.join(NString(" ")) + NString("\n");
    return output;
}

// Every line ends in a line feed, as in any N-best text; no lines give the empty text.
NString TSListRescorerHelper::substituteMarkers(NString const& results) const {
    NString output;
    const NLinkedList<NString> lines = Lines(results);
    for (auto* p = lines.firstElement(); p != nullptr; p = p->m_pNext) {
        NString line = p->m_tValue;
        for (unsigned int at = line.contains(NString(kStartMarker)); at != kNotFound;
             at = line.contains(NString(kStartMarker)))
            SubstituteFirstMarker(line, at);
        output += line + NString("\n");
    }
    return output;
}
