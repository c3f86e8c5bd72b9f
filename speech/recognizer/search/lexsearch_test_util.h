#pragma once
// For the lexicon search tests: a confusion map with one substitution, insertion and deletion cost
// over named phones (a match costs nothing), and a lexicon database of a dictionary and a text
// template loaded into a TSVMM2 from the test's own folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "base/nstring_std.h"
#include "search/tsvmm2.h"
#include "testing/temp_folder.h"

namespace lexsearch_test {

// The reference symbols the search aligns besides the phones: never paired with a recognised
// phone, deleted for free. "~" is the expected score, here the best one.
inline std::string FlatPhoneMap(std::vector<std::string> const& phones, float sub, float ins, float del) {
    char const* const kMarkers[] = {"!ENTER", "!EXIT", "sil"};
    constexpr float kNever = -100.0f;
    std::ostringstream text;
    text << phones.size() + 4 << ' ' << phones.size() << "  # reference, recognised\n";
    for (std::string const& phone : phones)
        text << phone << ' ';
    text << "!ENTER !EXIT sil ~\n";
    for (std::string const& rec : phones) {
        text << rec;
        for (std::string const& ref : phones)
            text << ' ' << (rec == ref ? 0.0f : sub);
        text << ' ' << kNever << ' ' << kNever << ' ' << kNever << " 0 " << ins << '\n';
    }
    for (std::size_t i = 0; i < phones.size(); ++i)
        text << del << ' ';
    for (std::size_t i = 0; i < std::size(kMarkers); ++i)
        text << "0 ";
    text << "0 0\n";
    for (std::size_t i = 0; i < phones.size() + 5; ++i)
        text << "-2 ";
    text << "\n1000\n";
    return text.str();
}

// Two phones. Recognised a against reference a -0.5, b against b -0.25, any other pair -3 (the
// markers -9); inserting a costs -2, b -2.5; deleting a phone -4, "!ENTER" -0.1, "!EXIT" -0.2,
// "sil" -0.3.
inline char const* const kTinyPhoneMap =
    "6 2\n"
    "a b !ENTER !EXIT sil ~\n"
    "a -0.5 -3 -9 -9 -9 -1 -2\n"
    "b -3 -0.25 -9 -9 -9 -1 -2.5\n"
    "-4 -4 -0.1 -0.2 -0.3 -1 0\n"
    "-2 -2 -2 -2 -2 -2 -2\n"
    "1000\n";

// A TSVMM2 over NAME.map, NAME.dic, an empty NAME.wprn and NAME.tpl in its own folder.
class LexiconFiles {
public:
    LexiconFiles(std::string const& map, std::string const& dictionary, std::string const& phrases)
        : m_folder("lexsearch_test") {
        write(".map", map);
        write(".dic", dictionary);
        write(".wprn", "");
        write(".tpl", phrases);
    }
    std::string path(char const* suffix) const { return m_folder.File(std::string("db") + suffix); }
    std::string folder() const { return m_folder.Path(); }
    // Initialises the searcher from the map and loads the text template.
    bool load(TSVMM2& vmm) const {
        return vmm.init(path(".map").c_str(), "KR", "") && vmm.loadDatabase(path(".tpl").c_str());
    }
    void write(char const* suffix, std::string const& text) const {
        std::ofstream(path(suffix), std::ios::binary) << text;
    }

private:
    test_support::CTempFolder m_folder;
};

// The N-best text of one recognised phone string.
inline std::string Search(TSVMM2& vmm, std::string const& phones, int nbest) {
    vmm.setRecognitionString(phones.c_str());
    vmm.match(nbest);
    const NString text = vmm.getResult();
    return ToStdString(text);
}

}  // namespace lexsearch_test
