// What the recogniser's grammars cost: compiling a free loop over 1,000 words and walking its
// whole phone network (goal: 100 ms or less), reading a dictionary of 10,000 words (goal:
// 50 ms or less), encoding and saving a grammar list of 10,000 word lattices (goal: 200 ms or
// less, with the bytes a lattice takes per phone), and finding a word in it (goal: 1 us or less).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "base/nfile.h"
#include "networks/nphonenetwork.h"
#include "networks/nstringnetwork.h"
#include "networks/nwordlattices.h"
#include "networks/nwordnetwork.h"

namespace {

// The largest 32-bit value, given to split as its limit so that the whole grammar is cut into
// tokens.
constexpr unsigned int kNoLimit = 0xFFFFFFFFu;

// A phone set of 43 names, "sil" first.
void BuildPhones(NTokenMap& phones) {
    NArray<NString> names(43);
    names[0] = "sil";
    // The names p1 to p42 must match the phone numbers DictionaryText draws; widen one range and
    // the other has to follow.
    for (unsigned int i = 1; i < names.size(); ++i)
        names[i] = NString((std::string("p") + std::to_string(i)).c_str());
    phones.build(names);
}

// Words "w00000" ... in sorted order, each of three to six phones other than "sil".
std::string DictionaryText(unsigned int words) {
    // The fixed seed gives the same dictionary on every run. Words are drawn one after the other,
    // so the text for 1,000 words is also the beginning of the text for 10,000.
    std::mt19937 random(11);
    std::uniform_int_distribution<unsigned int> phone(1, 42);
    std::uniform_int_distribution<unsigned int> length(3, 6);
    std::string text;
    char name[16];
    for (unsigned int w = 0; w < words; ++w) {
        // Five padded digits keep text order equal to number order up to w99999. The buffer of 16
        // holds even a ten-digit number with its letter, tab and terminator.
        std::snprintf(name, sizeof name, "w%05u\t", w);
        text += name;
        // The length is drawn once, in the loop's initialiser, before the word's phones. A
        // finished line has the form "w00003", a tab, then "p7 p12 p30".
        for (unsigned int k = 0, n = length(random); k < n; ++k)
            text += (k == 0 ? "p" : " p") + std::to_string(phone(random));
        text += '\n';
    }
    return text;
}

// The process id keeps runs at the same time from sharing files. An unset or empty CLEANER_ROOT
// falls back to /tmp, giving for instance /tmp/recognizer_grammars_bench.1234.dict.
std::string ScratchFile(char const* what) {
    const char* pcRoot = std::getenv("CLEANER_ROOT");
    const std::string sDir = pcRoot != nullptr && *pcRoot != '\0' ? pcRoot : "/tmp";
    return sDir + "/recognizer_grammars_bench." + std::to_string(getpid()) + "." + what;
}

void WriteText(std::string const& path, std::string const& text) {
    NFile file(NString(path.c_str()), NString("w"));
    file.write(NString(text.data(), static_cast<unsigned int>(text.size())));
    // Closed before returning, because the callers go on to open the same path for reading.
    file.close();
}

void BM_LoopPhoneNetwork(benchmark::State& state) {
    const unsigned int words = static_cast<unsigned int>(state.range(0));
    NTokenMap phones;
    BuildPhones(phones);
    NPronDict dict(&phones);
    const std::string path = ScratchFile("dict");
    WriteText(path, DictionaryText(words));
    dict.read(NString(path.c_str()), TalemontFormat);
    std::remove(path.c_str());
    // Three words give "( w00000 | w00001 | w00002 ) *". Each bracket, bar and star stands between
    // spaces because the split below cuts only there; n words make 2n + 2 tokens, so 2,002 for
    // 1,000 words.
    std::string grammar = "(";
    for (unsigned int w = 0; w < words; ++w)
        grammar += std::string(w == 0 ? " " : " | ") + dict[w].orth().pointer();
    grammar += " ) *";
    const NLinkedList<NString> tokens = NString(grammar.c_str()).split(NString(" "), kNoLimit);
    unsigned int nodes = 0;
    for (auto _ : state) {
        // All three networks are built anew in each iteration, so their destruction is timed as
        // well. They go in reverse order of declaration, the phone network first, while the word
        // network and labels it was built from still exist.
        NStringNetwork labels;
        labels.setScale(1000.0f);
        labels.loadRegex(tokens, false);
        labels.expandNulls(NString(), EXACT, false, false);
        NWordNetwork wordNetwork(labels, &dict);
        NPhoneNetwork network(&phones, &dict, &wordNetwork);
        network.expandFully();
        // Read after the full expansion and overwritten rather than summed, so the counter shows
        // the size of one network.
        nodes = network.numNodes();
        benchmark::DoNotOptimize(nodes);
    }
    state.counters["phone_nodes"] = nodes;
}
BENCHMARK(BM_LoopPhoneNetwork)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ReadDictionary(benchmark::State& state) {
    NTokenMap phones;
    BuildPhones(phones);
    const std::string path = ScratchFile("dict");
    WriteText(path, DictionaryText(static_cast<unsigned int>(state.range(0))));
    for (auto _ : state) {
        // A new dictionary for each iteration, so that words do not pile up; the text file has to
        // stay until the loop is over.
        NPronDict dict(&phones);
        dict.read(NString(path.c_str()), TalemontFormat);
        dict.initReverseLookup();
        benchmark::DoNotOptimize(dict.size());
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_ReadDictionary)->Arg(10000)->Unit(benchmark::kMillisecond);

// A dictionary of `words` words, read from its text.
void ReadDictionary(NPronDict& dict, unsigned int words) {
    const std::string path = ScratchFile("dict");
    WriteText(path, DictionaryText(words));
    dict.read(NString(path.c_str()), TalemontFormat);
    std::remove(path.c_str());
}

void BM_SaveWordLattices(benchmark::State& state) {
    NTokenMap phones;
    BuildPhones(phones);
    NPronDict dict(&phones);
    ReadDictionary(dict, static_cast<unsigned int>(state.range(0)));
    const std::string path = ScratchFile("gml");
    double bytes = 0.0;
    double phoneCount = 0.0;
    for (auto _ : state) {
        NGrammarArray array(phones);
        AppendWordLattices(dict, array);
        array.initReverseLookup();
        array.write(NString(path.c_str()));
        // Cleared in each iteration, so both totals describe one grammar list however many
        // iterations run.
        bytes = 0.0;
        phoneCount = 0.0;
        for (unsigned int w = 0; w < array.size(); ++w) {
            bytes += array[w].lattice().length();
            // Takes maxLen as the word's phone count, which fits here because the dictionary text
            // gives each word a single pronunciation.
            phoneCount += array[w].maxLen();
        }
    }
    std::remove(path.c_str());
    state.counters["bytes_per_phone"] = bytes / phoneCount;
}
BENCHMARK(BM_SaveWordLattices)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_LookupWord(benchmark::State& state) {
    NTokenMap phones;
    BuildPhones(phones);
    NPronDict dict(&phones);
    ReadDictionary(dict, 10000);
    NGrammarArray array(phones);
    AppendWordLattices(dict, array);
    array.initReverseLookup();
    unsigned int w = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(array(dict[w].orth()));
        // Steps through the words in scattered order: 0, 7919, 5838, 3757, 1676. As 7919 shares no
        // factor with 10,000, every word comes up once before any repeats. The remainder is
        // computed only when the step passes the end.
        w = w + 7919 < dict.size() ? w + 7919 : (w + 7919) % dict.size();
    }
}
BENCHMARK(BM_LookupWord)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
