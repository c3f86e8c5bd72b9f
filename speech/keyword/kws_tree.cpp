/*
 * Loads the keyword tree into two parallel arrays and answers the search's questions by index. A
 * label below wordBase is a node's pdf index, and a label from wordBase up ends the word of the
 * node just before it. Opening reads the arrays, checks them and then marks the start nodes. The
 * calls share one static tree, and a failure bit in its status makes the node queries give their
 * fallback values until close.
 */
#include "keyword/kws_tree.h"

#include <vector>

#include "keyword/kws_reader.h"

namespace {

struct CTree {
    KWS_Functions functions{};
    uint32_t keywords = 0;
    uint32_t entries = 0;
    uint32_t nullNode = 0;
    uint32_t initialNode = 0;
    uint16_t wordBase = 0;
    uint16_t* labels = nullptr;
    uint32_t* siblings = nullptr;
    // 1 for the initial node and its siblings, made at open: the search asks for every node it
    // reaches again in a frame, and a walk of the chain each time costs more than the step.
    uint8_t* startNodes = nullptr;
    int32_t inMemory = 0;
    int32_t state = 0;
    uint32_t status = 0;
};

CTree s_tree;

// The labels and siblings of an in-memory tree point into the model's bytes and were not allocated
// here; the start marks are allocated in both modes.
void FreeArrays() {
    if (s_tree.inMemory == 0) {
        if (s_tree.labels != nullptr)
            s_tree.functions.free(s_tree.labels);
        if (s_tree.siblings != nullptr)
            s_tree.functions.free(s_tree.siblings);
    }
    if (s_tree.startNodes != nullptr)
        s_tree.functions.free(s_tree.startNodes);
    s_tree.labels = nullptr;
    s_tree.siblings = nullptr;
    s_tree.startNodes = nullptr;
}

// A refused second open leaves only KWS_ALREADY_OPEN, which is below KWS_FAILED, so the tree
// already open stays usable.
bool Usable() {
    if (s_tree.state == 0)
        s_tree.status |= KWS_NOT_OPEN;
    return s_tree.state != 0 && s_tree.status < KWS_FAILED;
}

bool IsNode(uint32_t i) {
    return i < s_tree.entries && s_tree.labels[i] < s_tree.wordBase;
}

// Every sibling is the null node or another node, the initial node is a node, and no sibling
// chain comes back on itself (the search walks the chains to their end every frame).
bool Consistent() {
    const CTree& t = s_tree;
    if (t.entries == 0 || t.nullNode < t.entries || !IsNode(t.initialNode))
        return false;
    for (uint32_t i = 0; i < t.entries; ++i)
        if (IsNode(i) && t.siblings[i] != t.nullNode && !IsNode(t.siblings[i]))
            return false;
    // 0 unvisited, 1 on the chain being walked, 2 known to end at the null node.
    std::vector<uint8_t> mark(t.entries, 0);
    // A walk marks its nodes 1 and, once it has ended well, 2. Siblings 0 to 2 to 0 mark both
    // nodes 1 and then meet node 0 again, which is a loop; meeting a 2 ends the walk early, so the
    // work stays linear.
    for (uint32_t i = 0; i < t.entries; ++i) {
        uint32_t n = i;
        while (n != t.nullNode && IsNode(n) && mark[n] == 0) {
            mark[n] = 1;
            n = t.siblings[n];
        }
        if (n != t.nullNode && IsNode(n) && mark[n] == 1)
            return false;
        for (n = i; n != t.nullNode && IsNode(n) && mark[n] == 1; n = t.siblings[n])
            mark[n] = 2;
    }
    return true;
}

uint32_t MarkStartNodes() {
    CTree& t = s_tree;
    t.startNodes = static_cast<uint8_t*>(t.functions.allocateZeroed(t.entries, 1));
    if (t.startNodes == nullptr)
        return KWS_OUT_OF_MEMORY;
    // Consistent must have passed: it guarantees that this walk ends and that n stays inside the
    // array.
    for (uint32_t n = t.initialNode; n != t.nullNode; n = t.siblings[n])
        t.startNodes[n] = 1;
    return 0;
}

uint32_t ReadTree(const KWS_ModelParam& param) {
    if (param.path == nullptr || !KWS_HasFunctions(param.functions))
        return KWS_MISSING_FUNCTION;
    s_tree.functions = param.functions;
    s_tree.inMemory = param.inMemory;
    CKwsReader reader;
    if (!reader.Open(param))
        return KWS_FILE_OPEN_FAILED;
    uint32_t result = 0;
    bool ok = reader.ReadU32(&s_tree.keywords) && reader.ReadU32(&s_tree.entries) &&
              reader.ReadU32(&s_tree.nullNode) && reader.ReadU32(&s_tree.initialNode) &&
              reader.ReadU16(&s_tree.wordBase);
    // The fields so far take 18 bytes and a label takes 2, so an even count needs 2 more bytes to
    // put the siblings on a multiple of 4: 4 entries give 18 + 2 + 8 = 28, while 3 give 18 + 6 =
    // 24. The second value replaces the first in wordBase.
    if (ok && s_tree.entries % 2 == 0)
        ok = reader.ReadU16(&s_tree.wordBase);
    const uint32_t n = s_tree.entries;
    if (!ok || n == 0 || n > KWS_TREE_MAX_ENTRIES) {
        result = KWS_BAD_CONTENT;
    } else if (param.inMemory != 0) {
        s_tree.labels = reinterpret_cast<uint16_t*>(const_cast<uint8_t*>(reader.Here()));
        s_tree.siblings = reinterpret_cast<uint32_t*>(s_tree.labels + n);
    } else {
        s_tree.labels = static_cast<uint16_t*>(s_tree.functions.allocate(2u * n));
        s_tree.siblings = static_cast<uint32_t*>(s_tree.functions.allocate(4u * n));
        if (s_tree.labels == nullptr || s_tree.siblings == nullptr)
            result = KWS_OUT_OF_MEMORY;
        else if (!reader.Read(s_tree.labels, 2u * n) || !reader.Read(s_tree.siblings, 4u * n))
            result = KWS_BAD_CONTENT;
    }
    reader.Close();
    if (result == 0 && !Consistent())
        result = KWS_BAD_CONTENT;
    if (result == 0)
        result = MarkStartNodes();
    return result;
}

}  // namespace

