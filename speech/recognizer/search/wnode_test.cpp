/*
 * Exercises the child list of the search nodes through small graphs built by hand: sharing and
 * order of children, linking of shared nodes, release, and the phrase-end bit. Roots, exits,
 * lexicons and leaves live on the stack while addChild(entry) makes word nodes on the heap, so a
 * wrong delete or a missed one would show under a memory checker.
 */
#include "search/wnode.h"

#include <gtest/gtest.h>

#include "search/dictionary.h"

namespace {
// Nodes keep pointers to these entries, so each test declares its Entries before its nodes and
// they are destroyed after them.
struct Entries {
    // Indices out of name order, so that sorting by index is visible.
    dic_entry call{const_cast<char*>("call"), nullptr, 5};
    dic_entry home{const_cast<char*>("home"), nullptr, 9};
    dic_entry office{const_cast<char*>("office"), nullptr, 2};
    dic_entry lexicon{const_cast<char*>("L:names"), nullptr, 7};
};

std::vector<int> indices(WNode const& node) {
    std::vector<int> out;
    for (WNode const* child : node.children())
        out.push_back(child->entry()->index);
    return out;
}
}  // namespace

TEST(WNode, SharedPrefixIsOneNodeAndChildrenStaySortedByIndex) {
    Entries e;
    WNode root(&e.call, WNode::TYPE_ROOT);
    WNode* call = root.addChild(&e.call);
    call->addChild(&e.home);
    call->addChild(&e.office);
    EXPECT_EQ(call, root.addChild(&e.call));
    EXPECT_EQ(call->findChild(&e.home), call->addChild(&e.home));
    EXPECT_EQ(1u, root.children().size());
    // Home (9) was added before office (2), yet office comes first.
    EXPECT_EQ((std::vector<int>{2, 9}), indices(*call));
    EXPECT_EQ(WNode::TYPE_WORD, call->getType());
    EXPECT_TRUE(WNode::ptr_less(call->children()[0], call->children()[1]));
    EXPECT_FALSE(WNode::ptr_less(call->children()[1], call->children()[0]));

    WNode* office = call->findChild(&e.office);
    call->removeChild(&e.office);  // unlinks only: the caller owns the node now
    EXPECT_EQ(nullptr, call->findChild(&e.office));
    delete office;
    EXPECT_EQ((std::vector<int>{9}), indices(*call));
    call->removeChild(&e.office);  // absent: nothing happens
    EXPECT_EQ(1u, call->children().size());
}

TEST(WNode, LinkingASharedNodeKeepsAnEqualIndexChild) {
    Entries e;
    WNode root(&e.call, WNode::TYPE_ROOT);
    CNode lexicon(&e.lexicon, WNode::TYPE_LEXICON);
    CNode other(&e.lexicon, WNode::TYPE_EXIT);
    EXPECT_EQ(&lexicon, root.addChild(&lexicon));
    // Both nodes carry the entry with index 7, so the first one linked stays, although the types
    // differ.
    EXPECT_EQ(&lexicon, root.addChild(&other));
    EXPECT_EQ(1u, root.children().size());
    EXPECT_EQ(1, lexicon.flag1);
    EXPECT_EQ(0, lexicon.flag2);
    EXPECT_EQ(nullptr, lexicon.end);
}

TEST(WNode, ReleasingFreesWordNodesButNeverSharedOnes) {
    Entries e;
    CNode exit(&e.lexicon, WNode::TYPE_EXIT);
    WNode leaf(&e.home, WNode::TYPE_LEAF);
    {
        WNode root(&e.call, WNode::TYPE_ROOT);
        WNode* call = root.addChild(&e.call);
        call->addChild(&exit);
        call->addChild(&e.office)->addChild(&leaf);
        // Deletes call and, through its destructor, office; the exit and the leaf below them are
        // only unlinked.
        root.FreeChildren();
        EXPECT_TRUE(root.children().empty());
        root.addChild(&e.call)->addChild(&exit);
    }  // the root's destructor frees its new word node; the exit and leaf live on
    exit.addChild(&e.home)->addChild(&leaf);
    EXPECT_EQ(1u, exit.children().size());
    // Needed before the scope ends, since the exit's destructor would leave the home node
    // allocated.
    exit.FreeChildren();  // an exit keeps its children until its owner frees them
    EXPECT_TRUE(exit.children().empty());
    EXPECT_EQ(WNode::TYPE_LEAF, leaf.getType());
}

TEST(WNode, PhraseEndMarkSitsAboveTheType) {
    Entries e;
    CNode exit(&e.lexicon, WNode::TYPE_EXIT);
    EXPECT_FALSE(exit.isPhraseEnd());
    // The type byte goes from 0x04 to 0x14, and the low four bits still read 4.
    exit.setPhraseEnd();
    EXPECT_TRUE(exit.isPhraseEnd());
    EXPECT_EQ(WNode::TYPE_EXIT, exit.getType());
    EXPECT_FALSE(exit.isWord());
}
