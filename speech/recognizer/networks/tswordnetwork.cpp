// TSWordNetwork: construction, the accessors, result placement and the exact matcher.
#include "networks/tswordnetwork.h"

#include <set>
#include <string>
#include <vector>

#include "base/nautoarray.h"
#include "base/nerror.h"
#include "base/nstring_std.h"

namespace {

const char kSeparators[] = " \t\r\n";

// A partial match: input symbols matched so far, the node reached and the result texts met.
struct WordNetMatchTheory {
    unsigned int position = 0;
    unsigned int node = 0;
    NString results;
};

// A path that passes markers only consumes no input, so markers joined in a cycle would give
// the matcher theories without end: such a network is refused before the walk.
void CheckMarkerCycles(NStringNetwork const& network, NString const& prefix) {
    const unsigned int count = network.numNodes();
    auto isMarker = [&](unsigned int n) {
        return network.node(n).ok && network.node(n).content.startswith(prefix);
    };
    // 0 unvisited, 1 on the current walk, 2 done.
    std::vector<char> state(count, 0);
    for (unsigned int root = 0; root < count; ++root) {
        if (state[root] != 0 || !isMarker(root))
            continue;
        // Depth-first with a stack of its own, so a long chain of markers does not deepen the call
        // stack. Each entry holds a marker and the next leaving arc to follow.
        std::vector<std::pair<unsigned int, NLinkedList<unsigned int>::NElement const*> > walk;
        state[root] = 1;
        walk.emplace_back(root, network.node(root).outArcs.firstElement());
        while (!walk.empty()) {
            auto& top = walk.back();
            if (top.second == nullptr) {
                state[top.first] = 2;
                walk.pop_back();
                continue;
            }
            const unsigned int to = network.arc(top.second->m_tValue).to;
            // Advanced before the emplace_back below, which may move the vector's storage and
            // leave `top` dangling.
            top.second = top.second->m_pNext;
            // A word node ends the walk, because the matcher must spend an input symbol to pass it
            // and the input is finite. A marker in state 2 has already been followed to its end
            // without meeting a cycle.
            if (!isMarker(to) || state[to] == 2)
                continue;
            // With //1 -> //2 -> //1 the second arc finds //1 still in state 1. A marker with an
            // arc to itself is caught the same way.
            if (state[to] == 1)
                Error::chuck("TSWordNetwork::exactMatches() - result markers form a cycle");
            state[to] = 1;
            walk.emplace_back(to, network.node(to).outArcs.firstElement());
        }
    }
}

// Pushes the results back, then forward, removing the null nodes after each push, and folds
// the result nodes into their neighbours.
void PlaceResults(NStringNetwork& network, NString const& prefix, bool keepEnds) {
    const NString blank(" ");
    for (bool forward : {false, true}) {
        network.pushbackResults(prefix, false, blank, blank, forward);
        network.expandNulls(NString(), EXACT, false, keepEnds);
        network.minimize(EXACT);
    }
    network.expandContentNulls(prefix, keepEnds);
}

}  // namespace

// Starts unset, so the checked accessors throw until fromRegex or fromFile has succeeded.
TSWordNetwork::TSWordNetwork()
    : m_bSet(false), m_bResultsOnNodes(false), m_bWeighted(false), m_pSymbolMap(nullptr) {}

// Being marked weighted, such a network has its scale compared with the grammar list's in
// expandWordNetwork.
TSWordNetwork::TSWordNetwork(NStringNetwork const& network)
    : NStringNetwork(network),
      m_bSet(true),
      m_bResultsOnNodes(false),
      m_bWeighted(true),
      m_pSymbolMap(nullptr) {}

// The accessors below run this check and then call the base class by its qualified name. Code in
// this class that needs a whole node or arc must use the qualified name too, since node() and
// arc() here return only the content and the score.
void TSWordNetwork::checkSet(char const* method) const {
    if (!m_bSet)
        Error::chuck("TSWordNetwork::%s() - word network not set", method);
}

// A second map is refused even if it is the same one; reset() must come first. An expanded network
// does not inherit the map.
void TSWordNetwork::useSymbolMap(TSSymbolMap const& map) {
    if (m_pSymbolMap != nullptr)
        Error::chuck("TSWordNetwork::useSymbolMap() - Symbol map already set");
    m_pSymbolMap = &map;
}

void TSWordNetwork::reset() {
    NStringNetwork::reset();
    m_pSymbolMap = nullptr;
    m_bSet = false;
    m_bResultsOnNodes = false;
}

void TSWordNetwork::substitute(NString const& name, TSWordNetwork const& replacement) {
    NStringNetwork::substitute(name, replacement);
}

void TSWordNetwork::write(NString const& file) const {
    checkSet("write");
    // The text writer fills in header entries of its own; they go into a copy so that writing
    // leaves this network as it is.
    NStringNetwork copy(*this);
    // Copying a network does not bring its header along, so the entries are carried over one by
    // one.
    const NLinkedList<NString> keys = header().keys();
    for (auto* p = keys.firstElement(); p != nullptr; p = p->m_pNext)
        copy.header()[p->m_tValue] = header()[p->m_tValue];
    // The copy is a plain NStringNetwork, so this calls the base writer and not this method again.
    copy.write(file);
}

void TSWordNetwork::writeBinary(NString const& file, float const& scale) const {
    checkSet("writeBinary");
    NStringNetwork::writeBinary(file, scale);
}

NStringNetwork const& TSWordNetwork::netP() const {
    checkSet("netP");
    return *this;
}

unsigned int TSWordNetwork::numNodes() const {
    checkSet("numNodes");
    return NStringNetwork::numNodes();
}

unsigned int TSWordNetwork::numArcs() const {
    checkSet("numArcs");
    return NStringNetwork::numArcs();
}

