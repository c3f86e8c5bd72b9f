/*
 * Edits lexicons in a SymbolNetwork and checks the result through the node graph, the phrases it
 * yields and the text printed on stdout or stderr. Lexicon and template files are written to the
 * fixture's folder first, then loaded or synced, and the words are read back by walking from a
 * lexicon's node to its exit. The network and the dictionary are shared fixture state, so a test's
 * steps build on one another and their order matters. The last tests cover a network with no
 * dictionary and one whose dictionary is attached a second time.
 */
#include "search/symbolnetwork.h"

#include "search/symbolnetwork_test_util.h"

namespace {
using Phrases = std::vector<std::string>;

// One tree "main": call <contacts> now, with the lexicon read from a file beside the template.
char const* const kContactsTemplate =
    "<LEXICON><L tag=\"contacts\" file=\"contacts.txt\"/></LEXICON>\n"
    "<GRAMMAR/>\n"
    "<main><NL>call <L>contacts</L> now</NL></main>\n";
}  // namespace

class LexiconOperations : public LexiconTest {
protected:
    // The contacts file has to be written before the load, because loading the template reads it.
    // A failed ASSERT_TRUE returns from this helper only, so the calling test would still carry
    // on.
    void loadContacts(std::string const& contacts) {
        write("contacts.txt", contacts);
        ASSERT_TRUE(m_network->loadFromXMLTemplateFile(write("main.xml", kContactsTemplate).c_str()));
    }
    // The word texts of every phrase of a lexicon, walked from its node to its exit.
    static void lexiconPhrases(WNode const* node, WNode const* exit, std::string prefix, Phrases& out) {
        // A phrase ends wherever the exit is a child, and the exit may stand beside further words:
        // with "call" and "call home" stored, the "call" node has both the exit and "home" below
        // it. The walk does not go past the exit, so words that follow the lexicon in a tree stay
        // out of the list.
        for (WNode const* child : node->children()) {
            if (child == exit)
                out.push_back(prefix);
            else
                lexiconPhrases(child, exit, prefix + (prefix.empty() ? "" : " ") + child->entry()->name, out);
        }
    }
    // Returns the phrases sorted, so expected lists have to be in sorted order too. An unknown
    // name gives the same empty list as an empty lexicon; tests that must tell them apart ask
    // findLexicon.
    Phrases lexiconPhrasesOf(char const* name) {
        CNode* node = m_network->findLexicon(name);
        Phrases out;
        if (node)
            lexiconPhrases(node, node->end, "", out);
        return sorted(out);
    }
};

TEST_F(LexiconOperations, CreateOnceAndEitherNameFormReachesTheSameLexicon) {
    EXPECT_TRUE(m_network->createLexicon("x"));
    EXPECT_FALSE(m_network->createLexicon("x"));
    EXPECT_FALSE(m_network->createLexicon("L:x"));
    CNode* lexicon = m_network->findLexicon("x");
    ASSERT_NE(nullptr, lexicon);
    EXPECT_EQ(lexicon, m_network->findLexicon("L:x"));
    EXPECT_STREQ("L:x", lexicon->entry()->name);
    EXPECT_EQ(WNode::TYPE_LEXICON, lexicon->getType());
    ASSERT_NE(nullptr, lexicon->end);
    EXPECT_EQ(WNode::TYPE_EXIT, lexicon->end->getType());
    // The exit exists but is not linked yet: a new lexicon holds no phrase at all, which differs
    // from holding the empty phrase.
    EXPECT_TRUE(lexicon->children().empty());

    EXPECT_TRUE(m_network->destroyLexicon("L:x"));
    EXPECT_EQ(nullptr, m_network->findLexicon("x"));
    EXPECT_FALSE(m_network->destroyLexicon("x"));
    EXPECT_NE(nullptr, m_dictionary.lookup("L:x"));  // the entry stays
    // Creating it again has to work although the dictionary still holds the "L:x" entry, so an
    // existing entry alone must not count as an existing lexicon.
    EXPECT_TRUE(m_network->createLexicon("x"));
}

TEST_F(LexiconOperations, SharedPrefixesShareOneNode) {
    ASSERT_TRUE(m_network->createLexicon("places"));
    EXPECT_TRUE(m_network->addWord2Lexicon("places", "call home", nullptr));
    EXPECT_TRUE(m_network->addWord2Lexicon("places", "call office", nullptr));
    // Tab, carriage return and newline separate words as a blank does, so this is "call home"
    // again. A duplicate succeeds without adding a node, which leaves one "call" with two
    // children.
    EXPECT_TRUE(m_network->addWord2Lexicon("places", "call\thome\r\n", nullptr));
    CNode* lexicon = m_network->findLexicon("places");
    ASSERT_EQ(1u, lexicon->children().size());
    EXPECT_EQ(2u, lexicon->children()[0]->children().size());
    EXPECT_EQ((Phrases{"call home", "call office"}), lexiconPhrasesOf("places"));
}

