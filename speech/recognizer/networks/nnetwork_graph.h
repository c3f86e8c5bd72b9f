/*
 * Keeps a directed graph in two index-addressed stores, one of nodes and one of arcs, tied
 * together by the lists of arc indices that each node holds for its entering and leaving arcs.
 * Adding or deleting an arc must change the arc slot and both lists together. Deleting only marks
 * a slot as not ok, so the other indices stay valid and the counts include dead slots. The lists
 * draw on a pool owned by the network, so a node is attached to it before its lists are filled.
 */
#pragma once
// NNetwork: storage, growth, adding, deleting and the simple queries.
// Included by nnetwork.h only.

template <class N, class A>
NNetwork<N, A>::NNetwork()
    : m_pNodes(nullptr), m_nNodeCapacity(0), m_nNumNodes(0), m_nNumArcs(0), m_fNodeGrowthFactor(2.0f) {}

// Only makes room: both counts stay 0, so the index checks refuse everything until nodes and arcs
// are added.
template <class N, class A>
NNetwork<N, A>::NNetwork(unsigned int const& maxNodes, unsigned int const& maxArcs) : NNetwork() {
    if (maxNodes > 0)
        m_pNodes = new Node[maxNodes];
    m_nNodeCapacity = maxNodes;
    if (maxArcs > 0)
        m_arcs.resize(maxArcs, maxArcs);
}

template <class N, class A>
NNetwork<N, A>::NNetwork(NNetwork const& other) : NNetwork() {
    operator=(other);
}

// Builds the copy before the old nodes go, so that assigning a network to itself is harmless.
template <class N, class A>
NNetwork<N, A>& NNetwork<N, A>::operator=(NNetwork const& other) {
    // The old nodes are destroyed before the source is read, so without this return a
    // self-assignment would lose them.
    if (&other == this)
        return *this;
    destroyNodes();
    const unsigned int n = other.m_nNumNodes;
    m_pNodes = n > 0 ? new Node[n] : nullptr;
    // There is no spare room in a copy; the first node added to it makes the store grow.
    m_nNodeCapacity = n;
    m_nNumNodes = n;
    // Dead nodes are copied too, because the arcs refer to nodes by index and a gap closed here
    // would shift them.
    for (unsigned int i = 0; i < n; ++i)
        copyNode(m_pNodes[i], other.m_pNodes[i]);
    m_arcs = other.m_arcs;
    m_nNumArcs = other.m_nNumArcs;
    return *this;
}

template <class N, class A>
NNetwork<N, A>::~NNetwork() {
    destroyNodes();
}

// Leaves the arcs alone, though they still name the nodes that are gone; a caller that goes on
// using the network must replace or clear them next.
template <class N, class A>
void NNetwork<N, A>::destroyNodes() {
    delete[] m_pNodes;
    m_pNodes = nullptr;
    m_nNodeCapacity = 0;
    m_nNumNodes = 0;
}

template <class N, class A>
void NNetwork<N, A>::attachLists(Node& node) {
    node.inArcs.usePool(m_arcListPool.pool());
    node.outArcs.usePool(m_arcListPool.pool());
}

template <class N, class A>
void NNetwork<N, A>::copyNode(Node& target, Node const& source) {
    attachLists(target);
    target.inArcs = source.inArcs;
    target.outArcs = source.outArcs;
    target.ok = source.ok;
    target.content = source.content;
}

// Drops nodes and arcs but keeps the header; reset clears that as well.
template <class N, class A>
void NNetwork<N, A>::resetPaths() {
    destroyNodes();
    m_arcs.resize(0, 0);
    m_nNumArcs = 0;
}

template <class N, class A>
void NNetwork<N, A>::reset() {
    resetPaths();
    m_header.reset();
    m_header.resize(0, true);
}

// A reset leaves the header table with no buckets, so each access through this class first makes
// sure it has some.
template <class N, class A>
void NNetwork<N, A>::bucketHeader() {
    if (m_header.numBuckets() == 0)
        m_header.resize(32, false);
}

template <class N, class A>
NStringHash<NString>& NNetwork<N, A>::header() {
    bucketHeader();
    return m_header;
}

template <class N, class A>
void NNetwork<N, A>::normaliseHeader() {
    bucketHeader();
    m_header[NString("VERSION")] = NString("1.0");
    // N and L are slot counts, deleted nodes and arcs included.
    m_header[NString("N")] = NString(m_nNumNodes);
    m_header[NString("L")] = NString(m_nNumArcs);
}

template <class N, class A>
void NNetwork<N, A>::nodeCheck(unsigned int const& node) const {
    if (node >= m_nNumNodes || !m_pNodes[node].ok)
        Error::chuck("NNetwork::nodeCheck: node %d invalid (must be 0 - %d and ok)", static_cast<int>(node),
                     static_cast<int>(m_nNumNodes));
}

template <class N, class A>
void NNetwork<N, A>::arcCheck(unsigned int const& arc) const {
    if (arc >= m_nNumArcs || !m_arcs[arc].ok)
        Error::chuck("NNetwork::arcCheck: arc %d invalid (must be 0 - %d and ok)", static_cast<int>(arc),
                     static_cast<int>(m_nNumArcs));
}

