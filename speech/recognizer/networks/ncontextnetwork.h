#pragma once
// NContextNetwork: the phones of a phone network in their left and right context. A node stands
// for one phone-network node and the HMM the context rules pick for it between its neighbours;
// contexts that pick the same HMM share a node. The network is made on demand: the start
// contexts on the first startNodes, a node's successors on its first outArcs, so a walk over it
// puts into context only what it reaches.
#include "base/nautoarray.h"
#include "base/nlinkedlist.h"
#include "models/ncnrules.h"
#include "networks/nflogprobnetwork.h"
#include "networks/nsymbolnetwork.h"

class NContextNetwork : public NFLogProbNetwork<unsigned int> {
public:
    // What a context node stands for.
    struct NPhoneNodeRef {
        unsigned int phoneNode = 0xFFFFFFFFu;
        // Phone arcs leaving `phoneNode` whose next phone gave this node its right context,
        // waiting for the node's expansion.
        NLinkedList<unsigned int> pendingArcs;
        bool exitsExpanded = false;
    };
    // The context nodes of one phone node, in creation order.
    struct NContextNodeRef {
        NLinkedList<unsigned int> contextNodes;
    };

    NContextNetwork(NContextRules const* rules, NSymbolNetwork const* phones);
    NContextNetwork(unsigned int const& numNodes, unsigned int const& numArcs, NContextRules const* rules,
                    NSymbolNetwork const* phones);

    void setPhoneNetwork(NSymbolNetwork const* phones);
    void setRules(NContextRules const* rules);

    // The rules and the phone network stay attached.
    void reset() override;
    // The walks below add the context nodes they reach: one network is walked by one thread.
    NLinkedList<unsigned int> startNodes() const override;
    NLinkedList<unsigned int> const& outArcs(unsigned int const& node) const override;
    NLinkedList<unsigned int> const& inArcs(unsigned int const& node) const override;
    NLinkedList<unsigned int> endNodes() const override;
    void expandFully() const;

    // The context node of `phoneNode` with that HMM, or -1.
    int contextExists(unsigned int const& hmm, unsigned int const& phoneNode) const;
    unsigned int phoneNode(unsigned int const& node) const;
    unsigned int phoneResult(unsigned int const& node) const;
    unsigned int wordResult(unsigned int const& node) const;
    unsigned int pronResult(unsigned int const& node) const;
    NString const& wordResultString(unsigned int const& word) const;

    void expandStart();
    void expandExits(unsigned int const& node);

private:
    void checkSources(char const* method) const;
    // The phone node behind a context node (none for a node added from outside), once the
    // phone network is known.
    unsigned int sourceNode(unsigned int const& node, char const* method) const;
    // The context node of `phoneNode` with `hmm`, made when missing; `made` tells which.
    unsigned int contextNode(unsigned int const& phoneNode, unsigned int const& hmm, bool& made);
    void addPending(unsigned int const& node, unsigned int const& phoneArc);
    // The phone of a phone node, or no phone for a node id of none.
    unsigned short phoneOf(unsigned int const& phoneNode) const;

    NContextRules const* m_pRules;
    NSymbolNetwork const* m_pPhones;
    NAutoArray<NPhoneNodeRef> m_phoneNodeRefs;
    NAutoArray<NContextNodeRef> m_contextNodeRefs;
    bool m_bFullyExpanded;
    bool m_bStartExpanded;
};
