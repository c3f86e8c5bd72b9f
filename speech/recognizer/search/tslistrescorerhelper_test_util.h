#pragma once
// For the list rescorer tests: a real grammar list (one lattice per word of a dictionary stated in
// a line) in the normal form and an identity symbol map over its phones, both in the scratch folder.
#include <unistd.h>

#include <sstream>
#include <string>

#include "base/nfile_test_util.h"
#include "networks/ndict_test_util.h"
#include "networks/ngrammararray.h"
#include "networks/nsymbolmap.h"
#include "networks/nwordlattices.h"
#include "networks/tspattern.h"
#include "search/tslistrescorerhelper.h"

struct RescoringGrammar {
    ScratchFile gmlFile;
    ScratchFile mapFile;
    TSPattern gml;
    TSSymbolMap map;

    // `phones` blank-separated, `words` as BuildWords takes them.
    RescoringGrammar(std::string const& tag, std::string const& phones, std::string const& words)
        : gmlFile(tag + "_" + std::to_string(::getpid()) + ".gml"),
          mapFile(tag + "_" + std::to_string(::getpid()) + ".map") {
        NTokenMap phoneSet;
        BuildPhones(phoneSet, phones);
        NPronDict dict(&phoneSet);
        BuildWords(dict, words);
        NGrammarArray array(phoneSet);
        AppendWordLattices(dict, array);
        array.write(gmlFile.name());
        gml.load(gmlFile.name());
        std::istringstream in(phones);
        std::string identity, phone;
        while (in >> phone)
            identity += phone + "\t" + phone + "\n";
        WriteBytes(mapFile.path, identity);
        map.load(mapFile.name());
    }

    void attach(TSListRescorerHelper& helper) const {
        helper.setGml(gml);
        helper.setSymbolMap(map);
    }
};
