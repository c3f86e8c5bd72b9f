/*
 * Searches the keyword tree by passing tokens, one frame per call, where a lower distance is
 * better. Opening caches the tree's answers and puts a token on each start node. Each step adds
 * the frame's acoustic distances, lists the word ends best first, moves the tokens into the second
 * list, and prunes those far behind the best. The state is one static object, so there is one
 * search per process and calls must not overlap.
 */
#include "keyword/kws_search.h"

namespace {

// One path through the tree: the node it stands on, its distance relative to the best token of the
// step before, and the frame in which its current word was entered.
struct SToken {
    uint32_t node;
    uint32_t score;
    uint32_t start;
};
// The token lists are allocated with a literal 12 bytes per token.
static_assert(sizeof(SToken) == 12, "three words per token");

struct SResult {
    uint16_t word;
    uint32_t score;
    uint32_t start;
};

// What the tree's callbacks answer for a node, asked once at open: the tree does not change while
// it is open, and a step visits every active node's successors, several callbacks a visit.
struct SNode {
    uint32_t next;
    uint32_t sibling;
    int32_t word;
    uint8_t isStart;  // the callbacks answered 1
    uint8_t isEnd;
};

struct CSearch {
    KWS_SearchParam param{};
    SNode* nodes = nullptr;
    SToken** lists = nullptr;
    // For each node, the place of its token in the list being written, or NO_TOKEN. It keeps the
    // list to one token per node.
    uint32_t* nodeMap = nullptr;
    SResult* results = nullptr;
    uint32_t next = 0;  // the list the next step reads
    uint32_t tokenCount = 0;
    uint32_t resultCount = 0;
    int32_t frame = 0;
    uint32_t penalty = 0;
    // 0 is closed, 1 opened or reset, 2 at least one frame searched.
    int32_t state = 0;
    uint32_t status = 0;
};

CSearch s_search;

constexpr uint32_t NO_TOKEN = 0xFFFFFFFFu;

// Distances saturate instead of wrapping round to a small, winning score.
uint32_t Add(uint32_t a, uint32_t b) {
    // An unsigned sum that wrapped is smaller than either operand: 0xFFFFFFF0 + 0x20 gives 0x10,
    // so the maximum is returned.
    return a + b < a ? 0xFFFFFFFFu : a + b;
}

// Also cleans up after an open that failed halfway, hence the null tests. The pointers are cleared
// so that a second call frees nothing twice.
void FreeAll() {
    const KWS_Functions& f = s_search.param.functions;
    if (s_search.lists != nullptr) {
        for (int32_t i = 0; i < 2; ++i)
            if (s_search.lists[i] != nullptr)
                f.free(s_search.lists[i]);
        f.free(static_cast<void*>(s_search.lists));
    }
    if (s_search.nodeMap != nullptr)
        f.free(s_search.nodeMap);
    if (s_search.results != nullptr)
        f.free(s_search.results);
    if (s_search.nodes != nullptr)
        f.free(s_search.nodes);
    s_search.nodes = nullptr;
    s_search.lists = nullptr;
    s_search.nodeMap = nullptr;
    s_search.results = nullptr;
}

// A refused call leaves KWS_NOT_OPEN in the status, even when it was only a getter.
bool Usable() {
    if (s_search.state == 0 || s_search.status >= KWS_FAILED) {
        s_search.status |= KWS_NOT_OPEN;
        return false;
    }
    return true;
}

bool InMap(uint32_t node) {
    return node < s_search.param.nodeMapSize;
}

uint32_t StartTokens() {
    CSearch& s = s_search;
    SToken* list = s.lists[s.next];
    uint32_t count = 0;
    for (uint32_t n = s.param.initialNode; n != s.param.nullNode; n = s.param.siblingNode(n)) {
        // Node 0 may only come first in the chain. The capacity test also ends a chain that comes
        // back on itself.
        if (!InMap(n) || (n == 0 && count > 0) || count == s.param.tokenCapacity) {
            s.tokenCount = 0;
            return KWS_MISSING_FUNCTION;
        }
        // These tokens carry start 0, not a frame number, until a cheaper entry into a word
        // replaces them.
        list[count++] = {n, 0, 0};
    }
    s.tokenCount = count;
    return 0;
}

// Inserts by ascending distance; on a tie the token listed earlier stays ahead. With a capacity of
// 3 and 10, 20, 30 listed, a 15 gives 10, 15, 20 and the 30 drops out.
void ListWordEnd(const SToken& t) {
    CSearch& s = s_search;
    const uint32_t capacity = s.param.resultCapacity;
    uint32_t at = s.resultCount;
    while (at > 0 && s.results[at - 1].score > t.score)
        --at;
    if (at >= capacity)
        return;
    const uint32_t last = s.resultCount < capacity ? s.resultCount : capacity - 1;
    for (uint32_t i = last; i > at; --i)
        s.results[i] = s.results[i - 1];
    s.results[at] = {static_cast<uint16_t>(s.nodes[t.node].word), t.score, t.start};
    if (s.resultCount < capacity)
        ++s.resultCount;
}

// Moves t onto n; false when the tree hands out a node outside the map.
inline bool Visit(const SToken& t, uint32_t n, SToken* out, uint32_t* outCount) {
    CSearch& s = s_search;
    if (!InMap(n))
        return false;
    const uint32_t at = s.nodeMap[n];
    if (at == NO_TOKEN) {
        if (*outCount == s.param.tokenCapacity)
            return false;
        s.nodeMap[n] = *outCount;
        out[(*outCount)++] = {n, t.score, t.start};
        return true;
    }
    // Entering a start node from another node begins a word; staying on it does not.
    const bool newWord = n != t.node && s.nodes[n].isStart != 0;
    const uint32_t candidate = newWord ? Add(t.score, s.penalty) : t.score;
    // With a penalty of 5, a token at 10 enters a start node as 15 and replaces a 17 there, taking
    // the current frame as its start. On a tie the token already there stays.
    if (candidate < out[at].score) {
        out[at].score = candidate;
        out[at].start = newWord ? static_cast<uint32_t>(s.frame) : t.start;
    }
    return true;
}

bool Propagate(const SToken* in, uint32_t inCount, SToken* out, uint32_t* outCount) {
    CSearch& s = s_search;
    // The map holds places in this step's output list, so entries from the step before would point
    // at the wrong tokens.
    for (uint32_t i = 0; i < s.param.nodeMapSize; ++i)
        s.nodeMap[i] = NO_TOKEN;
    // Local copies: the compiler must otherwise assume that every token written may change the
    // token being moved and the count.
    uint32_t count = 0;
    for (uint32_t i = 0; i < inCount; ++i) {
        const SToken t = in[i];
        if (!Visit(t, t.node, out, &count))
            return false;
        // A sibling chain longer than the map would be one that comes back on itself.
        uint32_t steps = 0;
        // The loop reads n's sibling only after Visit has found n inside the map, which keeps the
        // index into nodes in range.
        for (uint32_t n = s.nodes[t.node].next; n != s.param.nullNode; n = s.nodes[n].sibling)
            if (++steps > s.param.nodeMapSize || !Visit(t, n, out, &count))
                return false;
    }
    *outCount = count;
    return true;
}

void AskTheTree() {
    CSearch& s = s_search;
    for (uint32_t n = 0; n < s.param.nodeMapSize; ++n) {
        SNode& node = s.nodes[n];
        node.next = s.param.nextNode(n);
        node.sibling = s.param.siblingNode(n);
        node.word = s.param.wordIndex(n);
        node.isStart = s.param.isStartNode(n) == 1 ? 1 : 0;
        node.isEnd = s.param.isEndNode(n) == 1 ? 1 : 0;
    }
}

}  // namespace

