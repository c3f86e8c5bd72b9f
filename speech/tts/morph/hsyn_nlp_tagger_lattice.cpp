// The sentence lattice: a start node, the candidates of every Hangul word and one node per
// other run, a final node, and the links between them in both directions.
#include <cstdio>
#include <cstring>

#include "hsyn_nlp_hangul.h"
#include "hsyn_nlp_tagger.h"

namespace {

// The node is zero-filled first, so a word cut to MORPH_WORD_SIZE - 1 bytes still ends in a zero
// byte. Both link lists start empty, marked by -1 in their first place.
Sentence MakeNode(char end_mark, int begin, int end, const char* word, int length, char pos) {
    Sentence node{};
    node.end_mark = end_mark;
    node.back = -1;
    node.sent_begin = begin;
    node.sent_end = end;
    if (length > MORPH_WORD_SIZE - 1)
        length = MORPH_WORD_SIZE - 1;
    std::memcpy(node.word, word, length);
    node.pos = pos;
    node.hashval = unknownhashval();
    node.nidx[0] = node.bidx[0] = -1;
    return node;
}

int LinkCount(const short* links) {
    int n = 0;
    while (n < SEN_LINKS - 1 && links[n] != -1)
        ++n;
    return n;
}

}  // namespace

void AllocateSenPool(MAContext* macptr) {
    macptr->sizeOfSenPool = SEN_POOL_STEP;
    macptr->senP[0] = MakeNode('x', 0, 0, "INI", 3, _INITI_);
    // Node 1 does not exist yet. Links to the next free slot are made ahead throughout the
    // lattice, and whichever run is built next takes that slot.
    macptr->senP[0].nidx[0] = 1;
    macptr->senP[0].nidx[1] = -1;
    macptr->senPtr = 1;
}

// Allocates nothing: it checks the request against the fixed limit and raises the recorded size.
bool ResizeSenPool(int expectedSize, MAContext* macptr) {
    if (expectedSize > SEN_POOL_SIZE) {
        std::fprintf(stderr, "ERROR: expectedSize(%d) > 1000  in macptr->sizeOfSenPool \n", expectedSize);
        return false;
    }
    if (expectedSize >= macptr->sizeOfSenPool - 1)
        macptr->sizeOfSenPool = expectedSize + SEN_POOL_STEP;
    return true;
}

int PutIdx(short* indices, int top, short value) {
    for (int i = 0; i < top; ++i)
        if (indices[i] == value)
            return top;
    indices[top] = value;
    return top + 1;
}

// Returns a position, not a candidate. The search also stops at the first 0, so the array must
// hold one: in {7, 4, 0}, candidate 4 gives 1 and candidate 0 gives 2.
int Index(const short* indices, short ind) {
    int i = 0;
    while (indices[i] != 0 && indices[i] != ind)
        ++i;
    return i;
}

int cmp(const short* i, const short* j) {
    return *j - *i;
}

void qsort2(short* data, int n) {
    // Heap sort into descending order: a min-heap whose smallest goes to the back.
    auto sift = [data](int root, int size) {
        while (2 * root + 1 < size) {
            int child = 2 * root + 1;
            if (child + 1 < size && cmp(&data[child], &data[child + 1]) < 0)
                ++child;
            if (cmp(&data[root], &data[child]) >= 0)
                return;
            const short t = data[root];
            data[root] = data[child];
            data[child] = t;
            root = child;
        }
    };
    for (int i = n / 2 - 1; i >= 0; --i)
        sift(i, n);
    for (int end = n - 1; end > 0; --end) {
        const short t = data[0];
        data[0] = data[end];
        data[end] = t;
        sift(0, end);
    }
}

