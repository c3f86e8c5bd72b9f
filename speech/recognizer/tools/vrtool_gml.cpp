// vrtool gml: grammar lists of word lattices. "make" encodes one lattice per word of a
// dictionary and saves the list; "dump" prints every lattice with the symbol strings of its
// paths; "lookup" prints the index of each name, 4294967295 for an absent one.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "networks/nwordlattices.h"
#include "networks/sqpattern.h"
#include "networks/tsdictionary.h"
#include "tools/vrtool_commands.h"
#include "tools/vrtool_lattice_paths.h"

namespace {

int Make(int argc, char** argv) {
    char const* pDict = nullptr;
    char const* pPhoneSet = nullptr;
    std::vector<char const*> positional;
    for (int i = 0; i < argc; ++i) {
        char const** target = std::strcmp(argv[i], "--dict") == 0       ? &pDict
                              : std::strcmp(argv[i], "--phoneset") == 0 ? &pPhoneSet
                                                                        : nullptr;
        if (target == nullptr) {
            positional.push_back(argv[i]);
            continue;
        }
        if (i + 1 == argc || *target != nullptr)
            return VrtoolCommandUsage("gml");
        *target = argv[++i];
    }
    if (pDict == nullptr || pPhoneSet == nullptr || positional.size() != 1)
        return VrtoolCommandUsage("gml");
    TSDictionary dictionary;
    dictionary.loadPhoneSet(NString(pPhoneSet));
    dictionary.loadDictionary(NString(pDict));
    NGrammarArray array(*dictionary.phoneSetP());
    AppendWordLattices(*dictionary.dictP(), array);
    // A word twice in the dictionary would make a list that no reader accepts.
    array.initReverseLookup();
    array.write(NString(positional[0]));
    return 0;
}

void PrintPaths(NSymbolNetwork const& network, NTokenMap const& symbols) {
    const VrtoolSymbolName name = [&symbols](unsigned short symbol) {
        if (symbol == NSymbolNetwork::kNullSymbol)
            return std::string();
        NString const& text = symbol < symbols.size() ? symbols[symbol] : NString("?");
        return std::string(text.pointer(), text.length());
    };
    for (std::string const& path : VrtoolLatticePaths(network, name))
        std::printf("\t%s\n", path.c_str());
}

int Dump(int argc, char** argv) {
    if (argc != 1)
        return VrtoolCommandUsage("gml");
    SQPattern pattern;
    pattern.load(NString(argv[0]));
    NGrammarArray const& array = *pattern.get();
    NSymbolNetwork network(&array.firstTokenMap());
    network.setScale(1.0f);
    for (unsigned int i = 0; i < array.size(); ++i) {
        NSearchLattice const& lattice = array[i];
        std::printf("%s\twidth %u\tsize %u\tshortest %u\tlongest %u\n", lattice.name().pointer(),
                    lattice.encoding(), lattice.size(), lattice.minLen(), lattice.maxLen());
        lattice.setNetwork(network);
        PrintPaths(network, array.firstTokenMap());
    }
    return 0;
}

int Lookup(int argc, char** argv) {
    if (argc < 2)
        return VrtoolCommandUsage("gml");
    SQPattern pattern;
    pattern.load(NString(argv[0]));
    for (int i = 1; i < argc; ++i)
        std::printf("%u\n", (*pattern.get())(NString(argv[i])));
    return 0;
}

}  // namespace

int VrtoolGml(int argc, char** argv) {
    if (argc < 1)
        return VrtoolCommandUsage("gml");
    if (std::strcmp(argv[0], "make") == 0)
        return Make(argc - 1, argv + 1);
    if (std::strcmp(argv[0], "dump") == 0)
        return Dump(argc - 1, argv + 1);
    if (std::strcmp(argv[0], "lookup") == 0)
        return Lookup(argc - 1, argv + 1);
    return VrtoolCommandUsage("gml");
}
