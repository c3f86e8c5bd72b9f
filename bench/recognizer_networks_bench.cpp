// What the recogniser's network core costs: null expansion and minimisation of a random acyclic
// network of 100,000 nodes (goal: under 1 s each on one core), adding a million arcs (goal:
// under 100 ms), and writing and reading a network text file of about 10 MB (goal: 50 MB/s or
// more each way).
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "networks/nflogprobnetwork.h"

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

}  // namespace

BENCHMARK_MAIN();