template <class N, class A>
void NNetwork<N, A>::resizeNodeList(unsigned int const& n) {
    // The added 1 lets an empty store grow at all. With the factor 2, filling up step by step
    // gives capacities 1, 3, 7, 15. The result must hold at least the present nodes, as all of
    // them are moved over.
    const unsigned int capacity = static_cast<unsigned int>(static_cast<float>(n) * m_fNodeGrowthFactor) + 1;
    Node* pNew = new Node[capacity];
    // The arc lists move over whole: copying them would hold every element twice until the
    // old store goes.
    for (unsigned int i = 0; i < m_nNumNodes; ++i) {
        Node& node = m_pNodes[i];
        attachLists(pNew[i]);
        pNew[i].inArcs.takeElements(node.inArcs);
        pNew[i].outArcs.takeElements(node.outArcs);
        pNew[i].ok = node.ok;
        pNew[i].content = node.content;
    }
    delete[] m_pNodes;
    m_pNodes = pNew;
    m_nNodeCapacity = capacity;
}

template <class N, class A>
unsigned int NNetwork<N, A>::addNode(N const& content) {
    // Growth replaces the whole node array, so pointers and references to nodes do not survive an
    // add.
    if (m_nNumNodes >= m_nNodeCapacity)
        resizeNodeList(m_nNumNodes);
    Node& node = m_pNodes[m_nNumNodes];
    node.content = content;
    node.ok = true;
    attachLists(node);
    return m_nNumNodes++;
}

template <class N, class A>
unsigned int NNetwork<N, A>::addArc(unsigned int from, unsigned int to, A const& content) {
    // Both ends are checked before anything is written, so a refused arc leaves the network as it
    // was.
    nodeCheck(from);
    nodeCheck(to);
    Arc& arc = m_arcs[m_nNumArcs];
    arc.from = from;
    arc.to = to;
    arc.ok = true;
    arc.content = content;
    // A self-loop enters its index in both lists of the same node.
    m_pNodes[from].outArcs.append(m_nNumArcs);
    m_pNodes[to].inArcs.append(m_nNumArcs);
    return m_nNumArcs++;
}

// Uses up an arc index without joining any nodes, which keeps later arcs at their intended
// numbers. The slot stands in no list, and arcCheck refuses it.
template <class N, class A>
unsigned int NNetwork<N, A>::addDeletedArc() {
    Arc& arc = m_arcs[m_nNumArcs];
    arc.from = kNone;
    arc.to = kNone;
    arc.ok = false;
    arc.content = A();
    return m_nNumArcs++;
}

template <class N, class A>
void NNetwork<N, A>::deleteArc(unsigned int const& arc) {
    arcCheck(arc);
    // The parameter is a reference and may point at the element of an arc list that is removed
    // below, so the index is copied first.
    const unsigned int index = arc;
    Arc& slot = m_arcs[index];
    // Both removals need the arc's ends, so they come before the slot is cleared.
    m_pNodes[slot.from].outArcs.remove(index);
    m_pNodes[slot.to].inArcs.remove(index);
    slot.from = kNone;
    slot.to = kNone;
    slot.ok = false;
    slot.content = A();
}

// The lists are copied because deleting an arc edits them; the second copy is taken after the
// first pass, so a self-loop is deleted once.
template <class N, class A>
void NNetwork<N, A>::deleteNode(unsigned int const& node) {
    nodeCheck(node);
    const unsigned int index = node;
    const NLinkedList<unsigned int> entering(inArcs(index));
    for (auto* p = entering.firstElement(); p != nullptr; p = p->m_pNext)
        deleteArc(p->m_tValue);
    const NLinkedList<unsigned int> leaving(outArcs(index));
    for (auto* p = leaving.firstElement(); p != nullptr; p = p->m_pNext)
        deleteArc(p->m_tValue);
    // The slot stays and m_nNumNodes does not drop, so higher node indices keep their meaning.
    m_pNodes[index].ok = false;
    m_pNodes[index].content = N();
}

// With parallel arcs the first in the leaving list is returned; kNone means there is no arc.
template <class N, class A>
unsigned int NNetwork<N, A>::arcBetween(unsigned int const& from, unsigned int const& to) const {
    nodeCheck(from);
    nodeCheck(to);
    for (auto* p = m_pNodes[from].outArcs.firstElement(); p != nullptr; p = p->m_pNext)
        if (m_arcs[p->m_tValue].to == to)
            return p->m_tValue;
    return kNone;
}

// The member pointer picks which list must be empty, so one loop serves both start and end nodes.
// A live node without arcs appears in both results, and a network that is one closed cycle gives
// none.
template <class N, class A>
NLinkedList<unsigned int> NNetwork<N, A>::nodesWithEmpty(NPoolLinkedList<unsigned int> Node::*list) const {
    NLinkedList<unsigned int> nodes;
    for (unsigned int i = 0; i < m_nNumNodes; ++i)
        if (m_pNodes[i].ok && (m_pNodes[i].*list).size() == 0)
            nodes.append(i);
    return nodes;
}

template <class N, class A>
NLinkedList<unsigned int> NNetwork<N, A>::startNodes() const {
    return nodesWithEmpty(&Node::inArcs);
}

template <class N, class A>
NLinkedList<unsigned int> NNetwork<N, A>::endNodes() const {
    return nodesWithEmpty(&Node::outArcs);
}

// Makes sure index `need` itself fits, hence the comparison with <=. For need 10 a capacity of 11
// is kept, while 10 grows to 22; the size does not change.
template <class N, class A>
void NNetwork<N, A>::reserveArcs(unsigned int need) {
    if (m_arcs.capacity() <= need)
        m_arcs.resize(m_arcs.size(), static_cast<unsigned int>(static_cast<float>(need + 1) * 2.0f));
}