TEST_F(LexiconOperations, PhraseWithoutWordsIsTheEmptyPhrase) {
    ASSERT_TRUE(m_network->createLexicon("x"));
    EXPECT_TRUE(m_network->addWord2Lexicon("x", " \t ", nullptr));
    CNode* lexicon = m_network->findLexicon("x");
    ASSERT_EQ(1u, lexicon->children().size());
    // The exit hangs directly below the lexicon node, so a path can cross the lexicon without
    // taking a word.
    EXPECT_EQ(lexicon->end, lexicon->children()[0]);

    // Three lines give two phrases: the blank and the empty line leave a single empty phrase,
    // which sorts before "home".
    write("blank.txt", "   \n\nhome\n");
    EXPECT_TRUE(m_network->syncLexicon("x", m_folder.File("blank.txt").c_str()));
    EXPECT_EQ((Phrases{"", "home"}), lexiconPhrasesOf("x"));
}

TEST_F(LexiconOperations, ResetKeepsWhatFollowsTheLexiconInATree) {
    loadContacts("john\nmary\n");
    EXPECT_EQ((Phrases{"call john now", "call mary now"}), sortedPhrases());
    EXPECT_TRUE(m_network->resetLexicon("contacts"));
    // With nothing between the lexicon node and its exit, no path reaches the end of the tree. The
    // next add makes "now" reachable again, which shows that the link behind the exit outlived the
    // reset.
    EXPECT_TRUE(phrases().empty());
    EXPECT_TRUE(m_network->addWord2Lexicon("L:contacts", "hello", nullptr));
    EXPECT_EQ((Phrases{"call hello now"}), phrases());
    EXPECT_FALSE(m_network->resetLexicon("nobody"));
}

TEST_F(LexiconOperations, SyncReadsTheRegisteredDefaultFileRelativeToTheTemplate) {
    loadContacts("john\n");
    write("contacts.txt", "mary\nhome\n");
    EXPECT_TRUE(m_network->syncLexicon("contacts", nullptr));  // the file the template named
    // Sync replaces the content instead of adding to it: "john" is gone.
    EXPECT_EQ((Phrases{"home", "mary"}), lexiconPhrasesOf("contacts"));
    write("other.txt", "office\n");
    EXPECT_TRUE(m_network->syncLexicon("contacts", "other.txt"));
    EXPECT_EQ((Phrases{"office"}), lexiconPhrasesOf("contacts"));
    m_network->registerDefaultLexFile("contacts", "other.txt");
    m_network->registerDefaultLexFile("nobody", "other.txt");  // no such lexicon: ignored
    // New content tells the two files apart: a sync that still used contacts.txt would give "home"
    // and "mary".
    write("other.txt", "stop\n");
    EXPECT_TRUE(m_network->syncLexicon("contacts", nullptr));
    EXPECT_EQ((Phrases{"stop"}), lexiconPhrasesOf("contacts"));
}

TEST_F(LexiconOperations, SyncWithoutAnyFileEmptiesAndFails) {
    ASSERT_TRUE(m_network->createLexicon("x"));
    ASSERT_TRUE(m_network->addWord2Lexicon("x", "home", nullptr));
    // No file was ever registered for a lexicon made by createLexicon. The old content is dropped
    // even though the call fails, so a caller cannot count on "home" surviving.
    EXPECT_FALSE(m_network->syncLexicon("x", nullptr));
    EXPECT_TRUE(m_network->findLexicon("x")->children().empty());
    EXPECT_FALSE(m_network->syncLexicon("nobody", nullptr));
}

TEST_F(LexiconOperations, LexiconFileThatCannotBeOpenedFailsWithItsMessage) {
    ASSERT_TRUE(m_network->createLexicon("x"));
    std::string missing = m_folder.File("missing.txt");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(m_network->syncLexicon("x", missing.c_str()));
    EXPECT_EQ(missing + " isn't opened\n", testing::internal::GetCapturedStdout());
    EXPECT_TRUE(m_network->findLexicon("x")->children().empty());
}

TEST_F(LexiconOperations, ChangeRootFindsTreesButNotTheTextTemplateRoot) {
    loadContacts("john\n");
    WNode* main = m_network->currentRoot();
    ASSERT_NE(nullptr, main);
    EXPECT_STREQ("T:main", main->entry()->name);
    EXPECT_TRUE(m_network->changeRoot("main"));
    EXPECT_TRUE(m_network->changeRoot("T:main"));
    // Loading a text template switches the current root but keeps the tree "main", which is why
    // the same node can be selected again below.
    ASSERT_TRUE(m_network->loadFromTemplateFile(write("words.tpl", "stop\n").c_str()));
    EXPECT_STREQ("_ROOT", m_network->currentRoot()->entry()->name);
    testing::internal::CaptureStderr();
    // A failed change leaves the current root as it was.
    EXPECT_FALSE(m_network->changeRoot("_ROOT"));
    EXPECT_EQ("There is no root node (_ROOT)\n", testing::internal::GetCapturedStderr());
    EXPECT_STREQ("_ROOT", m_network->currentRoot()->entry()->name);
    EXPECT_TRUE(m_network->changeRoot("main"));
    EXPECT_EQ(main, m_network->currentRoot());
}

