// What the recogniser's base library costs per operation: making and dropping a short string
// (pool block) against a long one (heap), a map lookup among 10,000 names, a heap insert and pop,
// reading a 10 MB file whole, loading a 2,000-line configuration through two levels of includes,
// and a pooled-list append and release.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/nconfig.h"
#include "base/nfile.h"
#include "base/nheap.h"
#include "base/nmap.h"
#include "base/npoollinkedlist.h"
#include "base/nstring.h"

namespace {

void BM_StringConstructDestroy(benchmark::State& state) {
    const std::vector<char> text(static_cast<size_t>(state.range(0)), 'x');
    const unsigned int nLength = static_cast<unsigned int>(text.size());
    for (auto _ : state) {
        NString s(text.data(), nLength);
        benchmark::DoNotOptimize(s.pointer());
    }
}
// 12 and 63 bytes take pool blocks; 64 and 200 bytes go to the heap.
BENCHMARK(BM_StringConstructDestroy)->Arg(12)->Arg(63)->Arg(64)->Arg(200);

void BM_MapLookup(benchmark::State& state) {
    const unsigned int nKeys = static_cast<unsigned int>(state.range(0));
    NMap<NString, unsigned int> map(nKeys);
    std::vector<NString> keys;
    for (unsigned int i = 0; i < nKeys; ++i) {
        NString key("word_");
        key << i;
        map[key] = i;
        keys.push_back(key);
    }
    std::mt19937 random(1);
    std::vector<unsigned int> order(4096);
    for (unsigned int& n : order)
        n = random() % nKeys;
    const NMap<NString, unsigned int>& view = map;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(view[keys[order[i]]]);
        i = (i + 1) % order.size();
    }
}
BENCHMARK(BM_MapLookup)->Arg(10000);

// One insert and one pop on a heap that holds the given number of elements.
void BM_HeapInsertPop(benchmark::State& state) {
    NHeap<int> heap;
    std::mt19937 random(1);
    for (int64_t i = 0; i < state.range(0); ++i)
        heap.insert(static_cast<int>(random()));
    for (auto _ : state) {
        heap.insert(static_cast<int>(random()));
        benchmark::DoNotOptimize(heap.pop());
    }
}
BENCHMARK(BM_HeapInsertPop)->Arg(100)->Arg(10000);

// The benchmark's files go to the sandbox's fresh root, else to a folder of its own in /tmp.
std::string BenchPath(std::string const& sName) {
    static const std::string s_sDir = [] {
        const char* pcRoot = std::getenv("CLEANER_ROOT");
        if (pcRoot != nullptr && *pcRoot != '\0')
            return std::string(pcRoot);
        char acTemplate[] = "/tmp/recognizer_bench.XXXXXX";
        const char* pcDir = mkdtemp(acTemplate);
        return std::string(pcDir != nullptr ? pcDir : "/tmp");
    }();
    return s_sDir + "/" + sName;
}

void WriteText(std::string const& sPath, std::string const& sBytes) {
    FILE* pFile = std::fopen(sPath.c_str(), "wb");
    if (pFile == nullptr)
        return;
    std::fwrite(sBytes.data(), 1, sBytes.size(), pFile);
    std::fclose(pFile);
}

void BM_FileReadWhole(benchmark::State& state) {
    const std::string sPath = BenchPath("whole.bin");
    std::string sBytes(10 * 1024 * 1024, '\0');
    for (size_t i = 0; i < sBytes.size(); ++i)
        sBytes[i] = static_cast<char>(i * 131);
    WriteText(sPath, sBytes);
    for (auto _ : state) {
        NFile file(sPath.c_str(), "r");
        const NString all = file.read();
        benchmark::DoNotOptimize(all.pointer());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sBytes.size()));
    std::remove(sPath.c_str());
}
BENCHMARK(BM_FileReadWhole)->Unit(benchmark::kMillisecond);

// Three files of about 667 lines each: main includes level1, which includes level2.
void BM_ConfigLoadWithIncludes(benchmark::State& state) {
    const char* const apcFiles[] = {"main.cfg", "level1.cfg", "level2.cfg"};
    for (int nFile = 0; nFile < 3; ++nFile) {
        std::string sText = "# engine configuration, part " + std::to_string(nFile) + "\n";
        if (nFile < 2)
            sText += "#include \"" + std::string(apcFiles[nFile + 1]) + "\"\n";
        for (int nLine = 0; nLine < 665; ++nLine) {
            if (nLine % 40 == 0)
                sText += "[section_" + std::to_string(nFile) + "_" + std::to_string(nLine / 40) + "]\n";
            else
                sText += "option_" + std::to_string(nLine) + " = $(NROOT)/value/" + std::to_string(nLine) +
                         " # note\n";
        }
        WriteText(BenchPath(apcFiles[nFile]), sText);
    }
    const NString mainFile(BenchPath("main.cfg").c_str());
    for (auto _ : state) {
        NConfig config;
        config.load(mainFile, "/data/vr");
        benchmark::DoNotOptimize(config.hasSection("section_2_16"));
    }
    for (char const* pcFile : apcFiles)
        std::remove(BenchPath(pcFile).c_str());
}
BENCHMARK(BM_ConfigLoadWithIncludes)->Unit(benchmark::kMicrosecond);

// One append and one release on a pooled list that holds the given number of elements.
void BM_PoolListAppendRelease(benchmark::State& state) {
    NPoolLinkedList<unsigned int> list;
    for (int64_t i = 0; i < state.range(0); ++i)
        list.append(static_cast<unsigned int>(i));
    unsigned int n = 0;
    for (auto _ : state) {
        list.append(++n);
        list.removeHead();
    }
    benchmark::DoNotOptimize(list.size());
}
BENCHMARK(BM_PoolListAppendRelease)->Arg(1)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
