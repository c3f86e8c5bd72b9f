#pragma once
// For the model-set tests: the files of a small acoustic model set in the scratch root (phones
// a, b and sil, one three-state HMM each over nine one-Gaussian mixtures, monophone rules) and
// the configuration section that names them. Each file can be replaced to show one fault.
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/nconfig.h"
#include "models/nmodel_test_util.h"

struct ModelSetFiles {
    explicit ModelSetFiles(std::string const& tag, unsigned int mixtures = 9) : m_tag(tag) {
        Fixture model;
        for (unsigned int m = 0; m < mixtures; ++m) {
            const int v = static_cast<int>(m);
            model.gaussians.push_back({-10 * v, {v, -v}, {20 + v, 30 - v}});
            model.mixtures.push_back({{m, 0}});
        }
        files["phones"] = "3\na\nb\nsil\n";
        files["gmm"] = model.text();
        files["hmm"] = "a 3 0 2.0 1 2.0 2 2.0\nb 3 3 2.0 4 2.0 5 2.0\nsil 3 6 2.0 7 2.0 8 2.0\n";
        files["cgp"] = "a a\nb b\nsil sil\n";
    }
    ~ModelSetFiles() {
        for (auto const& file : files)
            std::remove(path(file.first).c_str());
    }
    ModelSetFiles(ModelSetFiles const&) = delete;
    ModelSetFiles& operator=(ModelSetFiles const&) = delete;

    std::string path(std::string const& name) const { return ScratchPath(m_tag + "_" + name); }

    // Writes every file and returns the section naming them; prepass names a file or is empty.
    NConfigSection section(std::string const& prepass = "") {
        for (auto const& file : files)
            WriteBytes(path(file.first), file.second);
        NConfigSection s("am");
        s.setOpt("phoneset_file", path("phones").c_str());
        s.setOpt("prepassgmm_ofile", prepass.empty() ? "" : path(prepass).c_str());
        s.setOpt("expansion", "TRIPHONE");
        s.setOpt("gmm_file", path("gmm").c_str());
        s.setOpt("hmm_file", path("hmm").c_str());
        s.setOpt("cgp_file", path("cgp").c_str());
        return s;
    }

    // The section's options as "key value" pairs in its reading order, with monophone rules.
    std::vector<std::pair<std::string, std::string>> monophoneOptions() {
        const NConfigSection am = section();
        std::vector<std::pair<std::string, std::string>> options;
        for (char const* key :
             {"phoneset_file", "prepassgmm_ofile", "expansion", "gmm_file", "hmm_file", "cgp_file"})
            options.push_back({key, am.sOpt(NString(key)).pointer()});
        options[2].second = "MONOPHONE";
        return options;
    }

    // The text with every path of these files written as "%s".
    std::string masked(std::string text) const {
        for (auto const& file : files) {
            const std::string p = path(file.first);
            for (size_t at = text.find(p); at != std::string::npos; at = text.find(p))
                text.replace(at, p.size(), "%s");
        }
        return text;
    }

    std::map<std::string, std::string> files;

private:
    std::string m_tag;
};