NString const& TSWordNetwork::node(unsigned int const& i) const {
    checkSet("node");
    return NStringNetwork::node(i).content;
}

// Arcs store the log probability multiplied by the network's scale. At scale -50 a stored 10 reads
// back as 10 * (1 / -50) = -0.2.
float TSWordNetwork::arc(unsigned int const& i) const {
    checkSet("arc");
    return static_cast<float>(NStringNetwork::arc(i).content) * (1.0f / scale());
}

unsigned int TSWordNetwork::arcfrom(unsigned int const& i) const {
    checkSet("arcfrom");
    return NStringNetwork::arc(i).from;
}

unsigned int TSWordNetwork::arcto(unsigned int const& i) const {
    checkSet("arcto");
    return NStringNetwork::arc(i).to;
}

// A number below numNodes() can belong to a node that is no longer live, so loops over the nodes
// ask here first. The range test comes first and keeps a number past the end from reaching the
// base accessor.
bool TSWordNetwork::nodeExists(unsigned int const& i) const {
    checkSet("nodeExists");
    return i < NStringNetwork::numNodes() && NStringNetwork::node(i).ok;
}

bool TSWordNetwork::arcExists(unsigned int const& i) const {
    checkSet("arcExists");
    return i < NStringNetwork::numArcs() && NStringNetwork::arc(i).ok;
}

// Compacting may renumber, so node and arc numbers taken before this call must not be used after
// it.
void TSWordNetwork::putResultsOnNodes(NString const& prefix, bool const& keepEnds) {
    PlaceResults(*this, prefix, keepEnds);
    compact();
}

void TSWordNetwork::putResultsOnNodesForNet(NStringNetwork& network, NString const& prefix) const {
    PlaceResults(network, prefix, false);
}

// Depth-first search over partial matches. For x -> b -> //1 and the input "x b" the theories are
// (1, x, ""), (2, b, "") and (2, //1, "1"); the last has no leaving arcs and all input is used, so
// "1" is recorded.
NLinkedList<NString> TSWordNetwork::exactMatches(NString const& symbols, NString const& prefix,
                                                 NString const& separator) const {
    checkSet("exactMatches");
    const NLinkedList<unsigned int> starts = startNodes();
    NAutoArray<NString> input;
    symbols.split(input, NString(kSeparators), 0xFFFFFFFFu);
    const unsigned int n = input.size();
    // An empty prefix means there are no markers; without this flag it would count as the
    // beginning of any content.
    const bool markers = prefix.length() > 0;
    if (markers)
        CheckMarkerCycles(*this, prefix);

    NLinkedList<NString> results;
    std::set<std::string> found;
    // The set keeps repeats out, while the list keeps the order in which the texts were found.
    auto record = [&](NString const& text) {
        if (found.insert(ToStdString(text)).second)
            results.append(text);
    };
    NAutoArray<WordNetMatchTheory> stack;
    unsigned int depth = 0;
    auto push = [&](unsigned int position, unsigned int node, NString const& text) {
        // Popping only lowers `depth`, so slots are reused and all three fields have to be
        // overwritten.
        WordNetMatchTheory& theory = stack[depth++];
        theory.position = position;
        theory.node = node;
        theory.results = text;
    };
    // Strips the prefix and puts the separator between texts only: with prefix "//" and a blank as
    // separator, //1 followed by //2 gives "1 2".
    auto joined = [&](NString const& so, NString const& content) {
        const NString result = content.tail(prefix.length());
        return so.length() == 0 ? result : so + separator + result;
    };

    for (auto* p = starts.firstElement(); p != nullptr; p = p->m_pNext) {
        NString const& content = NStringNetwork::node(p->m_tValue).content;
        // The two tests are independent: a node that equals the input symbol and also begins with
        // the prefix is followed both ways. The test of n keeps input[0] from being read when the
        // input is empty.
        if (n > 0 && content == input[0])
            push(1, p->m_tValue, NString());
        if (markers && content.startswith(prefix))
            push(0, p->m_tValue, joined(NString(), content));
    }
    // A network without start nodes matches the empty input, with an empty result text.
    if (starts.size() == 0 && n == 0)
        record(NString());

    while (depth > 0) {
        // Taken by value, because the first push below writes into the slot just popped.
        const WordNetMatchTheory theory = stack[--depth];
        Node const& at = NStringNetwork::node(theory.node);
        for (auto* a = at.outArcs.firstElement(); a != nullptr; a = a->m_pNext) {
            const unsigned int to = NStringNetwork::arc(a->m_tValue).to;
            NString const& content = NStringNetwork::node(to).content;
            // Each step over a word raises the position and marker chains are free of cycles, so
            // the search ends even if the words form a loop.
            if (theory.position < n && content == input[theory.position])
                push(theory.position + 1, to, theory.results);
            if (markers && content.startswith(prefix))
                push(theory.position, to, joined(theory.results, content));
        }
        // A path counts only if it ends at a node without leaving arcs: stopping in the middle of
        // the network is no match, even with all input used.
        if (theory.position == n && at.outArcs.size() == 0)
            record(theory.results);
    }
    return results;
}

// With no prefix, markers are ordinary nodes that the symbols must spell as well, so "x b" does
// not match x -> b -> //1.
bool TSWordNetwork::exactMatch(NString const& symbols) const {
    return exactMatches(symbols, NString(), NString(" ")).size() > 0;
}

NString TSWordNetwork::exactMatchesAsString(NString const& symbols, NString const& prefix,
                                            NString const& separator) const {
    // join() puts line feeds between the texts and the last one is added here, giving "1\n2\n"; no
    // match gives an empty string.
    NString text = exactMatches(symbols, prefix, separator).join(NString("\n"));
    if (text.length() > 0)
        text += NString("\n");
    return text;
}
