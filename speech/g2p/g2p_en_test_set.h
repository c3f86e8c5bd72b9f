#pragma once
// A small English model set for the converter's tests, written into a folder of the test's root.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <string>

#include "g2p/g2p_en_writer.h"
#include "g2p/g2p_test_files.h"

namespace OSAC {

inline HashEntry Entry(const std::string& word, const std::string& phones) {
    HashEntry entry{word, {{}}};
    EXPECT_TRUE(EnglishPhoneNumbers(phones, &entry.pronunciations[0])) << phones;
    return entry;
}

// `count` times the phone, blank-separated.
inline std::string Phones(const std::string& phone, int count) {
    std::string phones = phone;
    for (int i = 1; i < count; ++i)
        phones += " " + phone;
    return phones;
}

inline std::vector<LtsTreeLayout> OneLeafTrees(
    const std::vector<std::pair<std::string, std::string>>& letters) {
    std::vector<LtsTreeLayout> trees;
    for (const auto& letter : letters)
        trees.push_back({letter.first, {letter.second}, {}});
    return trees;
}

// Family 1 knows SMITH; family 2 READ with a second pronunciation; family 3 the words of the
// examples, HELLO with an alternate, and WORLD in its second main part only. The default model
// gives one phone a letter; the alternate models of family 2 predict READ as its lexicon does.
inline EnglishModelSet SmallEnglishSet() {
    EnglishModelSet set;
    set.lexicons["5_surname.1.hash"] = {Entry("SMITH", "s< m< ih1 th>")};
    set.lexicons["5_pos.1.hash"] = {Entry("READ", "r> iy1 d>")};
    set.lexicons["5_pos.2.hash"] = {Entry("READ", "r> eh1 d>")};
    set.lexicons["5_main.1.1.hash"] = {Entry("HELLO", "hh> ah0 l> ow1"),
                                       Entry("THREE", "th< r> iy1"),
                                       Entry("POINT", "p< oy1 n> t>"),
                                       Entry("FIVE", "f< ay1 v>"),
                                       Entry("MISTER", "m< ih1 s< t< ahr0"),
                                       Entry("MISSES", "m< ih1 s< ih0 z>"),
                                       Entry("N", "eh1 n>"),
                                       Entry("B", "b< iy1"),
                                       Entry("C", "s< iy1"),
                                       Entry("TWO", "t< uw1"),
                                       Entry("LONG", Phones("aar0", 30)),
                                       Entry("WIDE", Phones("aar0", 20))};
    // WIDE: four pronunciations of 99 characters, more than the 400-byte phone buffer holds.
    set.lexicons["5_main.3.hash"] = {Entry("WIDE", Phones("aar1", 20))};
    set.lexicons["5_main.4.hash"] = {Entry("WIDE", Phones("aar2", 20))};
    set.lexicons["5_main.1.2.hash"] = {Entry("WORLD", "w> ahr1 l> d>")};
    set.lexicons["5_main.2.hash"] = {Entry("HELLO", "hh> eh0 l> ow1"), Entry("TWO", "t< uw1"),
                                     Entry("WIDE", Phones("ahr0", 20))};
    set.models["5_nr_main.1.lts"] =
        OneLeafTrees({{"Z", "z<"}, {"O", "ow1"}, {"R", "r>"}, {"K", "k<"}, {"X", "k<_s<"}});
    const std::vector<LtsTreeLayout> read =
        OneLeafTrees({{"R", "r>"}, {"E", "iy1"}, {"A", "#"}, {"D", "d>"}});
    set.models["5_pos.3.lts"] = read;
    set.models["5_pos.4.lts"] = read;
    return set;
}

// The folder "<root>/g2p/EN" with the small set; returns the root.
inline std::string SmallEnglishRoot(const std::string& name) {
    const std::string root = G2pScratch() + "/" + name;
    for (const std::string& dir : {root, root + "/g2p", root + "/g2p/EN"})
        mkdir(dir.c_str(), 0755);
    std::string error;
    EXPECT_TRUE(WriteEnglishModels(root + "/g2p/EN", SmallEnglishSet(), &error)) << error;
    return root;
}

}  // namespace OSAC