uint32_t KWS_TREE_Open(const KWS_ModelParam* param) {
    uint32_t refused = 0;
    if (KWS_OpenRefused(&s_tree.status, s_tree.state, param, &refused))
        return refused;
    const uint32_t result = ReadTree(*param);
    // After a failure the state stays 0 but these bits remain, so further opens return them until
    // close.
    s_tree.status |= result;
    if (result < KWS_FAILED)
        s_tree.state = 1;
    else
        FreeArrays();
    return result;
}

uint32_t KWS_TREE_Reset() {
    if (s_tree.state == 0) {
        s_tree.status |= KWS_NOT_OPEN;
        return KWS_NOT_OPEN;
    }
    s_tree.state = 1;
    return 0;
}

void KWS_TREE_Close() {
    if (s_tree.state != 0)
        FreeArrays();
    s_tree.state = 0;
    s_tree.status = 0;
}

const char* KWS_TREE_GetVersion() {
    return "1.0.0";
}
int32_t KWS_TREE_GetStatus() {
    return s_tree.state;
}
uint32_t KWS_TREE_GetErrorCode() {
    return s_tree.status;
}

// Word labels are no pdf indexes and are passed over. With pdfCount 4 a node label of 4 sets a
// failure bit, which also stops the later node queries.
uint32_t KWS_TREE_CheckPdfIndexes(uint32_t pdfCount) {
    if (!Usable())
        return s_tree.status;
    for (uint32_t i = 0; i < s_tree.entries; ++i)
        if (IsNode(i) && s_tree.labels[i] >= pdfCount)
            s_tree.status |= KWS_BAD_CONTENT;
    return s_tree.status;
}

uint32_t KWS_TREE_GetKeywordN() {
    return Usable() ? s_tree.keywords : 0;
}
uint32_t KWS_TREE_GetTreeNodeN() {
    return Usable() ? s_tree.entries : 0;
}
uint32_t KWS_TREE_GetInitialNodeIndex() {
    return Usable() ? s_tree.initialNode : s_tree.nullNode;
}
int32_t KWS_TREE_GetNullNodeIndex() {
    return Usable() ? static_cast<int32_t>(s_tree.nullNode) : -1;
}

uint32_t KWS_TREE_GetPdfIndex(uint32_t node) {
    return Usable() && node < s_tree.entries ? s_tree.labels[node] : 65535u;
}

uint32_t KWS_TREE_GetSiblingNodeIndex(uint32_t node) {
    return Usable() && node < s_tree.entries ? s_tree.siblings[node] : s_tree.nullNode;
}

// A word label after the node sends the path back to the initial node to begin another word. With
// wordBase 4 and labels 1, 2, 5, node 0 leads to node 1, and node 1 to the initial node.
uint32_t KWS_TREE_GetNextNodeIndex(uint32_t node) {
    if (!Usable() || node + 1 >= s_tree.entries)
        return s_tree.nullNode;
    return s_tree.labels[node + 1] < s_tree.wordBase ? node + 1 : s_tree.initialNode;
}

int32_t KWS_TREE_IsEndNode(uint32_t node) {
    if (!Usable() || node + 1 >= s_tree.entries)
        return -1;
    return s_tree.labels[node + 1] >= s_tree.wordBase ? 1 : 0;
}

// With wordBase 4, a label 5 after the node means word 1; -1 also stands for a node inside a word.
int32_t KWS_TREE_GetWordIndex(uint32_t node) {
    if (!Usable() || node + 1 >= s_tree.entries)
        return -1;
    const uint16_t label = s_tree.labels[node + 1];
    return label >= s_tree.wordBase ? label - s_tree.wordBase : -1;
}

int32_t KWS_TREE_IsStartNode(uint32_t node) {
    if (!Usable() || node >= s_tree.entries)
        return -1;
    return s_tree.startNodes[node];
}