TEST_F(LexiconOperations, SuperwordDefinitionIsNeverReplaced) {
    ASSERT_TRUE(m_network->createLexicon("x"));
    EXPECT_TRUE(m_network->addWord2Lexicon("x", "greeting", "( hello | hi )"));
    dic_entry* greeting = m_dictionary.lookup("greeting");
    ASSERT_NE(nullptr, greeting);
    ASSERT_NE(nullptr, greeting->lattice);
    NSearchLattice* lattice = greeting->lattice;
    // The call succeeds because the phrase is accepted, but the new definition "stop" is ignored:
    // entry and lattice keep their addresses, and the phrase is not stored twice.
    EXPECT_TRUE(m_network->addWord2Lexicon("x", "greeting", "stop"));
    EXPECT_EQ(greeting, m_dictionary.lookup("greeting"));
    EXPECT_EQ(lattice, greeting->lattice);
    EXPECT_EQ((Phrases{"greeting"}), lexiconPhrasesOf("x"));
}

TEST_F(LexiconOperations, DestroyingALexiconThatATreeUsesIsRefused) {
    loadContacts("john\n");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(m_network->destroyLexicon("contacts"));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("L:contacts"));
    EXPECT_EQ((Phrases{"call john now"}), phrases());
}

TEST_F(LexiconOperations, RefusedInputChangesNothing) {
    ASSERT_TRUE(m_network->createLexicon("x"));
    ASSERT_TRUE(m_network->addWord2Lexicon("x", "home", nullptr));

    testing::internal::CaptureStdout();
    EXPECT_FALSE(m_network->addWord2Lexicon("nobody", "home", nullptr));
    EXPECT_EQ("LexTag: nobody\n", testing::internal::GetCapturedStdout());

    // A word the dictionary refuses skips its whole phrase: no half phrase is left.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(m_network->addWord2Lexicon("x", ("call " + tooLong()).c_str(), nullptr));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("phrase skipped"));
    EXPECT_EQ((Phrases{"home"}), lexiconPhrasesOf("x"));

    // Keys are limited to 255 characters, prefix included.
    std::string longest(253, 'n');
    // "L:" takes two characters, so 253 + 2 = 255 just fits and 254 + 2 = 256 is refused. The
    // capture spans all the calls up to the check, so one message naming the limit satisfies it.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(m_network->createLexicon(longest.c_str()));
    EXPECT_FALSE(m_network->createLexicon((longest + "n").c_str()));
    EXPECT_EQ(nullptr, m_network->findLexicon((longest + "n").c_str()));
    EXPECT_FALSE(m_network->changeRoot(std::string(300, 't').c_str()));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("255"));
    EXPECT_NE(nullptr, m_network->findLexicon(("L:" + longest).c_str()));
}

TEST(SymbolNetworkWithoutDictionary, RefusesEveryLoadAndLexiconCall) {
    SymbolNetwork network;
    EXPECT_EQ(nullptr, network.leaf());
    EXPECT_EQ(nullptr, network.currentRoot());
    EXPECT_FALSE(network.loadDictionary("words.dic"));
    EXPECT_FALSE(network.loadSuperWord("words.wprn"));
    EXPECT_FALSE(network.loadFromTemplateFile("words.tpl"));
    EXPECT_FALSE(network.loadFromXMLTemplateFile("words.xml"));
    EXPECT_FALSE(network.createLexicon("x"));
    // Unlike the loads, read and write report success even without a dictionary.
    EXPECT_TRUE(network.read("any"));
    EXPECT_TRUE(network.write("any"));
}

TEST_F(LexiconTest, AttachingTheDictionaryMakesTheLeafOfItsLeafEntry) {
    WNode* leaf = m_network->leaf();
    ASSERT_NE(nullptr, leaf);
    EXPECT_EQ(WNode::TYPE_LEAF, leaf->getType());
    EXPECT_EQ(m_dictionary.lookup("_LEAF"), leaf->entry());
    // Gives the network a root first; otherwise the null root after the second setDictionary would
    // prove nothing.
    ASSERT_TRUE(m_network->loadFromTemplateFile(write("words.tpl", "stop\n").c_str()));
    // A dictionary attached anew starts an empty network.
    EXPECT_TRUE(m_network->setDictionary(&m_dictionary));
    EXPECT_EQ(nullptr, m_network->currentRoot());
    ASSERT_NE(nullptr, m_network->leaf());
    EXPECT_EQ(m_dictionary.lookup("_LEAF"), m_network->leaf()->entry());
}
