#pragma once
// NPhoneNetwork: the phone-level view of a word network. Each word-network node becomes the
// phone chains of its word's pronunciations, made only when a walk over the network first
// reaches them through startNodes and outArcs, so that a large grammar costs what is walked.
#include "base/nautoarray.h"
#include "base/nlinkedlist.h"
#include "networks/ndict.h"
#include "networks/nsymbolnetwork.h"
#include "networks/nwordnetwork.h"

class NPhoneNetwork : public NSymbolNetwork {
public:
    struct NWordNodeRef {
        unsigned int wordNode = 0xFFFFFFFFu;
        unsigned short pronNum = 0;
        bool exitsExpanded = false;
    };
    struct NFirstNodeRef {
        NLinkedList<unsigned int> firstNodes;
        bool inserted = false;
    };

    NPhoneNetwork(NTokenMap const* phones, NPronDict const* dict, NWordNetwork const* words);
    NPhoneNetwork(unsigned int const& maxNodes, unsigned int const& maxArcs, NTokenMap const* phones,
                  NPronDict const* dict, NWordNetwork const* words);

    void setDict(NPronDict const* dict);
    void setWordNetwork(NWordNetwork const* words);
    bool& singlePronOnly() { return m_bSinglePronOnly; }

    void reset() override;
    // The walks below add the phone nodes they reach: one network is walked by one thread.
    NLinkedList<unsigned int> startNodes() const override;
    NLinkedList<unsigned int> const& outArcs(unsigned int const& node) const override;
    NLinkedList<unsigned int> const& inArcs(unsigned int const& node) const override;
    NLinkedList<unsigned int> endNodes() const override;
    void expandFully() const;

    unsigned int wordNode(unsigned int const& node) const;
    unsigned int pronNum(unsigned int const& node) const;
    bool initialPhone(unsigned int const& node) const;
    unsigned int wordResult(unsigned int const& node) const override;
    unsigned int pronResult(unsigned int const& node) const override;
    NString const& wordResultString(unsigned int const& result) const override;

    // The first phone node of each inserted pronunciation of the word at `wordNode`.
    NLinkedList<unsigned int> insertWord(unsigned int const& wordNode, int const& score);
    void expandStart();
    void expandExits(unsigned int const& node);

private:
    // Inserts the word at `wordNode` unless it is in already.
    NLinkedList<unsigned int> const& firstNodes(unsigned int wordNode);
    // Sizes the arc store once for every arc a full walk can add, instead of doubling it
    // copy by copy on the way.
    void reserveFullExpansion();

    NPronDict const* m_pDict;
    NWordNetwork const* m_pWords;
    NAutoArray<NWordNodeRef> m_wordRefs;
    NAutoArray<NFirstNodeRef> m_firstRefs;
    bool m_bFullyExpanded;
    bool m_bStartExpanded;
    bool m_bSinglePronOnly;
    NAutoArray<unsigned int> m_wordResults;
    NAutoArray<unsigned int> m_pronResults;
};
