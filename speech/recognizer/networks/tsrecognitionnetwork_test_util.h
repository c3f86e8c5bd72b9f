#pragma once
// For the builder tests: a small model set (phones a, b, sil; three states each; scale 2^10), a
// dictionary over its phone set, and a builder joined to both.
#include <memory>
#include <string>

#include "base/nfile_test_util.h"
#include "models/nmodelset_test_util.h"
#include "models/nracmod.h"
#include "networks/tsrecognitionnetwork.h"

struct BuilderInputs {
    // Words "ab", "ba", "aa" and "sil" unless given; lines "word TAB phones", sorted. A model
    // text in `gmm` replaces the fixture's mixtures.
    explicit BuilderInputs(std::string const& tag, bool prepass = false,
                           std::string const& words = "aa\ta a\nab\ta b\nba\tb a\nsil\tsil\n",
                           std::string const& gmm = "")
        : files(tag) {
        if (!gmm.empty())
            files.files["gmm"] = gmm;
        NConfigSection section = files.section(prepass ? "gmm" : "");
        // The files' rules are monophones.
        section.setOpt("expansion", "MONOPHONE");
        models.initialize(section, false);
        WriteBytes(files.path("dict"), words);
        dictionary.loadPhoneSet(NString(files.path("phones").c_str()));
        dictionary.loadDictionary(NString(files.path("dict").c_str()));
    }
    ~BuilderInputs() { std::remove(files.path("dict").c_str()); }

    // A fresh builder over these models and this dictionary.
    std::unique_ptr<TSRecognitionNetwork> builder() const {
        std::unique_ptr<TSRecognitionNetwork> network(new TSRecognitionNetwork);
        network->useAcousticModels(models.operator->());
        network->useDictionary(&dictionary);
        return network;
    }

    ModelSetFiles files;
    NRAcousticModels models;
    TSDictionary dictionary;
};
