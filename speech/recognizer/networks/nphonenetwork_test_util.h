#pragma once
// For the tests: a phone set, a vocabulary and a grammar over it, stated in one line each, with
// the phone network of the grammar.
#include <gtest/gtest.h>

#include <string>

#include "networks/ndict_test_util.h"
#include "networks/nphonenetwork.h"
#include "networks/nstringnetwork.h"
#include "networks/nwordnetwork.h"

inline NLinkedList<NString> Tokens(std::string const& text) {
    return NString(text.c_str()).split(NString(" "), 0xFFFFFFFFu);
}

// A vocabulary, the word network of a grammar over it and its phone network.
struct Grammar {
    NTokenMap phones;
    NPronDict dict{nullptr};
    NWordNetwork words{nullptr};
    NPhoneNetwork network{nullptr, nullptr, nullptr};

    Grammar(std::string const& phoneNames, std::string const& vocabulary, std::string const& grammar) {
        BuildPhones(phones, phoneNames);
        dict.setPhoneSet(&phones);
        BuildWords(dict, vocabulary);
        NStringNetwork labels;
        labels.setScale(100.0f);
        EXPECT_TRUE(labels.loadRegex(Tokens(grammar), true)) << grammar;
        labels.expandNulls(NString(), EXACT, false, false);
        words.setDict(&dict);
        words = labels;
        network.setSymbolMap(&phones);
        network.setDict(&dict);
        network.setWordNetwork(&words);
    }
};
