// vrtool gml: grammar lists of word lattices. "make" encodes one lattice per word of a
// dictionary and saves the list; "dump" prints every lattice with the symbol strings of its
// paths; "lookup" prints the index of each name, 4294967295 for an absent one. Both read a list
// in any of its three forms (in memory, disk, fast), told apart by the file's first word, and
// print the same for the same list.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/nfile.h"
#include "base/nstring_std.h"
#include "networks/ndiskgrammararray.h"
#include "networks/nfastgrammararray.h"
#include "networks/ngrammararrayproxy.h"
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

enum class ListForm { kNormal, kDisk, kFast };

constexpr unsigned int kDiskCookie = 0x1A57;

// Anything that is neither disk nor fast is left to the in-memory reader to accept or refuse.
ListForm FormOf(NString const& fileName) {
    NFile file(fileName, "r");
    unsigned int word = 0;
    if (!file.read(4).binaryUnpack(word))
        return ListForm::kNormal;
    return word == NFastGrammarArray::kMagic ? ListForm::kFast
           : word == kDiskCookie             ? ListForm::kDisk
                                             : ListForm::kNormal;
}

void PrintLattice(NSearchLattice const& lattice, NTokenMap const& symbols) {
    std::printf("%s\twidth %u\tsize %u\tshortest %u\tlongest %u\n", lattice.name().pointer(),
                lattice.encoding(), lattice.size(), lattice.minLen(), lattice.maxLen());
    NSymbolNetwork network(&symbols);
    network.setScale(1.0f);
    lattice.setNetwork(network);
    const VrtoolSymbolName name = [&symbols](unsigned short symbol) {
        if (symbol == NSymbolNetwork::kNullSymbol)
            return std::string();
        NString const& text = symbol < symbols.size() ? symbols[symbol] : NString("?");
        return ToStdString(text);
    };
    for (std::string const& path : VrtoolLatticePaths(network, name))
        std::printf("\t%s\n", path.c_str());
}

int Dump(int argc, char** argv) {
    if (argc != 1)
        return VrtoolCommandUsage("gml");
    const NString fileName(argv[0]);
    switch (FormOf(fileName)) {
        case ListForm::kFast: {
            NFastGrammarArray list;
            list.read(fileName);
            for (unsigned int i = 0; i < list.size(); ++i)
                PrintLattice(list.record(i).toSearchLattice(list.logProbScale()), list.firstTokenMap());
            return 0;
        }
        case ListForm::kDisk: {
            NDiskGrammarArray list;
            list.open(fileName);
            for (unsigned int i = 0; i < list.size(); ++i)
                PrintLattice(list[i], list.firstTokenMap());
            return 0;
        }
        case ListForm::kNormal:
            break;
    }
    SQPattern pattern;
    pattern.load(fileName);
    NGrammarArray const& list = *pattern.get();
    for (unsigned int i = 0; i < list.size(); ++i)
        PrintLattice(list[i], list.firstTokenMap());
    return 0;
}

// The proxy owns the list it is given, so a refused file leaves nothing behind.
void OpenList(NString const& fileName, NGrammarArrayProxy& proxy) {
    switch (FormOf(fileName)) {
        case ListForm::kFast: {
            auto* list = new NFastGrammarArray;
            proxy.set(list, true);
            list->read(fileName);
            return;
        }
        case ListForm::kDisk: {
            auto* list = new NDiskGrammarArray;
            proxy.set(list, true);
            list->open(fileName);
            return;
        }
        case ListForm::kNormal: {
            auto* list = new NGrammarArray;
            proxy.set(list, true);
            list->read(fileName);
            return;
        }
    }
}

int Lookup(int argc, char** argv) {
    if (argc < 2)
        return VrtoolCommandUsage("gml");
    NGrammarArrayProxy proxy;
    OpenList(NString(argv[0]), proxy);
    for (int i = 1; i < argc; ++i)
        std::printf("%u\n", proxy(NString(argv[i])));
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
