/*
 * Keeps each node's children in a vector sorted by entry index. Lookup, insertion and removal all
 * start with the same binary search, then check whether the slot it gives holds an equal index.
 * Inserting at that slot keeps the order that the next search relies on.
 */
#include "search/wnode.h"

#include <algorithm>

#include "search/dictionary.h"

WNode::WNode(dic_entry* entry, unsigned char type) : m_type(type), m_pEntry(entry) {}

WNode::~WNode() {
    if (getType() != TYPE_EXIT)
        FreeChildren();
}

std::size_t WNode::position(int index) const {
    // With child indices 2, 5 and 9, index 5 gives slot 1, 7 gives slot 2 and 10 gives 3, one past
    // the end.
    auto at = std::lower_bound(m_children.begin(), m_children.end(), index,
                               [](WNode const* child, int i) { return child->m_pEntry->index < i; });
    return static_cast<std::size_t>(at - m_children.begin());
}

WNode* WNode::childAt(std::size_t at, int index) const {
    // The bound is tested first because position() returns size() when every child's index is
    // lower.
    return at < m_children.size() && m_children[at]->m_pEntry->index == index ? m_children[at] : nullptr;
}

WNode* WNode::addChild(dic_entry* entry) {
    std::size_t at = position(entry->index);
    if (WNode* held = childAt(at, entry->index))
        return held;
    WNode* child = new WNode(entry);
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(at), child);
    return child;
}

WNode* WNode::addChild(WNode* node) {
    std::size_t at = position(node->m_pEntry->index);
    if (WNode* held = childAt(at, node->m_pEntry->index))
        return held;
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(at), node);
    return node;
}

WNode* WNode::findChild(dic_entry const* entry) const {
    return childAt(position(entry->index), entry->index);
}

void WNode::removeChild(dic_entry const* entry) {
    std::size_t at = position(entry->index);
    if (childAt(at, entry->index))
        m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(at));
}

void WNode::FreeChildren() {
    // Deleting a word child runs its own destructor, which frees the word nodes below it in turn
    // and stops at shared ones.
    for (WNode* child : m_children)
        if (child->isWord())
            delete child;
    m_children.clear();
}

bool WNode::ptr_less(WNode const* a, WNode const* b) {
    return a->m_pEntry->index < b->m_pEntry->index;
}

CNode::CNode(dic_entry* entry, unsigned char type) : WNode(entry, type) {}

CNode::~CNode() {
    delete[] text;
}
