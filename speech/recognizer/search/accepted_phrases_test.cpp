/*
 * Loads small template and superword files into a lexicon network and checks which phrases are
 * listed, in what order, and how the limit and superword definitions change the list.
 */
#include "search/accepted_phrases.h"

#include "search/symbolnetwork_test_util.h"

namespace {
using Phrases = std::vector<std::string>;
}

class AcceptedPhrases : public LexiconTest {};

TEST_F(AcceptedPhrases, NothingWithoutATree) {
    EXPECT_TRUE(phrases().empty());
}

TEST_F(AcceptedPhrases, DepthFirstInChildOrderUpToTheLimit) {
    // Children follow the dictionary's entry order (the ".dic" order here), not the template's.
    ASSERT_TRUE(m_network->loadFromTemplateFile(
        write("t.tpl", "turn right\nturn left\ncall home\ncall office\n").c_str()));
    EXPECT_EQ((Phrases{"call home", "call office", "turn left", "turn right"}), phrases());
    // The limit keeps the first phrases of the walk, not a selection, and 0 gives none.
    EXPECT_EQ((Phrases{"call home", "call office"}), phrases(2));
    EXPECT_TRUE(phrases(0).empty());
}

TEST_F(AcceptedPhrases, SuperwordsInsideSuperwordsAreWrittenOutAndDuplicatesListedOnce) {
    ASSERT_TRUE(m_network->loadSuperWord(write("t.wprn",
                                               "greeting ( hello | hi )\n"
                                               "welcome greeting [ there ] //note\n"
                                               "twice ( go | go )\n")
                                             .c_str()));
    // "twice home" leads to "go home" through both alternatives, yet it is listed once. "welcome"
    // gives two greetings, each with and without "there", so four phrases.
    ASSERT_TRUE(m_network->loadFromTemplateFile(write("t.tpl", "welcome\ntwice home\n").c_str()));
    EXPECT_EQ((Phrases{"go home", "hello", "hello there", "hi", "hi there"}), sortedPhrases());
}
