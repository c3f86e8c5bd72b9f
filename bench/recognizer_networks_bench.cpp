// What the recogniser's network core costs: null expansion and minimisation of a random acyclic
// network of 100,000 nodes (goal: under 1 s each on one core), adding a million arcs (goal:
// under 100 ms), and writing and reading a network text file of about 10 MB (goal: 50 MB/s or
// more each way). Then the recognition networks of the data set's command grammar and free word
// loop: built from their grammars against loaded from their precompiled files (goal: loading at
// least 10 times faster), with their states, arcs and the bytes their arrays hold.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/nconfig.h"
#include "networks/nflogprobnetwork.h"
#include "networks/ngrammarsection.h"
#include "networks/npcgwriter.h"
#include "networks/tsrecognitionnetwork.h"
#include "networks/tsrecognitionnetwork_text.h"

namespace {

using Net = NFLogProbNetwork<unsigned int>;

// Node contents are word numbers written "W=" and read back; 0 is the null word.
class CWordNetwork : public Net {
public:
    NString nodeToLine(unsigned int const& word) const override { return NString("W=") + NString(word); }
    unsigned int parseLineForNode(NString const& line) const override {
        NLineField fields[2];
        return NetworkLineFieldViews(line, fields, 2) == 2
                   ? static_cast<unsigned int>(NetworkFieldNumber(fields[1], 2))
                   : 0;
    }
};

// Every node but the first entered from one of the eight before it, a third of the nodes
// leaving to a second one ahead, a fifth of them null, forty words.
void RandomNetwork(Net& network, unsigned int nodes) {
    std::mt19937 random(7);
    std::uniform_int_distribution<unsigned int> word(0, 49);
    std::uniform_int_distribution<unsigned int> back(1, 8);
    std::uniform_int_distribution<int> score(-9000, -1);
    for (unsigned int i = 0; i < nodes; ++i)
        network.addNode(word(random) < 10 ? 0 : word(random) % 40 + 1);
    for (unsigned int i = 1; i < nodes; ++i) {
        const unsigned int step = back(random);
        network.addArc(i > step ? i - step : 0, i, score(random));
        if (random() % 3 == 0 && i + step < nodes)
            network.addArc(i, i + step, score(random));
    }
}

void BM_ExpandNulls(benchmark::State& state) {
    Net original;
    RandomNetwork(original, static_cast<unsigned int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        Net network(original);
        state.ResumeTiming();
        network.expandNulls(0, EXACT, true, false);
        benchmark::DoNotOptimize(network.numNodes());
    }
}
BENCHMARK(BM_ExpandNulls)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Minimize(benchmark::State& state) {
    Net original;
    RandomNetwork(original, static_cast<unsigned int>(state.range(0)));
    original.expandNulls(0, EXACT, true, false);
    for (auto _ : state) {
        state.PauseTiming();
        Net network(original);
        state.ResumeTiming();
        network.minimize(EXACT);
        benchmark::DoNotOptimize(network.numNodes());
    }
}
BENCHMARK(BM_Minimize)->Arg(100000)->Unit(benchmark::kMillisecond);

// A million arcs among a thousand nodes, onto an empty arc store; drawing the ends and freeing
// the network are not timed.
void BM_AddArcs(benchmark::State& state) {
    std::mt19937 random(3);
    std::uniform_int_distribution<unsigned int> node(0, 999);
    std::vector<std::pair<unsigned int, unsigned int>> ends(1000000);
    for (auto& pair : ends)
        pair = {node(random), node(random)};
    for (auto _ : state) {
        state.PauseTiming();
        auto pNetwork = std::make_unique<Net>();
        for (unsigned int i = 0; i < 1000; ++i)
            pNetwork->addNode(i);
        state.ResumeTiming();
        for (auto const& [from, to] : ends)
            pNetwork->addArc(from, to, -1);
        benchmark::DoNotOptimize(pNetwork->numArcs());
        state.PauseTiming();
        pNetwork.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddArcs)->Unit(benchmark::kMillisecond);

// The file goes to the sandbox's root when there is one, else to /tmp; removed afterwards.
std::string TextPath() {
    const char* pcRoot = std::getenv("CLEANER_ROOT");
    const std::string sDir = pcRoot != nullptr && *pcRoot != '\0' ? pcRoot : "/tmp";
    return sDir + "/recognizer_networks_bench." + std::to_string(getpid()) + ".net";
}

long long FileSize(std::string const& sPath) {
    struct stat info {};
    return stat(sPath.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : 0;
}

// About 10 MB: 120,000 nodes and 200,000 arcs.
void BM_TextWrite(benchmark::State& state) {
    CWordNetwork network;
    network.setScale(1000.0f);
    RandomNetwork(network, 120000);
    const std::string sPath = TextPath();
    for (auto _ : state)
        network.write(NString(sPath.c_str()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FileSize(sPath));
    std::remove(sPath.c_str());
}
BENCHMARK(BM_TextWrite)->Unit(benchmark::kMillisecond);

void BM_TextRead(benchmark::State& state) {
    const std::string sPath = TextPath();
    {
        CWordNetwork network;
        network.setScale(1000.0f);
        RandomNetwork(network, 120000);
        network.write(NString(sPath.c_str()));
    }
    CWordNetwork network;
    network.setScale(1000.0f);
    for (auto _ : state) {
        network.read(NString(sPath.c_str()));
        benchmark::DoNotOptimize(network.numArcs());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FileSize(sPath));
    std::remove(sPath.c_str());
}
BENCHMARK(BM_TextRead)->Unit(benchmark::kMillisecond);

// The data set's engine configuration, loaded once; the sections as the benchmarks ask for them.
struct DataSet {
    DataSet() { config.load(NString(VRDATA_SET "/cfg/engine.cfg"), NString(VRDATA_SET)); }
    NGrammarSection const& section(char const* name) {
        std::unique_ptr<NGrammarSection>& slot = sections[name];
        if (slot == nullptr)
            slot = std::make_unique<NGrammarSection>(config, NString(name));
        return *slot;
    }
    NConfig config;
    std::map<std::string, std::unique_ptr<NGrammarSection>> sections;
};

// Null, with the reason in `error`, when the data set's section cannot be loaded.
NGrammarSection const* Section(char const* name, std::string& error) {
    static std::unique_ptr<DataSet> s_pData;
    try {
        if (s_pData == nullptr)
            s_pData = std::make_unique<DataSet>();
        return &s_pData->section(name);
    } catch (NString const& message) {
        error = std::string("no data set: ") + message.pointer();
        return nullptr;
    }
}

void Describe(benchmark::State& state, TSRecognitionNetwork const& network) {
    NStateNetwork const& states = *network.stateNetworkP();
    state.counters["states"] = states.numNodes();
    state.counters["arcs"] = states.numArcs();
    // Node slots of 12 bytes, arcs of 8, result tables of 4 per entry and the result texts.
    state.counters["bytes"] = 12.0 * (states.numNodes() + 1) + 8.0 * states.numArcs() +
                              4.0 * (states.wordIds().size() + states.pronIds().size() +
                                     states.phoneIds().size() + states.lmScores().size()) +
                              states.resultStrings().data().length();
}

void BM_BuildGrammar(benchmark::State& state, char const* section) {
    std::string error;
    NGrammarSection const* data = Section(section, error);
    if (data == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    const NString grammar = data->grammar();
    std::unique_ptr<TSRecognitionNetwork> network;
    for (auto _ : state) {
        network = data->builder();
        BuildFromGrammarText(*network, grammar);
    }
    Describe(state, *network);
}
BENCHMARK_CAPTURE(BM_BuildGrammar, commands, "grammar_commands")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildGrammar, free_loop, "grammar_words")->Unit(benchmark::kMillisecond);

void BM_LoadPrecompiled(benchmark::State& state, char const* section) {
    std::string error;
    NGrammarSection const* data = Section(section, error);
    if (data == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string path = TextPath() + ".pcg";
    {
        auto built = data->builder();
        BuildFromGrammarText(*built, data->grammar());
        WritePrecompiledGrammar(*built, NString(path.c_str()));
    }
    std::unique_ptr<TSRecognitionNetwork> network;
    for (auto _ : state) {
        network = data->builder();
        network->loadPrecompiledGrammar(NString(path.c_str()));
    }
    Describe(state, *network);
    state.counters["file_bytes"] = static_cast<double>(FileSize(path));
    std::remove(path.c_str());
}
BENCHMARK_CAPTURE(BM_LoadPrecompiled, commands, "grammar_commands")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadPrecompiled, free_loop, "grammar_words")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
