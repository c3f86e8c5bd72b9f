// TSWordNetwork: making the network from a regular expression or its file, and expanding it
// through a grammar list and a symbol map into a network of recognised symbols.
#include <cmath>
#include <vector>

#include "base/narray.h"
#include "base/nerror.h"
#include "networks/ngrammararrayproxy.h"
#include "networks/nsymbolmap.h"
#include "networks/nsymbolnetwork.h"
#include "networks/tspattern.h"
#include "networks/tswordnetwork.h"

namespace {

const char kSeparators[] = " \t\r\n";
constexpr unsigned int kNone = 0xFFFFFFFFu;

// The network scale that matches a grammar list: the inverse of its log-probability scale.
float ListScale(TSPattern const& grammarList) {
    // A log-probability scale of -0.02 gives a network scale of -50.
    return static_cast<float>(1.0 / grammarList.logProbScale());
}

// Within 2 % of the list's scale; a comparison that gives no number passes.
bool ScaleAgrees(float const& scale, TSPattern const& grammarList) {
    const float k = ListScale(grammarList);
    // Relative to k, so the sign of the scale does not matter: against -50, a scale of -50.5
    // differs by 0.01 and passes, while -51.25 differs by 0.025 and fails.
    const double difference = static_cast<double>(std::fabs((scale - k) / k));
    return !(difference > 0.02);
}

// Where one node of a lattice went in the expanded network: arcs enter at `in`, leave at `out`.
struct NodeImage {
    // Both are the same node unless the symbol has several recognised forms. Nodes that are not
    // live keep kNone.
    unsigned int in = kNone;
    unsigned int out = kNone;
};

// The first live node without entering (or leaving) arcs; a lattice without one is refused as
// an index into an empty list.
unsigned int FirstEnd(NSymbolNetwork const& lattice, bool entering) {
    // Only the lowest-numbered start or end is joined to the neighbouring words, so a lattice is
    // expected to have one of each.
    for (unsigned int n = 0; n < lattice.numNodes(); ++n) {
        NSymbolNetwork::Node const& node = lattice.node(n);
        if (node.ok && (entering ? node.inArcs.size() : node.outArcs.size()) == 0)
            return n;
    }
    Error::chuck("NLinkedList::operator[] List index out of bounds (size = %d, [] = %d)", 0, 0);
}

}  // namespace

void TSWordNetwork::fromRegex(NString const& regex, bool const& minimise, bool const& weighted,
                              TSPattern const* grammarList) {
    if (m_bSet)
        Error::chuck("TSWordNetwork::fromRegex() - word network already set");
    // The scale is settled before parsing. Weights need one to be stored in, and only a grammar
    // list supplies it, hence the refusal of a weighted expression without a list.
    if (grammarList != nullptr) {
        setScale(ListScale(*grammarList));
        m_bWeighted = true;
    } else if (weighted) {
        Error::chuck("TSWordNetwork::fromRegex() - must supply gml for weighted regex for scale");
    } else {
        setScale(1.0f);
    }
    if (!loadRegex(regex.split(NString(kSeparators), kNone), weighted))
        Error::chuck("TSWordNetwork::fromRegex() - Failure to parse regex '%s'", regex.pointer());
    expandNulls(NString(), EXACT, false, false);
    if (minimise)
        minimize(EXACT);
    // Set last, so an expression that fails to parse leaves the network unset.
    m_bSet = true;
}

void TSWordNetwork::fromFile(NString const& file, TSPattern const* grammarList) {
    if (m_bSet)
        Error::chuck("TSWordNetwork::fromFile() - word network already set");
    readBinary(file);
    // The file's scale is compared and never replaced. Without a list any scale is accepted here,
    // but the network counts as weighted, so expandWordNetwork still checks it.
    if (grammarList != nullptr && !ScaleAgrees(scale(), *grammarList))
        Error::chuck("TSWordNetwork::fromFile() - scale in %s mismatches gml", file.pointer());
    m_bSet = true;
    m_bWeighted = true;
}