uint32_t KWS_SCH_Open(const KWS_SearchParam* param) {
    uint32_t refused = 0;
    if (KWS_OpenRefused(&s_search.status, s_search.state, param, &refused))
        return refused;
    CSearch& s = s_search;
    // The callbacks and functions are kept and used until the close, so they must stay valid that
    // long.
    s.param = *param;
    s.penalty = param->wordTransitionPenalty;
    const KWS_SearchParam& p = s.param;
    const KWS_Functions& f = p.functions;
    uint32_t result = 0;
    if (p.isSkipFrame == nullptr || p.isFeatureReady == nullptr || p.acousticScore == nullptr ||
        p.isStartNode == nullptr || p.isEndNode == nullptr || p.nextNode == nullptr ||
        p.siblingNode == nullptr || p.wordIndex == nullptr) {
        result = KWS_BAD_ARGUMENT;
    } else if (f.allocate == nullptr || f.allocateZeroed == nullptr || f.free == nullptr ||
               f.fill == nullptr || f.copy == nullptr) {
        result = KWS_MISSING_FUNCTION;
    } else {
        // The extra element here and below keeps the request above zero bytes when a capacity is
        // 0.
        s.nodeMap = static_cast<uint32_t*>(f.allocate(static_cast<size_t>(p.nodeMapSize) * 4 + 4));
        s.lists = static_cast<SToken**>(f.allocateZeroed(2, sizeof(SToken*)));
        if (s.lists != nullptr) {
            s.lists[0] = static_cast<SToken*>(f.allocate(static_cast<size_t>(p.tokenCapacity) * 12 + 12));
            s.lists[1] = static_cast<SToken*>(f.allocate(static_cast<size_t>(p.tokenCapacity) * 12 + 12));
        }
        s.results = static_cast<SResult*>(f.allocate((static_cast<size_t>(p.resultCapacity) + 1) * 12));
        s.nodes = static_cast<SNode*>(f.allocate((static_cast<size_t>(p.nodeMapSize) + 1) * sizeof(SNode)));
        if (s.nodeMap == nullptr || s.lists == nullptr || s.lists[0] == nullptr || s.lists[1] == nullptr ||
            s.results == nullptr || s.nodes == nullptr)
            result = KWS_OUT_OF_MEMORY;
        else
            AskTheTree();
    }
    if (result == 0) {
        // Set before the reset, which refuses to run in state 0.
        s.state = 1;
        result = KWS_SCH_Reset();
    }
    s.status |= result;
    if (result < KWS_FAILED) {
        s.state = 1;
    } else {
        s.state = 0;
        // The free function may itself be the missing one; in that case nothing has been
        // allocated.
        if (f.free != nullptr)
            FreeAll();
    }
    return result;
}

