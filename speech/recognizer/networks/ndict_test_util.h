#pragma once
// For the tests: a phone set and a dictionary stated in one line each.
#include <sstream>
#include <string>
#include <vector>

#include "networks/ndict.h"

// Names separated by blanks, numbered in order.
inline void BuildPhones(NTokenMap& map, std::string const& names) {
    std::istringstream in(names);
    std::vector<std::string> list;
    std::string name;
    while (in >> name)
        list.push_back(name);
    NArray<NString> array(static_cast<unsigned int>(list.size()));
    for (unsigned int i = 0; i < array.size(); ++i)
        array[i] = NString(list[i].c_str());
    map.build(array);
}

// Words as "orth=phones|phones;orth=..." appended in order; an empty pronunciation is allowed.
inline void BuildWords(NPronDict& dict, std::string const& words) {
    std::istringstream in(words);
    std::string entry;
    while (std::getline(in, entry, ';')) {
        const size_t equals = entry.find('=');
        NWord word(NString(entry.substr(0, equals).c_str()));
        std::istringstream prons(entry.substr(equals + 1));
        std::string pron;
        while (std::getline(prons, pron, '|'))
            word.addPron(dict.indexLookup(NString(pron.c_str()).split(NString(" "), 0xFFFFFFFFu)));
        if (entry.back() == '|')
            word.addPron(dict.indexLookup(NLinkedList<NString>()));
        dict.addWord(word);
    }
}
