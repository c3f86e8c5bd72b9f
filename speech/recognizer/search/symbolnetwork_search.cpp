// The best-first walk of the lexicon search over the current tree and its bounded N-best list.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <queue>
#include <vector>

#include "networks/nsearchlattice.h"
#include "search/dictionary.h"
#include "search/phonomap.h"
#include "search/pqnode.h"
#include "search/symbolnetwork.h"
#include "search/wnode.h"

namespace {

// The next word may start this many positions before the best end of the word before it, and an
// inner word's window reaches this far beyond its start plus its longest pronunciation.
constexpr int kBackStep = 3;
constexpr int kWindowSlack = 10;
// Results within this gap of each other form the run that sets the pruning threshold.
constexpr float kResultGap = 10.0f;
// While the list has room, the threshold lies this far below the last score of the leading run, so
// that weaker phrases can still enter.
constexpr float kOpenMargin = 20.0f;
// BestFS2 keeps a node's children only while each is this close to the one before it.
constexpr float kChildGap = 15.0f;

struct DereferenceCompareNode {
    // The queue holds pointers, and its default order would compare addresses instead of scores.
    bool operator()(PQNode const* a, PQNode const* b) const { return a->score < b->score; }
};

// Steps back so that the next word can overlap the end of this one, but never below 1: 10 gives 7,
// while 4 and 3 both give 1.
short NextStart(int position) {
    return static_cast<short>(position > kBackStep ? position - kBackStep : 1);
}

char const* WordName(WNode const* node) {
    return node->entry() != nullptr && node->entry()->name != nullptr ? node->entry()->name : "";
}

}  // namespace

// A priority queue of owned queue nodes, best score on top; what is left is freed with it.
class SymbolNetwork::NodeQueue {
public:
    NodeQueue() = default;
    NodeQueue(NodeQueue const&) = delete;
    NodeQueue& operator=(NodeQueue const&) = delete;
    ~NodeQueue() { clear(); }

    bool empty() const { return m_heap.empty(); }
    PQNode* top() const { return m_heap.top(); }
    void push(PQNode* node) { m_heap.push(node); }
    // Ownership passes to the caller, while a node seen through top() still belongs to the queue.
    PQNode* pop() {
        PQNode* node = m_heap.top();
        m_heap.pop();
        return node;
    }
    void clear() {
        while (!m_heap.empty())
            delete pop();
    }

private:
    std::priority_queue<PQNode*, std::vector<PQNode*>, DereferenceCompareNode> m_heap;
};

void SymbolNetwork::clearResults() {
    m_results.clear();
}

bool SymbolNetwork::checkSymbols(IDX_TYPE const* rec, int n) {
    // The caller has named an unknown phone already when it turned the text into indices.
    for (int p = 0; p < n; ++p)
        if (rec[p] < 0 || rec[p] >= m_pPhonoMap->recSymbolCount())
            return false;
    // Looked up anew for each search, because setPhonoMap may have put in another map with other
    // indices.
    m_enter = m_pPhonoMap->RefSym2Index("!ENTER");
    m_exit = m_pPhonoMap->RefSym2Index("!EXIT");
    m_sil = m_pPhonoMap->RefSym2Index("sil");
    return m_enter != kNoSymbol && m_exit != kNoSymbol && m_sil != kNoSymbol;
}

float SymbolNetwork::search(IDX_TYPE const* rec, int n, int nbest) {
    m_nNBest = nbest;
    // Cleared before the input is checked, so a refused search does not show the phrases of the
    // one before.
    clearResults();
    // The cap only limits the memory taken in advance; the list may still grow to nbest.
    if (nbest > 0)
        m_results.reserve(static_cast<std::size_t>(std::min(nbest, 1024)));
    if (n <= 0 || rec == nullptr)
        return kNoScore;
    // Positions travel as shorts; a string too long for them is no utterance.
    if (nbest < 1 || n > 32000 || m_pPhonoMap == nullptr || m_pRoot == nullptr ||
        m_pRoot->getType() != WNode::TYPE_ROOT || !checkSymbols(rec, n))
        return kNoScore;

    // The string is the caller's: nothing reads it once the search is over, even one that a
    // corrupt lattice ended.
    struct EndOfSearch {
        SymbolNetwork* network;
        ~EndOfSearch() {
            network->m_pRec = nullptr;
            // An exception during an inner word leaves m_K at that word's narrow window, so the
            // whole string is set again here.
            network->m_K = static_cast<short>(network->m_nRec);
            network->m_E.clear();
            network->m_B.clear();
        }
    } end{this};
    m_pRec = rec;
    m_nRec = n;
    m_threshold = kNoScore;
    m_K = static_cast<short>(n);
    m_E.assign(n + 1, 0.0f);
    m_B.assign(n + 1, 0.0f);
    const float fExpectedInsert = m_pPhonoMap->ExptRefPairScore(-1);
    const float fBestInsert = m_pPhonoMap->BestRefPairScore(-1);
    // Runs backwards because each entry adds one symbol to the estimate of the rest behind it;
    // entry n stays 0. With pair scores of 2 and 3 and an insertion of -1, m_E becomes {3, 2, 0}.
    for (int p = n - 1; p >= 0; --p) {
        m_E[p] = m_E[p + 1] + m_pPhonoMap->ExptRefPairScore(rec[p]) + fExpectedInsert;
        m_B[p] = m_B[p + 1] + m_pPhonoMap->BestRefPairScore(rec[p]) + fBestInsert;
    }
    BestFS(m_pRoot);
    return m_results.empty() ? kNoScore : m_results.front()->score;
}