// Starts a new utterance on the same buffers and tree answers. Success clears the status, so a
// search stopped by an earlier failure runs again; the penalty is kept.
uint32_t KWS_SCH_Reset() {
    CSearch& s = s_search;
    if (s.state == 0) {
        s.status |= KWS_NOT_OPEN;
        return KWS_NOT_OPEN;
    }
    s.frame = 0;
    s.resultCount = 0;
    const uint32_t result = StartTokens();
    if (result != 0) {
        s.status |= result;
        return result;
    }
    s.status = 0;
    s.state = 1;
    return 0;
}

void KWS_SCH_Close() {
    if (s_search.state != 0)
        FreeAll();
    s_search.state = 0;
    s_search.status = 0;
    s_search.tokenCount = 0;
    s_search.resultCount = 0;
}

uint32_t KWS_SCH_SearchOneFrame(int32_t frame) {
    CSearch& s = s_search;
    if (!Usable())
        return KWS_NOT_OPEN;
    // A skipped or unready frame returns before anything changes, so the tokens and the last
    // frame's results stay as they were.
    if (s.param.isSkipFrame(frame) != 0) {
        s.status |= 2;
        return 2;
    }
    if (s.param.isFeatureReady(frame) == 0) {
        s.status |= KWS_FEATURE_NOT_READY;
        return KWS_FEATURE_NOT_READY;
    }
    SToken* in = s.lists[s.next];
    SToken* out = s.lists[1 - s.next];
    s.frame = frame;
    // A token's word end is listed as soon as its distance is added: the list keeps the order of
    // the tokens either way.
    s.resultCount = 0;
    for (uint32_t i = 0; i < s.tokenCount; ++i) {
        in[i].score = Add(in[i].score, s.param.acousticScore(in[i].node, frame));
        if (s.nodes[in[i].node].isEnd != 0)
            ListWordEnd(in[i]);
    }
    uint32_t count = 0;
    if (!Propagate(in, s.tokenCount, out, &count)) {
        s.status |= KWS_MISSING_FUNCTION;
        return KWS_NOT_OPEN;
    }
    // Subtracting the lowest distance keeps sums from growing over a long input: 400 and 410
    // become 0 and 10. The listed results keep their values from before this subtraction.
    uint32_t lowest = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < count; ++i)
        lowest = out[i].score < lowest ? out[i].score : lowest;
    // Each kept token is written whole, once: a token read back right after its score was
    // written waits for that store.
    uint32_t kept = 0;
    // Compacting in place works because kept never passes i, so no unread token is overwritten.
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t score = out[i].score - lowest;
        if (score < KWS_SCH_PRUNING_THRESHOLD)
            out[kept++] = {out[i].node, score, out[i].start};
    }
    s.tokenCount = kept;
    s.next = 1 - s.next;
    s.state = 2;
    return 0;
}

int32_t KWS_SCH_GetResultN() {
    return Usable() ? static_cast<int32_t>(s_search.resultCount) : -1;
}

// Index 0 is the best word end of the last searched frame. 65535 means refusal, and either output
// pointer may be null.
uint32_t KWS_SCH_GetResult(int32_t i, int32_t* start, int32_t* score) {
    CSearch& s = s_search;
    if (!Usable())
        return 65535;
    if (i < 0 || static_cast<uint32_t>(i) >= s.resultCount ||
        static_cast<uint32_t>(i) >= s.param.resultCapacity) {
        s.status |= KWS_BAD_ARGUMENT;
        return 65535;
    }
    if (start != nullptr)
        *start = static_cast<int32_t>(s.results[i].start);
    if (score != nullptr)
        *score = static_cast<int32_t>(s.results[i].score);
    return s.results[i].word;
}

int32_t KWS_SCH_GetWordTransitionPenalty() {
    return Usable() ? static_cast<int32_t>(s_search.penalty) : -1;
}

uint32_t KWS_SCH_SetWordTransitionPenalty(int32_t penalty) {
    if (!Usable())
        return KWS_NOT_OPEN;
    // Applies from the next step on and lasts until it is set again or the search is reopened.
    s_search.penalty = static_cast<uint32_t>(penalty);
    return 0;
}

const char* KWS_SCH_GetVersion() {
    return "1.0.0";
}
int32_t KWS_SCH_GetStatus() {
    return s_search.state;
}
uint32_t KWS_SCH_GetErrorCode() {
    return s_search.status;
}
// Does not go through Usable, so asking leaves the status unchanged.
uint32_t KWS_SCH_GetTokenN() {
    return s_search.state == 0 ? 0 : s_search.tokenCount;
}
