// vrtool decode: every audio or feature file through the time-synchronous search over the
// recognition network of one grammar section, one "file TAB words" line per file, followed on
// request by the file's word segments, N best word sequences and word lattices. The beam comes
// from the engine's "search" section, so that what is measured is what the data set configures.
// With --section the files go through the configured decoder of a decode section instead.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/nconfig.h"
#include "frontend/tsacanal.h"
#include "networks/ngrammarsection.h"
#include "networks/nstatenetwork_sentences.h"
#include "networks/tsrecognitionnetwork.h"
#include "results/ndecoderresults.h"
#include "search/nshrtimesyncsearch.h"
#include "tools/vrtool_audio.h"
#include "tools/vrtool_commands.h"
#include "tools/vrtool_decode_results.h"
#include "tools/vrtool_decode_section.h"
#include "tools/vrtool_engine.h"

namespace {

// Histories kept per state for N-best lists and lattices when the grammar section asks for none.
constexpr unsigned int kLatticeHistories = 4;

struct DecodeArguments {
    std::string config, section, root, grammar;
    bool hasGrammar = false;
    std::vector<std::string> files;
    VrtoolDecodeOutputs outputs;
    // The configured decoder's section and its replaced keys.
    std::string decodeSection;
    std::vector<std::pair<std::string, std::string>> sets;
};

// KEY=VALUE with a key that is not empty.
bool Assignment(std::string const& text, std::vector<std::pair<std::string, std::string>>& sets) {
    const size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        return false;
    sets.push_back({text.substr(0, equals), text.substr(equals + 1)});
    return true;
}

// A count of 1 or more, all digits.
bool Count(char const* text, unsigned int& out) {
    const std::string digits = text;
    if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = static_cast<unsigned int>(std::stoul(digits));
    return out > 0;
}

bool Parse(int argc, char** argv, DecodeArguments& out) {
    for (int i = 0; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--config" && hasValue)
            out.config = argv[++i];
        else if (option == "--grammar-section" && hasValue)
            out.section = argv[++i];
        else if (option == "--section" && hasValue)
            out.decodeSection = argv[++i];
        else if (option == "--set" && hasValue) {
            if (!Assignment(argv[++i], out.sets))
                return false;
        } else if (option == "--root" && hasValue)
            out.root = argv[++i];
        else if (option == "--segments")
            out.outputs.segments = true;
        else if (option == "--nbest" && hasValue) {
            if (!Count(argv[++i], out.outputs.nbest))
                return false;
        } else if (option == "--lattice" && hasValue)
            out.outputs.latticeDir = argv[++i];
        else if (option == "--grammar" && hasValue && !out.hasGrammar) {
            out.grammar = argv[++i];
            out.hasGrammar = true;
        } else if (option.empty() || option[0] != '-')
            out.files.push_back(option);
        else
            return false;
    }
    // One form or the other: a grammar section with an optional grammar, or a decode section
    // with optional replaced keys.
    const bool configured = !out.decodeSection.empty();
    if (configured ? !out.section.empty() || out.hasGrammar : !out.sets.empty())
        return false;
    return !out.config.empty() && (configured || !out.section.empty()) && !out.files.empty();
}

// The words of the best path: each record's marker read through the dictionary; markers
// without a word (silences, convergent points) give none.
std::string Words(NSHRTimeSyncSearch const& search, NStateNetwork const& network, NPronDict const* dict) {
    std::string words;
    for (auto* e = search.bestPath().firstElement(); e != nullptr; e = e->m_pNext) {
        const std::string word = ResultWord(network, dict, e->m_tValue.state);
        if (!word.empty() && word != "sil")
            words += (words.empty() ? "" : " ") + word;
    }
    return words;
}

}  // namespace

int VrtoolDecode(int argc, char** argv) {
    DecodeArguments arguments;
    if (!Parse(argc, argv, arguments))
        return VrtoolCommandUsage("decode");
    if (!arguments.decodeSection.empty())
        return VrtoolDecodeSection({arguments.config, arguments.root, arguments.decodeSection, arguments.sets,
                                    arguments.files, arguments.outputs});
    NConfig engine;
    VrtoolLoadEngine(engine, arguments.config, arguments.root);
    const NGrammarSection section(engine, NString(arguments.section.c_str()));
    NConfigSection const& settings = engine.section("search");
    VrtoolCheckInputs(arguments.files);
    VrtoolDecodeOutputs const& outputs = arguments.outputs;
    if (!outputs.latticeDir.empty())
        VrtoolCheckLatticeDir(outputs.latticeDir);
    const std::unique_ptr<TSRecognitionNetwork> network =
        VrtoolGrammarNetwork(section, arguments.hasGrammar ? &arguments.grammar : nullptr);
    NStateNetwork const& states = *network->stateNetworkP();
    NDistribution const* models = network->acousticModelsP()->gmmP();
    const float scale = models->fixedPointScalesP()->logprobScale();
    const float beam = settings.fOpt("beam");
    if (!(beam > 0.0f) || beam * scale > 1.0e9f)
        Error::chuck("decode - the beam %g is not a positive log likelihood within range",
                     static_cast<double>(beam));
    const int margin = static_cast<int>(std::lrint(beam * scale));
    TSAcAnal analysis;
    VrtoolInitAnalysis(analysis, engine);
    NSHRTimeSyncSearch search;
    search.configure(models, &states, margin, 0, 65535, false);
    NDecoderResults results;
    if (outputs.any())
        search.configureHistories(true, true);
    if (outputs.needsLattice())
        search.enableLatticeDecoding(network->iNumHistories() > 0 ? network->iNumHistories()
                                                                  : kLatticeHistories);
    const NCompletionVector none;
    std::string output;
    for (std::string const& name : arguments.files) {
        search.start();
        VrtoolFrames(analysis, name, [&](NFrame const& frame) { search.processFrame(frame, none, 0); });
        search.stop();
        output += name + "\t" + Words(search, states, section.dictionary().dictP()) + "\n";
        if (!outputs.any())
            continue;
        results.configure(nullptr, section.dictionary().dictP(), &states, models, nullptr);
        results.setFrameLen(1.0f / analysis.get_framerate());
        results.setStateResults(search.bestPath());
        if (outputs.needsLattice())
            results.setStateResultsLattice(search.multiPath(margin));
        VrtoolDecodeResults(results, outputs, name, output);
    }
    std::fwrite(output.data(), 1, output.size(), stdout);
    return 0;
}
