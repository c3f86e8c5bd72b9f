#pragma once
// NNetwork<N, A>: the directed graph under every recogniser network. Nodes and arcs live in
// index-addressed stores; deleting leaves a dead slot, so indices never shift until the network
// is rebuilt. Every node keeps the indices of its entering and leaving arcs in lists that draw
// their elements from one pool per network.
#include <vector>

#include "base/nautoarray.h"
#include "base/nerror.h"
#include "base/nlinkedlist.h"
#include "base/npoollinkedlist.h"
#include "base/nstring.h"
#include "base/nstringhash.h"
#include "networks/nmergetype.h"

template <class N, class A>
class NNetwork {
public:
    static constexpr unsigned int kNone = 0xFFFFFFFFu;

    struct Node {
        NPoolLinkedList<unsigned int> inArcs;
        NPoolLinkedList<unsigned int> outArcs;
        bool ok = false;
        N content = N();
    };
    struct Arc {
        unsigned int from = 0;
        unsigned int to = 0;
        bool ok = false;
        A content = A();
    };

    NNetwork();
    NNetwork(unsigned int const& maxNodes, unsigned int const& maxArcs);
    // The copy starts with an empty header; assignment keeps the target's header.
    NNetwork(NNetwork const& other);
    NNetwork& operator=(NNetwork const& other);
    virtual ~NNetwork();

    virtual void reset();
    virtual void resetPaths();
    virtual NLinkedList<unsigned int> const& outArcs(unsigned int const& node) const {
        return m_pNodes[node].outArcs;
    }
    virtual NLinkedList<unsigned int> const& inArcs(unsigned int const& node) const {
        return m_pNodes[node].inArcs;
    }
    virtual NLinkedList<unsigned int> startNodes() const;
    virtual NLinkedList<unsigned int> endNodes() const;
    virtual float nodeScore(N const&) const { return 0.0f; }
    virtual float arcScore(A const&) const { return 0.0f; }
    virtual N parseLineForNode(NString const&) const { return N(); }
    virtual A parseLineForArc(NString const&) const { return A(); }
    virtual NString nodeToLine(N const&) const { return NString(); }
    virtual NString arcToLine(A const&) const { return NString(); }
    virtual bool compareInputArcs(unsigned int node1, unsigned int node2, A& offset,
                                  MergeType const& type) const;
    virtual bool compareOutputArcs(unsigned int node1, unsigned int node2, A& offset,
                                   MergeType const& type) const;
    virtual void mergeNodes(unsigned int keep, unsigned int drop, A const& offset, MergeType const& inType,
                            MergeType const& outType, bool const& flag);
    virtual void mergeArcs(unsigned int keep, unsigned int other, MergeType const& type);
    virtual void normaliseHeader();

    unsigned int addNode(N const& content);
    unsigned int addArc(unsigned int from, unsigned int to, A const& content);
    // Appends a dead arc slot as deleteArc leaves one, so that a stored network with holes in its
    // arc numbering is rebuilt slot for slot; returns its index.
    unsigned int addDeletedArc();
    void deleteArc(unsigned int const& arc);
    void deleteNode(unsigned int const& node);
    unsigned int splitNode(unsigned int node, SplitMode mode);
    void resizeNodeList(unsigned int const& n);
    unsigned int arcBetween(unsigned int const& from, unsigned int const& to) const;

    // Renumbers the nodes so that every arc goes to a higher index; false, with nothing
    // changed, when the arcs form a cycle.
    bool sortNodes();
    // Renumbers the arcs by source, then destination; always true.
    bool sortArcs();
    bool sort();
    // Turns every arc round; indices and contents stay.
    void reverse();
    // Removes dead slots, keeping the survivors' order.
    void compact();

    // Removes the live nodes holding `nullContent`, joining their neighbours directly; refuses
    // a network whose null nodes form a cycle.
    void expandNulls(N const& nullContent, MergeType const& type, bool const& keepUnpushable,
                     bool const& keepEnds);
    // Merges nodes equal from the start side or the end side until none are left.
    void minimize(MergeType const& type);
    // Appends a copy of `other`: its node k becomes node numNodes() + k, dead slots staying dead.
    // With `connect` every end node this network had gains an arc of content A() to every copied
    // start node; `content` is not used for those arcs.
    void join(NNetwork const& other, bool const& connect, A const& content);

    // Copies `source` with its live nodes renumbered so that every arc leads to a higher index:
    // the node freed last is numbered next, so a node whose one successor it frees is followed
    // by it; arcs in ascending order of destination. False, with nothing changed, for a cycle.
    bool stringySort(NNetwork const& source);
    // stringySort, then moves the scores inside single-successor runs onto the arcs that enter
    // each run (into `offset` for the run at the start) and normalises; `offset` receives the
    // score taken out of every path.
    bool stringySortAndMigrateScores(NNetwork const& source, A& offset);
    // On a network whose arcs all lead forward: makes every arc score at most 0, the best path 0,
    // and adds the best path's old score to `offset`.
    void normaliseArcScores(A& offset);
    struct NScoredNode;
    struct NAStarNBestTheory;
    struct NAStarNBestHistoryRecord {
        unsigned int node = 0;
        unsigned int parent = 0;
    };
    struct NSinglePath {
        NLinkedList<unsigned int> nodes;
        A score = A();
    };
    struct NSinglePathContent {
        NLinkedList<N> contents;
        A score = A();
    };
    // The nodes of the highest-scoring path from a start node to an end node, first to last;
    // empty without a start node. Refuses positive arc scores, and start nodes that lead only
    // into cycles.
    NLinkedList<unsigned int> bestPath() const;
    // The best paths, best first, of a network whose arcs all lead to higher node indices.
    NLinkedList<NSinglePath> bestPaths(unsigned const& maxPaths) const;
    // As bestPaths, keeping only paths whose node contents differ; at most maxComplete complete
    // paths are looked at (0: no limit), and maxPaths 0 gives the first one.
    NLinkedList<NSinglePathContent> bestPathsDiffContent(unsigned const& maxPaths,
                                                         unsigned const& maxComplete) const;
    // True when the live arcs run by source, then by strictly ascending destination.
    bool checkSortedArcs() const;

