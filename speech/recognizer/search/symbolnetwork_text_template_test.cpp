/*
 * Checks the text template loader and the superword loader by the phrases the network accepts
 * afterwards, and by the messages printed on the way. Each test writes its lexicon files first,
 * because the template load opens them while it reads the lines. Some tests also look at the graph
 * itself, from the current root through findChild, where the phrases alone wouldn't show how a
 * node is marked or shared.
 */
#include "search/symbolnetwork.h"

#include "search/symbolnetwork_test_util.h"

namespace {
using Phrases = std::vector<std::string>;
}

class TextTemplate : public LexiconTest {
protected:
    bool load(std::string const& text) {
        return m_network->loadFromTemplateFile(write("commands.tpl", text).c_str());
    }
};

TEST_F(TextTemplate, WordsAfterALexiconHangBelowItsSharedExit) {
    // One name ends in "\n" and the other in "\r\n"; both must come out as the same kind of word.
    write("names", "john\nmary\r\n");
    ASSERT_TRUE(load("# commands\ncall <names> now\nphone <names> later   # a comment\nstop\n"));
    // Two first words, two names and two last words give 2 x 2 x 2 = 8 phrases, though the
    // template pairs "call" only with "now". "stop" is the ninth.
    EXPECT_EQ((Phrases{"call john later", "call john now", "call mary later", "call mary now",
                       "phone john later", "phone john now", "phone mary later", "phone mary now", "stop"}),
              sortedPhrases());
    // Text-template lexicons carry the name as written: the lexicon calls reach them only as "L:".
    EXPECT_EQ(nullptr, m_network->findLexicon("names"));
    WNode* root = m_network->currentRoot();
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(WNode::TYPE_ROOT, root->getType());
    WNode* stop = root->findChild(m_dictionary.lookup("stop"));
    ASSERT_NE(nullptr, stop);
    EXPECT_TRUE(stop->isPhraseEnd());
    // The end of a phrase shows twice in the graph: as the mark on its last node and as the shared
    // leaf below it.
    EXPECT_EQ(m_network->leaf(), stop->findChild(m_dictionary.lookup("_LEAF")));
}

TEST_F(TextTemplate, TwoLinesSharingALexiconReadItsFileOnce) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(load("call <nobody> now\nphone <nobody> later\nstop\n"));
    std::string printed = testing::internal::GetCapturedStdout();
    // The exact comparison proves that the second line didn't try the file again, since that would
    // print the message twice.
    EXPECT_EQ(m_folder.File("/nobody") + " isn't opened\n", printed);
    // The load went on: the other lines are there, the empty lexicon leads nowhere.
    EXPECT_EQ((Phrases{"stop"}), phrases());
}

TEST_F(TextTemplate, LineEndingWithALexiconMarksItsExit) {
    write("names", "john\n");
    ASSERT_TRUE(load("call <names>\n"));
    WNode* call = m_network->currentRoot()->findChild(m_dictionary.lookup("call"));
    ASSERT_NE(nullptr, call);
    // The lexicon hangs below "call" as one node, with its words between that node and its exit.
    ASSERT_EQ(1u, call->children().size());
    CNode* lexicon = static_cast<CNode*>(call->children()[0]);
    EXPECT_EQ(WNode::TYPE_LEXICON, lexicon->getType());
    EXPECT_TRUE(lexicon->end->isPhraseEnd());
    // A mark on the entry node would accept "call" without a name.
    EXPECT_FALSE(lexicon->isPhraseEnd());
    EXPECT_EQ((Phrases{"call john"}), phrases());
}

TEST_F(TextTemplate, BlankLineBeforeACommentAcceptsTheEmptySentence) {
    ASSERT_TRUE(load("stop\n   # nothing to say\n#only a comment\n"));
    EXPECT_EQ((Phrases{"", "stop"}), sortedPhrases());
    EXPECT_TRUE(m_network->currentRoot()->isPhraseEnd());
}

