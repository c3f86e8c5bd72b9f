#pragma once
// The nodes of the lexicon search graph: word tries over dictionary entries that share the tree
// roots, the named lexicons with their exits, the base grammars and the one sentence-end leaf.
// Children stay sorted by their entries' index, so a lexicon or a tree is a trie in which repeated
// words at one place share a node.
#include <cstddef>
#include <vector>

struct dic_entry;

class WNode {
public:
    // Node types (the low four bits of the type byte).
    enum : unsigned char {
        TYPE_WORD = 0,
        TYPE_ROOT = 1,
        TYPE_LEAF = 2,
        TYPE_LEXICON = 3,
        TYPE_EXIT = 4,
        TYPE_WORD_ALT = 5,
        TYPE_GRAMMAR = 6,
    };
    // Set on the last node of every text-template line.
    static constexpr unsigned char PHRASE_END = 0x10;

    explicit WNode(dic_entry* entry, unsigned char type = TYPE_WORD);
    // Word-node children go with their parent; shared children (roots, leaf, lexicons, exits,
    // grammars) are never released through a parent. An exit keeps its children for its owner.
    ~WNode();
    WNode(WNode const&) = delete;
    WNode& operator=(WNode const&) = delete;

    unsigned char getType() const { return m_type & 0x0F; }
    bool isPhraseEnd() const { return (m_type & PHRASE_END) != 0; }
    void setPhraseEnd() { m_type |= PHRASE_END; }
    dic_entry* entry() const { return m_pEntry; }
    std::vector<WNode*> const& children() const { return m_children; }
    // Word nodes (types 0 and 5) belong to their single parent; every other type is shared.
    bool isWord() const { return getType() == TYPE_WORD || getType() == TYPE_WORD_ALT; }

    // The child for that entry: the existing one of the same entry index, else a new word node.
    WNode* addChild(dic_entry* entry);
    // Links a shared node; when a child of the same entry index exists, that child is the result
    // and the given node stays unlinked.
    WNode* addChild(WNode* node);
    WNode* findChild(dic_entry const* entry) const;
    void removeChild(dic_entry const* entry);
    void FreeChildren();

    static bool ptr_less(WNode const* a, WNode const* b);

private:
    // The first child whose entry index is not below the given one.
    std::size_t position(int index) const;
    WNode* childAt(std::size_t at, int index) const;

    unsigned char m_type;
    dic_entry* m_pEntry;
    std::vector<WNode*> m_children;
};

// Lexicon node, lexicon exit and base-grammar node: a node with the far end of what it starts.
class CNode : public WNode {
public:
    CNode(dic_entry* entry, unsigned char type);
    ~CNode();
    CNode(CNode const&) = delete;
    CNode& operator=(CNode const&) = delete;

    // The exit of a lexicon node, the last node of a base grammar; null on an exit.
    WNode* end = nullptr;
    unsigned char flag1 = 1;
    unsigned char flag2 = 0;
    char* text = nullptr;
};