// Each node becomes a piece of the result with one entry and one exit, and this network's arcs
// then join the pieces. This network itself is not changed.
TSWordNetwork TSWordNetwork::expandWordNetwork(TSPattern const& grammarList, bool const& minimise,
                                               bool const& sort, NString const& prefix) const {
    TSWordNetwork result;
    // Fetched before checkSet, so if the list is not loaded either, its refusal is the one thrown.
    NGrammarArrayProxy const& proxy = grammarList.getProxy();
    NSymbolNetwork lattice(nullptr);
    NTokenMap const& symbols = proxy.refTokenMap();
    checkSet("expandWordNetwork");
    const float k = ListScale(grammarList);
    // An unweighted network has scale 1, which would never agree with a list at -50, so it is not
    // compared.
    if (m_bWeighted && !ScaleAgrees(scale(), grammarList))
        Error::chuck("TSWordNetwork::expandWordNetwork() - gml scale differs from existing scale");
    result.setScale(k);

    const unsigned int count = NStringNetwork::numNodes();
    auto isMarker = [&](NString const& content) { return prefix.length() > 0 && content.startswith(prefix); };

    // Every distinct word once, so that a disk-form list reads them all in one pass.
    {
        NArray<NString> words;
        std::vector<NString> distinct;
        for (unsigned int i = 0; i < count; ++i) {
            NString const& content = NStringNetwork::node(i).content;
            if (!NStringNetwork::node(i).ok || isMarker(content))
                continue;
            bool seen = false;
            for (NString const& word : distinct)
                seen = seen || word == content;
            if (!seen)
                distinct.push_back(content);
        }
        words.resize(static_cast<unsigned int>(distinct.size()));
        for (unsigned int w = 0; w < distinct.size(); ++w)
            words[w] = distinct[w];
        proxy.fillCache(words);
    }

    NSymbolMap const* map = m_pSymbolMap != nullptr ? &m_pSymbolMap->mapP() : nullptr;
    std::vector<NodeImage> images(count);
    std::vector<NodeImage> latticeImages;
    for (unsigned int i = 0; i < count; ++i) {
        if (!NStringNetwork::node(i).ok)
            continue;
        NString const& content = NStringNetwork::node(i).content;
        if (isMarker(content)) {
            lattice.reset();
            // The marker keeps its content, so exactMatches can still find it in the expanded
            // network.
            images[i].in = images[i].out = result.addNode(content);
            continue;
        }
        const unsigned int index = proxy(content);
        if (index == kNone)
            Error::chuck("TSWordNetwork::expandWordNetwork() - Word '%s' not found in grammar list",
                         content.pointer());
        // The scale must be in place before setNetwork, which brings the scores in at that scale:
        // a score of -200 at scale 1000, a log probability of -0.2, arrives as 10 at scale -50.
        lattice.setScale(k);
        proxy.setNetwork(index, lattice);
        // Turned round before the images are made, so that entry, exit and arcs all refer to the
        // forward direction.
        if (grammarList.reversed())
            lattice.reverse();

        // Clears the images of the previous word; the vector is indexed by this lattice's node
        // numbers.
        latticeImages.assign(lattice.numNodes(), NodeImage());
        for (unsigned int n = 0; n < lattice.numNodes(); ++n) {
            if (!lattice.node(n).ok)
                continue;
            NodeImage& image = latticeImages[n];
            const unsigned short symbol = lattice.node(n).content;
            if (symbol == NSymbolNetwork::kNullSymbol) {
                // Null nodes are carried over as empty ones because arcs still have to be attached
                // to them; expandNulls removes them at the end.
                image.in = image.out = result.addNode(NString());
                continue;
            }
            NString const& reference = symbols[symbol];
            // Without a map the symbol is its own single match, so both cases run through the same
            // code below.
            NLinkedList<NString> alone;
            if (map == nullptr)
                alone.append(reference);
            NLinkedList<NString> const& matches = map != nullptr ? map->getRefMatchList(reference) : alone;
            if (matches.size() == 0)
                Error::chuck("TSWordNetwork::expandWordNetwork() - Symbol '%s' not found in symbol map",
                             reference.pointer());
            auto deleted = [&](NString const& recognised) {
                return map != nullptr && map->isDeletionSymbol(recognised);
            };
            if (matches.size() == 1) {
                NString const& only = matches.head();
                // One form needs no branching, and a symbol that can only be deleted becomes an
                // empty node.
                image.in = image.out = result.addNode(deleted(only) ? NString() : only);
                continue;
            }
            // Several forms stand side by side between two empty nodes. For a symbol with the
            // forms x, y and a deletion this gives in -> x -> out, in -> y -> out and in -> out;
            // the added arcs score 0, so no form is preferred.
            image.in = result.addNode(NString());
            image.out = result.addNode(NString());
            for (auto* p = matches.firstElement(); p != nullptr; p = p->m_pNext) {
                if (deleted(p->m_tValue)) {
                    result.addArc(image.in, image.out, 0);
                    continue;
                }
                const unsigned int branch = result.addNode(p->m_tValue);
                result.addArc(image.in, branch, 0);
                result.addArc(branch, image.out, 0);
            }
        }
        // Runs after all nodes of the lattice have images, since an arc may lead to a
        // higher-numbered node.
        for (unsigned int a = 0; a < lattice.numArcs(); ++a) {
            NSymbolNetwork::Arc const& arc = lattice.arc(a);
            if (arc.ok)
                result.addArc(latticeImages[arc.from].out, latticeImages[arc.to].in, arc.content);
        }
        // The exit is the `out` of the end node: if a word ends in a symbol with alternatives, the
        // next word follows all of them, the deletion included.
        images[i].in = latticeImages[FirstEnd(lattice, true)].in;
        images[i].out = latticeImages[FirstEnd(lattice, false)].out;
    }
    // Joins the words once all of them have images. Scores are copied unchanged, which is why a
    // weighted network had to agree with the list's scale.
    for (unsigned int a = 0; a < NStringNetwork::numArcs(); ++a) {
        Arc const& arc = NStringNetwork::arc(a);
        if (arc.ok)
            result.addArc(images[arc.from].out, images[arc.to].in, arc.content);
    }

    if (minimise)
        result.minimize(EXACT);
    // The empty nodes could not go earlier, as they served as entries and exits for the arcs added
    // above.
    result.expandNulls(NString(), EXACT, false, false);
    // Uses this network's flag; the result's own flag stays off.
    if (m_bResultsOnNodes)
        putResultsOnNodesForNet(result, prefix);
    // `sort` has an effect only together with `minimise`. Without `minimise` the result is not
    // compacted, so callers must ask nodeExists and arcExists while looping over it.
    if (minimise) {
        if (sort) {
            result.minimize(EXACT);
            if (result.sortNodes())
                result.sortArcs();
        }
        result.compact();
    }
    // The result is set but not marked weighted, although it carries the list's scale.
    result.m_bSet = true;
    return result;
}