TEST_F(TextTemplate, LexiconTwiceInARowMayFollowItselfAndTheWalkEnds) {
    write("names", "john\nmary\n");
    ASSERT_TRUE(load("<names> <names>\n"));
    WNode* root = m_network->currentRoot();
    ASSERT_EQ(1u, root->children().size());
    CNode* lexicon = static_cast<CNode*>(root->children()[0]);
    // The second token adds the lexicon as a child of its own exit, which makes a loop in the
    // graph.
    EXPECT_EQ(lexicon, lexicon->end->findChild(lexicon->entry()));
    // One pass or more; the listing stops at two.
    EXPECT_EQ((Phrases{"john", "john john", "john mary", "mary", "mary john", "mary mary"}), sortedPhrases());
}

TEST_F(TextTemplate, SuperwordsExpandIntoTheWordsOfTheirFirstDefinition) {
    testing::internal::CaptureStderr();
    ASSERT_TRUE(m_network->loadSuperWord(write("commands.wprn",
                                               "# superwords\n"
                                               "greeting ( hello | hi ) [ there ]\r\n"
                                               "   \t\n"
                                               "greeting stop\n"
                                               "leave go home # comment\n")
                                             .c_str()));
    // The line of blanks and a tab causes this message; the comment line gives none.
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("without a name"));
    // The second "greeting" line leaves no trace. The blank before "# comment" stays in the stored
    // definition, hence the space after "home".
    EXPECT_STREQ("greeting\t( hello | hi ) [ there ]\nleave\tgo home \n", m_network->superWords().pointer());
    ASSERT_TRUE(load("greeting\nleave now\n"));
    // Two greetings, each with or without "there", give four phrases, and "leave now" expands to
    // the fifth.
    EXPECT_EQ((Phrases{"go home now", "hello", "hello there", "hi", "hi there"}), sortedPhrases());
}

TEST_F(TextTemplate, RefusedTokensSkipTheirLineAndTheLoadGoesOn) {
    write("names", "john\n");
    testing::internal::CaptureStderr();
    // Three of the five lines are refused, each for its own reason: an empty lexicon name, a word
    // that is too long and a lexicon name that is too long.
    ASSERT_TRUE(load("call <> now\ncall " + tooLong() + "\nstop <names>\n<" + std::string(300, 'n') +
                     ">\nturn left\n"));
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, messages.find("<> refused"));
    EXPECT_NE(std::string::npos, messages.find("Word refused: " + tooLong()));
    EXPECT_NE(std::string::npos, messages.find("255"));
    EXPECT_EQ((Phrases{"stop john", "turn left"}), sortedPhrases());
    // Nothing of the refused lines is left in the tree.
    EXPECT_EQ(nullptr, m_network->currentRoot()->findChild(m_dictionary.lookup("call")));
}

TEST_F(TextTemplate, MissingFilesFailTheLoadWithTheirMessage) {
    std::string missing = m_folder.File("missing.tpl");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(m_network->loadFromTemplateFile(missing.c_str()));
    EXPECT_FALSE(m_network->loadSuperWord(m_folder.File("missing.wprn").c_str()));
    EXPECT_EQ(missing + " isn't opened\n" + m_folder.File("missing.wprn") + " isn't opened\n",
              testing::internal::GetCapturedStdout());
    // A template that can't be opened is given up before a root is created.
    EXPECT_EQ(nullptr, m_network->currentRoot());
}

TEST_F(TextTemplate, ASecondLoadReplacesTheRootAndReusesKnownLexicons) {
    write("names", "john\n");
    ASSERT_TRUE(load("call <names>\n"));
    write("names", "mary\n");
    ASSERT_TRUE(load("phone <names>\n"));
    // The file now says "mary", but the lexicon filled by the first load is still known, so "john"
    // stays. Only the root is new, which is why "call john" is gone.
    EXPECT_EQ((Phrases{"phone john"}), phrases());
}
