// What the recogniser's base library costs per operation: making and dropping a short string
// (pool block) against a long one (heap), a map lookup among 10,000 names, a heap insert and pop.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "base/nheap.h"
#include "base/nmap.h"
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

}  // namespace

BENCHMARK_MAIN();
