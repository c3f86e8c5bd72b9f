#pragma once
// NPhoneStateNetwork: the state network expanded from a context network. Every context node
// becomes one left-to-right chain of its HMM's states, each with a self-loop and a forward arc;
// the chain's last state leaves for the first state of each successor's chain. The start arcs are
// made on the first startArcs and a chain's exits on the first outArcs of its last state, each
// node's arcs reserved in one run beforehand so that the search's packed layout holds throughout.
// The result switches say which results the chains record on their last states.
#include "base/nautoarray.h"
#include "models/nphonhmm.h"
#include "networks/ncontextnetwork.h"
#include "networks/nstatenetwork.h"

class NPhoneStateNetwork : public NStateNetwork {
public:
    // What a state node belongs to; exitsExpanded is set for every state but a chain's last
    // until its exits are made.
    struct NPhoneNodeRef {
        unsigned int contextNode = 0xFFFFFFFFu;
        bool exitsExpanded = false;
    };
    // The chain of a context node.
    struct NFirstNodeRef {
        unsigned int firstState = 0xFFFFFFFFu;
        bool created = false;
    };

    NPhoneStateNetwork(NPhoneHMMArray const* hmms, NContextNetwork const* contexts);
    NPhoneStateNetwork(unsigned int const& numNodes, unsigned int const& numArcs, NPhoneHMMArray const* hmms,
                       NContextNetwork const* contexts);

    // A network takes its HMM set once, reset or not.
    void setHMMArray(NPhoneHMMArray const* hmms);
    // Refused once the expansion has started, until a reset.
    void setContextNetwork(NContextNetwork const* contexts);
    // The switches count for nodes and arcs made afterwards.
    void setStateResults(bool const& on);
    void setPhoneResults(bool const& on) { m_bPhoneResultsOn = on; }
    void setWordResults(bool const& on) { m_bWordResultsOn = on; }
    void setPronResults(bool const& on) { m_bPronResultsOn = on; }
    void storeLMScores(bool const& on) { m_bLMScoresOn = on; }

    // Keeps the HMM set, the context network, the switches and the scale.
    void reset() override;
    // The walks below make the arcs they ask for: one network is walked by one thread.
    NArcRange startArcs() const override;
    NArcRange outArcs(unsigned int const& n) const override;
    // Expands every reachable node and frees the expansion's bookkeeping.
    void expandFully();
    // Expands fully, then turns the word results into texts, so that the network no longer needs
    // the dictionary or the context network.
    void embedResults();
    bool fullyExpanded() const { return m_bFullyExpanded; }
    // A network read from a file is complete: it is never expanded.
    void readFromFile(NFile& file, unsigned int const& numGmms, unsigned int const& numWords,
                      unsigned int const& numPhones);

    // The fixed-point scores of staying in a state of self-loop probability p and of leaving it.
    int loopScore(float const& p) const;
    int leaveScore(float const& p) const;

private:
    void expandStart();
    void expandExits(unsigned int const& n);
    // Appends the chain of context node c; its first state.
    unsigned int insertPhone(unsigned int const& c);
    // Gives the chain's last state, the last node, one placeholder per exit and its self-loop.
    void reserveExits(unsigned int const& c);
    NPhoneHMM const& hmmOf(unsigned int const& c) const;
    // The next reserved arc of a run, written; `method` names who ran out.
    void fillArc(unsigned int& next, NArcRange const& run, unsigned int const& to, int const& score,
                 int const& lmScore, char const* method);
    void checkFilled(unsigned int const& next, NArcRange const& run) const;
    // Sets the entries of node k in the enabled tables to none.
    void clearResults(unsigned int const& k);
    void freeReferences();

    NPhoneHMMArray const* m_pHmms;
    NContextNetwork const* m_pContexts;
    NAutoArray<NPhoneNodeRef> m_phoneNodeRefs;
    NAutoArray<NFirstNodeRef> m_firstNodeRefs;
    bool m_bFullyExpanded;
    bool m_bExpansionStarted;
    bool m_bStateResultsOn;
    bool m_bPhoneResultsOn;
    bool m_bWordResultsOn;
    bool m_bPronResultsOn;
    bool m_bLMScoresOn;
};
