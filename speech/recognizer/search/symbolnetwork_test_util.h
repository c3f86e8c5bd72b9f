/*
 * Sets up a small recognizer vocabulary for grammar tests and turns a loaded network into
 * comparable lists of phrases. SetUp works in a fixed order: the symbol map gets its phones, the
 * dictionary is initialised with that map and reads its words, and the network is created on the
 * dictionary last. A derived test then writes its grammar into the same folder, loads it through
 * m_network and checks the phrases, usually sorted so that the order of nodes in the graph doesn't
 * matter.
 */
#pragma once
// A lexicon search network over a real dictionary, read from a ".dic" in the test's own folder,
// with helpers that write template and lexicon files there and list the accepted phrases.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "search/accepted_phrases.h"
#include "search/dictionary.h"
#include "search/symbolmap.h"
#include "search/symbolnetwork.h"
#include "search/wnode.h"
#include "testing/temp_folder.h"

class LexiconTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT here ends SetUp and keeps the test body from running, so the tests may
        // use m_network without a null check.
        ASSERT_FALSE(m_folder.Path().empty());
        char const* phones[] = {"a", "e", "i", "o", "u", "k", "l", "m", "n", "t",   "h",
                                "r", "s", "p", "j", "f", "g", "d", "b", "w", "sil", "~"};
        IDX_TYPE index = 0;
        for (char const* phone : phones)
            m_symbols.InsertSym(phone, index++);
        ASSERT_TRUE(m_dictionary.init(&m_symbols, "KR", nullptr));
        ASSERT_TRUE(m_dictionary.read(write("words.dic", kWords).c_str()));
        m_network = std::make_unique<SymbolNetwork>(&m_dictionary, nullptr);
    }

    std::string write(std::string const& name, std::string const& text) {
        std::string path = m_folder.File(name);
        // The stream is a temporary, closed at the end of the statement, so the text is on disk
        // before a loader opens the path. Binary mode keeps "\r\n" as given, and a second write
        // under the same name replaces the content.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::vector<std::string> phrases(std::size_t limit = 1000) const {
        return acceptedPhrases(*m_network, limit);
    }
    std::vector<std::string> sortedPhrases() const {
        std::vector<std::string> all = phrases();
        std::sort(all.begin(), all.end());
        return all;
    }
    static std::vector<std::string> sorted(std::vector<std::string> all) {
        std::sort(all.begin(), all.end());
        return all;
    }
    static std::string tooLong() { return std::string(60, 'w'); }

    // Members are destroyed in reverse order, so the network goes before the dictionary and symbol
    // map it was built on.
    test_support::CTempFolder m_folder{"symbolnetwork_test"};
    SymbolMap m_symbols;
    Dictionary m_dictionary;
    std::unique_ptr<SymbolNetwork> m_network;

    static constexpr char const* kWords =
        "call k a l\nhome h o m\noffice o f i s\nphone f o n\nnow n a u\nlater l e i t a\n"
        "john j o n\nmary m e r i\nhello h e l o\nhi h a i\nthere t e a\nstop s t o p\n"
        "go g o\nturn t u r n\nleft l e f t\nright r a i t\nclean k l i n\nkitchen k i t i n\n";
};
