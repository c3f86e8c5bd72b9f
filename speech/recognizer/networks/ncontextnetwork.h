#pragma once
// NContextNetwork: the phones of a phone network in their left and right context. A node stands
// for one phone-network node and the HMM the context rules pick for it between its neighbours;
// contexts that pick the same HMM and lead on through the same phone arcs share a node. The network is made
// on demand: the start contexts on the first startNodes, a node's successors on its first outArcs, so a walk
// over it puts into context only what it reaches.
#include <vector>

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
        // Phone arcs leaving `phoneNode` whose next phone gave this node its right context; the
        // node's expansion follows them. Kept afterwards: they tell the node from another context
        // of the same HMM that leads on elsewhere.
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
    // One HMM a phone node takes after `left`, with the leaving phone arcs that give it.
    struct NRightContext {
        unsigned int hmm;
        std::vector<unsigned int> arcs;
    };
    // The HMMs of the phone node after `left`, in the order of the leaving arcs that first give
    // them; one without arcs for a node that nothing follows.
    std::vector<NRightContext> rightContexts(unsigned short const& left, unsigned int const& phoneNode) const;
    // The context node for the phone node in that right context, made when missing; `made`
    // tells which.
    unsigned int contextNode(unsigned int const& phoneNode, NRightContext const& context, bool& made);
    // The phone of a phone node, or no phone for a node id of none.
    unsigned short phoneOf(unsigned int const& phoneNode) const;

    NContextRules const* m_pRules;
    NSymbolNetwork const* m_pPhones;
    NAutoArray<NPhoneNodeRef> m_phoneNodeRefs;
    NAutoArray<NContextNodeRef> m_contextNodeRefs;
    bool m_bFullyExpanded;
    bool m_bStartExpanded;
};