void SymbolNetwork::BestFS(WNode* root) {
    bestFirst(root, false);
}

void SymbolNetwork::BestFS2(WNode* root) {
    bestFirst(root, true);
}

void SymbolNetwork::bestFirst(WNode* root, bool followChains) {
    if (root == nullptr || root->getType() != WNode::TYPE_ROOT || !searching())
        return;
    // Before any reference symbol the recognised ones can only be insertions, so the column sums
    // their scores. "!ENTER" is then the first reference symbol aligned.
    std::vector<float> start(m_nRec + 1);
    start[0] = 0.0f;
    for (int j = 1; j <= m_nRec; ++j)
        start[j] = start[j - 1] + (*m_pPhonoMap)(m_pRec[j - 1], -1);
    DP1Align(m_enter, start.data(), 0);
    const short p0 = getBestExpPos(start.data(), 0);

    NodeQueue open;
    NodeQueue children;
    open.push(new PQNode(root, start[p0] + m_E[p0], start.data(), m_nRec + 1, p0));
    while (!open.empty()) {
        // The best node is on top, so once it falls below the threshold the rest of the queue does
        // too.
        if (isPrun(open.top()->score))
            break;
        std::unique_ptr<PQNode> node(open.pop());
        if (!expand(*node, children, followChains)) {
            // An unsupported node type: the tree is not searchable, so nothing it gave counts.
            clearResults();
            return;
        }
        float fPrevious = children.empty() ? 0.0f : children.top()->score;
        while (!children.empty()) {
            PQNode* child = children.pop();
            // The gap is measured from the child before, not from the best one: 0, -14 and -28 all
            // stay, and -44 is dropped with whatever follows it.
            if (followChains && child->score < fPrevious - kChildGap) {
                delete child;
                children.clear();
                break;
            }
            fPrevious = child->score;
            open.push(child);
        }
    }
}

// C is the column of the node itself and the common starting point of its children; S is refilled
// from C for each child, so one child's alignment does not reach the next.
bool SymbolNetwork::expand(PQNode& node, NodeQueue& children, bool followChains) {
    float* C = node.column;
    short pos = node.start;
    const short K0 = m_K;
    std::vector<float> S(C, C + m_nRec + 1);
    if (node.node->isWord()) {
        // A pause may follow every word.
        DP1Align(m_sil, S.data(), pos);
        // Each position keeps the better of going on directly and going on after a pause. The
        // start is then chosen again, as the pause may have moved the best end.
        for (int j = pos; j <= K0; ++j)
            C[j] = std::max(C[j], S[j]);
        pos = NextStart(pos >= K0 ? pos : bestPosition(C, pos, K0));
    }
    for (WNode* child : node.node->children()) {
        const unsigned char type = child->getType();
        // These nodes stand for no sound, so score, column, start and words pass through
        // unchanged.
        if (type == WNode::TYPE_LEXICON || type == WNode::TYPE_EXIT || type == WNode::TYPE_GRAMMAR) {
            S.assign(C, C + m_nRec + 1);
            if (!enqueue(child, node.score, S, pos, node.words, children, followChains))
                return false;
            continue;
        }
        if (type == WNode::TYPE_LEAF) {
            // A phrase end before any word has nothing to report.
            if (node.words.empty())
                continue;
            S.assign(C, C + m_nRec + 1);
            DP1Align(m_exit, S.data(), pos);
            // Only the last entry accounts for the whole recognised string, so it is the score of
            // the complete phrase.
            UpdateNBestResults(S[m_nRec], node.words);
            continue;
        }
        if (!child->isWord()) {
            std::printf("unsupported WNode type\n");
            return false;
        }
        S.assign(C, C + m_nRec + 1);
        short r = -1;
        if (!child->isPhraseEnd()) {
            NSearchLattice const* lattice = child->entry() != nullptr ? child->entry()->lattice : nullptr;
            // An inner word sees a limited window: a start of 4 and a longest pronunciation of 6
            // give 4 + 10 + 6 = 20, cut to the string's length. A phrase end takes the other
            // branch, as it must reach the end of the string.
            const long nWindow =
                static_cast<long>(pos) + kWindowSlack + (lattice != nullptr ? lattice->maxLen() : 0);
            m_K = static_cast<short>(std::min<long>(nWindow, m_nRec));
            r = SearchWord(child, S.data(), pos);
            // Put back at once, because the steps below work on the whole string again.
            m_K = K0;
        } else {
            r = SearchWord(child, S.data(), pos);
        }
        if (r < 0)
            continue;
        const short np = NextStart(r);
        std::vector<char const*> words(node.words);
        words.push_back(WordName(child));
        if (child->isPhraseEnd()) {
            if (followChains) {
                std::vector<float> T(S);
                DP1Align(m_exit, T.data(), np);
                UpdateNBestResults(T[m_nRec], words);
            } else {
                DP1Align(m_exit, S.data(), np);
                UpdateNBestResults(S[m_nRec], words);
            }
            // The phrase has just been reported, and with nothing but the leaf below there is no
            // longer phrase to follow.
            std::vector<WNode*> const& below = child->children();
            if (below.size() == 1 && below.front()->getType() == WNode::TYPE_LEAF)
                continue;
        }
        // Pruning adds the best-case rest m_B, while the queue is ordered by the expected rest
        // m_E.
        if (isPrun(S[r] + m_B[r]))
            continue;
        if (!enqueue(child, S[r] + m_E[r], S, np, std::move(words), children, followChains))
            return false;
    }
    return true;
}