    // Asks every node reachable from the start nodes for its leaving arcs once, so that a network
    // that makes its arcs on demand is made whole.
    void fullTraverse() const;
    // Adds a chain of nodes holding `contents`, joined by arcs of `arcContent`; the first new
    // node's index, 0 for an empty list.
    unsigned int insertSequence(NLinkedList<N> const& contents, A const& arcContent);
    // Makes a node of `deletionContent` possible between any two neighbouring nodes and, with
    // `atEnds`, before the first and after the last; with `withLoops` it may repeat.
    void insertDeletions(N const& deletionContent, A const& arcContent, bool const& withLoops,
                         bool const& atEnds);

    // Replaces the network by the content of a network text file.
    void read(NString const& fileName);
    // Writes the network text file; a header key or value holding a separator is refused first,
    // because it could not be read back.
    void write(NString const& fileName);

    NStringHash<NString>& header();
    // The header table as it stands: without buckets while the header was never used.
    NStringHash<NString> const& header() const { return m_header; }
    void nodeCheck(unsigned int const& node) const;
    void arcCheck(unsigned int const& arc) const;

    unsigned int numNodes() const { return m_nNumNodes; }
    unsigned int numArcs() const { return m_nNumArcs; }
    unsigned int nodeCapacity() const { return m_nNodeCapacity; }
    Node const& node(unsigned int const& n) const { return m_pNodes[n]; }
    Arc const& arc(unsigned int const& a) const { return m_arcs[a]; }
    N& nodeContent(unsigned int const& n) { return m_pNodes[n].content; }
    A& arcContent(unsigned int const& a) { return m_arcs[a].content; }
    NAutoArray<Arc> const& arcStore() const { return m_arcs; }

protected:
    // Makes sure the arc store holds `need` + 1 slots without reallocating, so that a content
    // read from it by reference stays in place while arcs are added.
    void reserveArcs(unsigned int need);
    void attachLists(Node& node);
    // Gives `target`, a fresh slot, this network's pool and a copy of `source`.
    void copyNode(Node& target, Node const& source);
    void addMergedArc(unsigned int from, unsigned int to, unsigned int original, MergeType type);
    void destroyNodes();
    bool arcsMatch(unsigned int node1, unsigned int node2, bool entering, bool common) const;
    bool commonSourcesAgree(unsigned int node1, unsigned int node2) const;
    // The arcs of `list`, without a loop on `loopNode`.
    std::vector<Arc> arcsOf(NLinkedList<unsigned int> const& list, unsigned int loopNode = kNone) const;
    void addToArcs(NLinkedList<unsigned int> const& list, A const& delta);
    void checkNullCycles(N const& nullContent) const;
    bool pushNullOut(unsigned int node, bool keepUnpushable, bool toStart);
    void indexFirstArcs(unsigned int from, std::vector<unsigned int>& firstArcTo) const;
    bool mergeable(unsigned int first, unsigned int second, bool outSide) const;
    bool mergeEquivalent(std::vector<unsigned int> const& candidates, bool forward, MergeType const& type,
                         std::vector<char>* pQueued, std::vector<unsigned int>* pQueue);
    // Puts the nodes of `order` (live, each once) in slots 0, 1, ...; the rest vanish.
    void placeNodes(std::vector<unsigned int> const& order);
    // Puts the arcs of `order` in slots 0, 1, ...; the node lists are renumbered in place or
    // rebuilt in ascending order.
    void placeArcs(std::vector<unsigned int> const& order, bool keepListOrder);
    // Both nodes live and different: merging a node into itself would delete it with its arcs.
    void checkMergePair(unsigned int keep, unsigned int drop) const;
    void readLine(NString const& line, NString const& fileName, int lineNumber);
    // The live nodes, in index order, whose `list` is empty.
    NLinkedList<unsigned int> nodesWithEmpty(NPoolLinkedList<unsigned int> Node::*list) const;
    void bucketHeader();
    void checkForwardArcs() const;
    // The best score from each node to an end node; `known` marks the live nodes.
    std::vector<A> completionScores(std::vector<char>& known) const;
    // A* over the lattice with exact completions; `complete` gets each finished path, best
    // first, and answers whether to go on.
    template <class Complete>
    void searchNBest(Complete const& complete) const;
    static bool SameContents(NLinkedList<N> const& a, NLinkedList<N> const& b);

    Node* m_pNodes;
    NAutoArray<Arc> m_arcs;
    unsigned int m_nNodeCapacity;
    unsigned int m_nNumNodes;
    unsigned int m_nNumArcs;
    NStringHash<NString> m_header;
    NPoolLinkedList<unsigned int> m_arcListPool;
    float m_fNodeGrowthFactor;
};

#include "networks/nnetwork_bestpaths.h"
#include "networks/nnetwork_graph.h"
#include "networks/nnetwork_merge.h"
#include "networks/nnetwork_order.h"
#include "networks/nnetwork_reduce.h"
#include "networks/nnetwork_stringy.h"
#include "networks/nnetwork_text.h"
#include "networks/nnetwork_traverse.h"
