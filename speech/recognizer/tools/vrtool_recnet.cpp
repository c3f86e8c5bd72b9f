// vrtool recnet: builds the recognition network of one grammar section of an engine
// configuration (its models, dictionary, word penalty and LM scale) from the section's grammar,
// a grammar text or a transcript, and prints its size; it can list word sequences the network
// accepts, save it as a precompiled grammar and export it as network text for the search.
#include <cstdio>
#include <memory>
#include <string>

#include "base/nconfig.h"
#include "base/nfile.h"
#include "networks/ngrammarsection.h"
#include "networks/npcgwriter.h"
#include "networks/nstatenetwork_sentences.h"
#include "networks/tsrecognitionnetwork.h"
#include "networks/tsrecognitionnetwork_text.h"
#include "tools/vrtool_commands.h"
#include "tools/vrtool_engine.h"

namespace {

// The has flags record that an option was given, so an empty text after --grammar or --transcript
// still counts. The other strings treat empty as not given.
struct RecnetArguments {
    std::string config, section, root, grammar, transcript, pcg, exported;
    bool hasGrammar = false, hasTranscript = false, hasWords = false;
    unsigned int words = 0;
};

// Options are read in pairs, so a name with no value after it fails. A second --grammar,
// --transcript or --words misses its guarded branch and lands in the final else, which fails too;
// for the remaining options the last value wins.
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
            // The first-character test turns away an empty value, a sign or a leading space before
            // the number is converted.
            if (value[0] < '0' || value[0] > '9' || !count.checkUint(10))
                return false;
            out.words = count.touint(10);
            out.hasWords = true;
        } else
            return false;
    }
    // A grammar text and a transcript exclude each other; giving neither is valid and leaves the
    // section's own grammar in use.
    return !out.config.empty() && !out.section.empty() && !(out.hasGrammar && out.hasTranscript);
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
    // The arcs of node n run from its firstArc up to the firstArc of node n + 1, so the network
    // must hold one entry past the last node. With firstArc values 0, 2 and 3, node 0 owns arcs 0
    // and 1 and node 1 owns arc 2.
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
    const NGrammarSection section(engine, NString(arguments.section.c_str()));
    std::unique_ptr<TSRecognitionNetwork> built;
    if (arguments.hasTranscript) {
        built = section.builder();
        built->setForcedTranscript(NString(arguments.transcript.c_str()), true, true);
    } else {
        // A null pointer means that --grammar was not given, which is different from an empty
        // grammar text.
        built = VrtoolGrammarNetwork(section, arguments.hasGrammar ? &arguments.grammar : nullptr);
    }
    TSRecognitionNetwork& network = *built;

    NPhoneStateNetwork const& states = *network.stateNetworkP();
    std::string output =
        "states " + std::to_string(states.numNodes()) + "\narcs " + std::to_string(states.numArcs()) + "\n";
    // The flag is tested rather than the count, so --words 0 still prints the separator line.
    if (arguments.hasWords) {
        output += "--\n";
        for (std::string const& sequence :
             AcceptedWordSequences(states, section.dictionary().dictP(), arguments.words))
            output += sequence + "\n";
    }
    if (!arguments.pcg.empty())
        WritePrecompiledGrammar(network, NString(arguments.pcg.c_str()));
    if (!arguments.exported.empty())
        Export(states, arguments.exported);
    // The report is held back until the listing and both output files are done, so an exception
    // from any of them leaves it unprinted.
    std::fwrite(output.data(), 1, output.size(), stdout);
    return 0;
}