bool SymbolNetwork::enqueue(WNode* child, float score, std::vector<float>& column, short start,
                            std::vector<char const*> words, NodeQueue& children, bool followChains) {
    std::unique_ptr<PQNode> node(new PQNode(child, score, column.data(), m_nRec + 1, start));
    node->words = std::move(words);
    // A single child needs no ranking against siblings, so the node is expanded on the spot and
    // freed on return. The recursion puts what it finds into the same child queue.
    if (followChains && child->children().size() == 1)
        return expand(*node, children, followChains);
    children.push(node.release());
    return true;
}

void SymbolNetwork::UpdateNBestResults(float score, std::vector<char const*> const& words) {
    // A list with room takes any score, a full one only scores that reach the threshold.
    const bool bWasFull = static_cast<int>(m_results.size()) >= m_nNBest;
    if (m_nNBest < 1 || (m_threshold > score && bWasFull))
        return;
    std::unique_ptr<Result> result(new Result{score, std::string()});
    std::string joined;
    std::string spaced;
    for (std::size_t i = 0; i < words.size(); ++i) {
        joined += i == 0 ? "" : " - ";
        joined += words[i];
        spaced += i == 0 ? "" : " ";
        spaced += words[i];
    }
    result->text.reserve(joined.size() + spaced.size() + 18);
    result->text.append("!ENTER ").append(joined).append(" !EXIT :: ").append(spaced);

    // The list runs from best to worst, and a new phrase goes in front of those with an equal
    // score. If the list was full, its last entry then drops out.
    auto at = std::find_if(m_results.begin(), m_results.end(),
                           [score](std::unique_ptr<Result> const& other) { return other->score <= score; });
    m_results.insert(at, std::move(result));
    if (bWasFull)
        m_results.pop_back();
    // A phrase at or below the threshold is kept but does not move it.
    if (!(score > m_threshold))
        return;

    // Finds the end of the leading run. With nbest 3 and scores 50, 45 and 30 the run ends at 45,
    // because 30 is more than 10 below; the list is full, so the threshold becomes 35. With room
    // left it would be 25, and without a gap the worst kept score itself.
    std::size_t last = 0;
    while (last + 1 < m_results.size() && m_results[last + 1]->score >= m_results[last]->score - kResultGap)
        ++last;
    const float s = m_results[last]->score;
    const bool bGap = last + 1 < m_results.size();
    if (static_cast<int>(m_results.size()) < m_nNBest)
        m_threshold = s - kOpenMargin;
    else
        m_threshold = bGap ? s - kResultGap : s;
}

NString SymbolNetwork::getResults() const {
    std::string text;
    char score[128];
    for (std::unique_ptr<Result> const& result : m_results) {
        // The list can still hold phrases from before the threshold rose. It is sorted, so the
        // first one below ends the output.
        if (result->score < m_threshold)
            break;
        // A float has at most 39 digits before the point, so the line fits the buffer easily.
        std::snprintf(score, sizeof score, " [%f]\n", static_cast<double>(result->score));
        text.append(result->text).append(score);
    }
    return text.empty() ? NString() : NString(text.data(), static_cast<unsigned int>(text.size()));
}