// Needs the start candidate on top of the pool, where PredictUnknown pushes it. The result is the
// number of candidates before the closing 0, or -1 on failure: neighbours 7 and 4 that both lead
// to 0 give {7, 4, 0, 0} and the result 2.
int CollectIndices(short* indices, MAContext* macptr) {
    if (macptr->morPtr < 0 || macptr->morphP[macptr->morPtr].pos != _INITI_)
        return -1;
    // Breadth-first from the start candidate's neighbours; every candidate once.
    int top = 0;
    const Morph& start = macptr->morphP[macptr->morPtr];
    for (int k = 0; k < MORPH_NEIGHBOURS && start.nidx[k] != -1; ++k)
        top = PutIdx(indices, top, start.nidx[k]);
    // The array is queue and visited set in one: top grows inside the loop, and PutIdx refuses
    // repeats, so the loop ends even if links lead back.
    for (int i = 0; i < top; ++i) {
        const Morph& morph = macptr->morphP[indices[i]];
        for (int k = 0; k < MORPH_NEIGHBOURS && morph.nidx[k] != -1; ++k)
            if (morph.nidx[k] >= 0 && morph.nidx[k] <= macptr->morPtr)
                top = PutIdx(indices, top, morph.nidx[k]);
    }
    if (top == 0)
        return -1;
    // Descending order puts a candidate ahead of neighbours pushed before it, which makes the
    // lattice links run forward, and it puts candidate 0, the end of the word, last.
    qsort2(indices, top);
    indices[top] = 0;
    return top - 1;
}

// When the word cannot be added, this returns 0 with senPtr and the earlier links untouched, so
// links that point at this slot lead to the next run instead.
int HanguelProcess(int bef, int now, char aft_tag, MAContext* macptr) {
    char johab[SENTENCE_BYTES];
    char letters[5 * SENTENCE_BYTES / 2 + 1];
    std::memcpy(johab, macptr->buffer + bef, now - bef);
    johab[now - bef] = 0;
    if (han2kimmo(johab, letters) == 0)
        return 0;
    PreMorphAn(letters, macptr);
    if (macptr->morPtr + 1 > MORPH_POOL_SIZE)
        std::fprintf(stderr, "ERROR: (macptr->morPtr + 1) > 500  \n");
    short indices[MORPH_POOL_SIZE + 1];
    const int last = CollectIndices(indices, macptr);
    // SEN_POOL_STEP cancels out: the word is refused when senPtr + last would exceed
    // SEN_WORD_NODE_LIMIT.
    if (last < 0 || last + SEN_POOL_STEP + macptr->senPtr >= SEN_WORD_NODE_LIMIT + SEN_POOL_STEP + 1)
        return 0;
    if (!ResizeSenPool(macptr->senPtr + last, macptr))
        return 0;
    const int first = macptr->senPtr;
    // Candidate 0 gets no node of its own. With first 5 and indices {7, 4, 0}, candidates 7 and 4
    // become nodes 5 and 6, and 0 maps to 7, the slot where the next run begins.
    auto nodeOf = [&](short candidate) { return static_cast<short>(first + Index(indices, candidate)); };
    for (int i = 0; i < last; ++i) {
        const Morph& morph = macptr->morphP[indices[i]];
        Sentence& node = macptr->senP[first + i];
        const char* word = reinterpret_cast<const char*>(morph.word);
        node = MakeNode('x', bef, now - 1, word, static_cast<int>(std::strlen(word)), morph.pos);
        int n = 0;
        for (int k = 0; k < MORPH_NEIGHBOURS && morph.nidx[k] != -1 && n < SEN_LINKS - 1; ++k)
            node.nidx[n++] = nodeOf(morph.nidx[k]);
        node.nidx[n] = -1;
        // A last neighbour of 0 means that the candidate can end the word. If a symbol follows
        // directly, the mark stays 'x' and the symbol's node can carry the word end.
        if (n > 0 && morph.nidx[n - 1] == 0 && aft_tag == 'S')
            node.end_mark = 'o';
        node.morph_begin = morph.left;
        node.morph_end = morph.right;
        node.prob = morph.prob;
        node.hashval = morph.hashval;
    }
    // The nodes that end what stands before this word lead into its first candidates.
    short heads[SEN_LINKS];
    const Morph& start = macptr->morphP[macptr->morPtr];
    int n = 0;
    for (int k = 0; k < MORPH_NEIGHBOURS && start.nidx[k] != -1 && n < SEN_LINKS - 1; ++k)
        heads[n++] = nodeOf(start.nidx[k]);
    heads[n] = -1;
    // A node may end its word and continue it: its link to the next word becomes links to all
    // of that word's first candidates, whatever its other links.
    for (int j = 0; j < first; ++j) {
        short* next = macptr->senP[j].nidx;
        const int count = LinkCount(next);
        int at = 0;
        while (at < count && next[at] != first)
            ++at;
        if (at == count)
            continue;
        short joined[SEN_LINKS];
        int m = 0;
        // With first 9 and heads {9, 10}, the links {8, 9} become {8, 9, 10}. The other links go
        // in before the heads, so a full list drops heads.
        for (int k = 0; k < count; ++k)
            if (k != at)
                joined[m++] = next[k];
        for (int k = 0; k < n && m < SEN_LINKS - 1; ++k)
            joined[m++] = heads[k];
        joined[m] = -1;
        std::memcpy(next, joined, sizeof joined);
    }
    macptr->senPtr = first + last;
    return 1;
}

