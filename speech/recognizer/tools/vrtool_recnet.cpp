// vrtool recnet: builds the recognition network of one grammar section of an engine
// configuration (its models, dictionary, word penalty and LM scale) from the section's grammar,
// a grammar text or a transcript, and prints its size; it can list word sequences the network
// accepts, save it as a precompiled grammar and export it as network text for the search.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/nconfig.h"
#include "base/nfile.h"
#include "models/nracmod.h"
#include "networks/npcgwriter.h"
#include "networks/nstatenetwork_sentences.h"
#include "networks/tsrecognitionnetwork.h"
#include "tools/vrtool_commands.h"
#include "tools/vrtool_engine.h"

namespace {

struct RecnetArguments {
    std::string config, section, root, grammar, transcript, pcg, exported;
    bool hasGrammar = false, hasTranscript = false, hasWords = false;
    unsigned int words = 0;
};

bool Parse(int argc, char** argv, RecnetArguments& out) {
    for (int i = 0; i < argc; ++i) {
        if (i + 1 >= argc)
            return false;
        const std::string option = argv[i];
        const char* value = argv[++i];
        if (option == "--config")
            out.config = value;
        else if (option == "--grammar-section")
            out.section = value;
        else if (option == "--root")
            out.root = value;
        else if (option == "--grammar" && !out.hasGrammar) {
            out.grammar = value;
            out.hasGrammar = true;
        } else if (option == "--transcript" && !out.hasTranscript) {
            out.transcript = value;
            out.hasTranscript = true;
        } else if (option == "--pcg")
            out.pcg = value;
        else if (option == "--export")
            out.exported = value;
        else if (option == "--words" && !out.hasWords) {
            const NString count(value);
            if (value[0] < '0' || value[0] > '9' || !count.checkUint(10))
                return false;
            out.words = count.touint(10);
            out.hasWords = true;
        } else
            return false;
    }
    return !out.config.empty() && !out.section.empty() && !(out.hasGrammar && out.hasTranscript);
}

bool Prefixed(NString const& text, char const* prefix, NString& rest) {
    if (!text.startswith(NString(prefix)))
        return false;
    rest = text.tail(static_cast<unsigned int>(std::strlen(prefix)));
    return true;
}

// The grammar form chosen by the text's prefix; a text without one is an unweighted regular
// expression.
void BuildFromText(TSRecognitionNetwork& network, NString const& text) {
    NString rest;
    if (Prefixed(text, "SLFFILE: ", rest))
        network.loadWordGrammar(rest);
    else if (Prefixed(text, "PCGFILE: ", rest))
        network.loadPrecompiledGrammar(rest);
    else if (Prefixed(text, "REGEX: ", rest))
        network.setForcedRegex(rest, true, false);
    else if (Prefixed(text, "WREGEX: ", rest))
        network.setForcedRegex(rest, true, true);
    else
        network.setForcedRegex(text, true, false);
}

// The section's own grammar: its text, or a word-grammar or precompiled file.
NString SectionGrammar(NConfigSection const& section, char const* name) {
    if (section.hasOpt("grammar_string"))
        return section.sOpt("grammar_string");
    if (section.hasOpt("grammar_file"))
        return NString("SLFFILE: ") + section.sOpt("grammar_file");
    if (section.hasOpt("recnet_file"))
        return NString("PCGFILE: ") + section.sOpt("recnet_file");
    Error::chuck("recnet - grammar section %s names no grammar and none was given", name);
}

// States with their mixtures and result markers, arcs with their fixed-point scores.
void Export(NStateNetwork const& network, std::string const& fileName) {
    NFile file(NString(fileName.c_str()), "w");
    file.printf("#\n# Header\n#\nVERSION=1.0\nSTART=%u\nEND=%u\nN=%u L=%u\n#\n# Nodes\n#\n",
                network.startNode(), network.endNode(), network.numNodes(), network.numArcs());
    for (unsigned int n = 0; n < network.numNodes(); ++n) {
        NStateNetNode const& node = network.node(n).content;
        file.printf("I=%-3u  G=%u", n, node.gmm);
        if (node.resultId != NStateNetwork::kNone)
            file.printf("  R=%u", node.resultId);
        file.printf("\n");
    }
    file.printf("#\n# Arcs\n#\n");
    for (unsigned int n = 0; n < network.numNodes(); ++n)
        for (unsigned int a = network.node(n).firstArc; a < network.node(n + 1).firstArc; ++a)
            file.printf("J=%-4u  S=%-3u  E=%-3u  a=%d\n", a, n, network.arc(a).to, network.arc(a).content);
}

}  // namespace

int VrtoolRecnet(int argc, char** argv) {
    RecnetArguments arguments;
    if (!Parse(argc, argv, arguments))
        return VrtoolCommandUsage("recnet");
    NConfig engine;
    VrtoolLoadEngine(engine, arguments.config, arguments.root);
    NConfigSection const& grammar = engine.section(arguments.section.c_str());
    NRAcousticModels models;
    models.initialize(engine.section(grammar.sOpt("acoustic_models")), true);
    NConfigSection const& words = engine.section(grammar.sOpt("dictionary"));
    TSDictionary dictionary;
    dictionary.loadPhoneSet(words.sOpt("phoneset_file"));
    dictionary.loadDictionary(words.sOpt("dict_file"));

    TSRecognitionNetwork network;
    network.useAcousticModels(models.operator->());
    network.useDictionary(&dictionary);
    network.setWordPenalty(grammar.fOpt("wordpenalty"));
    network.setLMScale(grammar.fOpt("lmscale"));
    const int histories = grammar.iOpt("enable_lattice");
    network.enableLatticeOutput(histories < 0 ? 0u : static_cast<unsigned int>(histories));
    if (arguments.hasTranscript)
        network.setForcedTranscript(NString(arguments.transcript.c_str()), true, true);
    else
        BuildFromText(network, arguments.hasGrammar ? NString(arguments.grammar.c_str())
                                                    : SectionGrammar(grammar, arguments.section.c_str()));

    NPhoneStateNetwork const& states = *network.stateNetworkP();
    std::string output =
        "states " + std::to_string(states.numNodes()) + "\narcs " + std::to_string(states.numArcs()) + "\n";
    if (arguments.hasWords) {
        output += "--\n";
        for (std::string const& sequence : AcceptedWordSequences(states, dictionary.dictP(), arguments.words))
            output += sequence + "\n";
    }
    if (!arguments.pcg.empty())
        WritePrecompiledGrammar(network, NString(arguments.pcg.c_str()));
    if (!arguments.exported.empty())
        Export(states, arguments.exported);
    std::fwrite(output.data(), 1, output.size(), stdout);
    return 0;
}