int GetLattice(MAContext* macptr) {
    AllocateSenPool(macptr);
    const char* tag = macptr->buffer_tag;
    int result = 1;
    // The tags run parallel to the bytes of the buffer, with 'S' for a blank. The scans here stop
    // at '#', so the tag string must contain one.
    for (int b = 0; tag[b] != '#';) {
        if (tag[b] == 'S') {
            ++b;
            continue;
        }
        int e = b;
        while (tag[e] == tag[b])
            ++e;
        const char after = tag[e] == '#' ? 'S' : tag[e];
        if (tag[b] == 'H') {
            result = HanguelProcess(b, e, after, macptr);
        } else if (ResizeSenPool(macptr->senPtr + 2, macptr)) {  // the node and the final node
            Sentence& node = macptr->senP[macptr->senPtr];
            node = MakeNode(after == 'S' ? 'o' : 'x', b, e - 1,
                            reinterpret_cast<const char*>(macptr->buffer + b), e - b, GetPos(tag[b]));
            node.nidx[0] = static_cast<short>(macptr->senPtr + 1);
            node.nidx[1] = -1;
            ++macptr->senPtr;
        }
        b = e;
    }
    int end = 0;
    while (tag[end] != '#')
        ++end;
    // The final node takes the slot that the last links already point at. senPtr is not advanced,
    // so from here on it is the index of the final node and no longer a free slot.
    Sentence& fin = macptr->senP[macptr->senPtr];
    fin = MakeNode('o', end, end, "FIN", 3, _FINAL_);
    // This has to come last, because HanguelProcess still rewrites the forward links of earlier
    // nodes.
    PutBackLink(macptr);
    return result;
}

// Predecessors are added in ascending order. Viterbi keeps the first of equal scores, so this
// order decides ties.
void PutBackLink(MAContext* macptr) {
    const int nodes = macptr->senPtr + 1;
    for (int i = 0; i < nodes; ++i)
        macptr->senP[i].bidx[0] = -1;
    for (int i = 0; i < nodes; ++i) {
        const short* next = macptr->senP[i].nidx;
        for (int k = 0; k < SEN_LINKS - 1 && next[k] != -1; ++k) {
            if (next[k] <= i || next[k] >= nodes)
                continue;  // links only run forward inside the lattice
            short* back = macptr->senP[next[k]].bidx;
            const int n = LinkCount(back);
            if (n >= SEN_LINKS - 1) {
                std::fprintf(stderr, "ERROR: bidx > 39  in node %d \n", next[k]);
                continue;
            }
            back[n] = static_cast<short>(i);
            back[n + 1] = -1;
        }
    }
}
