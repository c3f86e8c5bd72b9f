// vrtool lexicon: a lexicon database loaded as the phonetic lexicon search loads it (phone map,
// converter, ".dic" lexicon and text or XML grammar template), then the phrases its current tree
// accepts, the phone paths of looked-up words and its grammar list saved for the rescorer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "networks/ngrammararray.h"
#include "networks/nsearchlattice.h"
#include "networks/nsymbolnetwork.h"
#include "search/accepted_phrases.h"
#include "search/tsvmm2.h"
#include "tools/vrtool_commands.h"
#include "tools/vrtool_lattice_paths.h"

namespace {

// The pointers refer to the caller's argv, which must outlive this struct. A null one means the
// option wasn't given; listPhrases does that for phrases, as 0 is a valid limit.
struct LexiconArguments {
    char const* phonoMap = nullptr;
    char const* language = nullptr;
    char const* g2pRoot = "";
    char const* database = nullptr;
    char const* saveGml = nullptr;
    bool listPhrases = false;
    unsigned int phrases = 0;
    std::vector<char const*> lookups;
};

// strtoul would skip leading blanks and take a sign, so the first character must be a digit, and
// nothing may follow the number: "-1" and "5x" are refused. Where unsigned long has 64 bits,
// 4294967296 is refused too instead of being cut to 0. On refusal count keeps its value.
bool ParseCount(char const* text, unsigned int& count) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (*text < '0' || *text > '9' || *end != '\0' || value > 0xFFFFFFFFul)
        return false;
    count = static_cast<unsigned int>(value);
    return true;
}

bool Parse(int argc, char** argv, LexiconArguments& out) {
    for (int i = 0; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--lookup") {
            // Takes everything up to the next "--" option, so the database has to stand before
            // this option or after a later one: in "--lookup go db.tpl" the file name would become
            // a word to look up.
            while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0)
                out.lookups.push_back(argv[++i]);
            if (out.lookups.empty())
                return false;
            continue;
        }
        char const** value = option == "--phonomap"   ? &out.phonoMap
                             : option == "--g2p"      ? &out.language
                             : option == "--g2p-root" ? &out.g2pRoot
                             : option == "--save-gml" ? &out.saveGml
                                                      : nullptr;
        if (option == "--phrases") {
            // A second --phrases is refused here as well, through listPhrases.
            if (i + 1 == argc || out.listPhrases || !ParseCount(argv[i + 1], out.phrases))
                return false;
            out.listPhrases = true;
            ++i;
        } else if (value != nullptr) {
            if (i + 1 == argc)
                return false;
            *value = argv[++i];
        } else if (option.compare(0, 2, "--") == 0 || out.database != nullptr) {
            // Either an option that isn't known or a second database.
            return false;
        } else {
            out.database = argv[i];
        }
    }
    if (out.phonoMap == nullptr || out.language == nullptr || out.database == nullptr)
        return false;
    // Checked here so that a wrong language ends in the usage message rather than in a failed
    // load.
    const std::string language = out.language;
    return language == "KR" || language == "EN" || language == "SP";
}

// One "WORD<TAB>phones" line per path of the word's lattice, the phones by the reference names.
bool PrintPhonePaths(TSVMM2& vmm, char const* word) {
    dic_entry const* entry = vmm.dictionary()->lookup(word);
    NGrammarArray const* list = vmm.dictionary()->grammarList();
    if (entry == nullptr || entry->lattice == nullptr || list == nullptr) {
        std::fprintf(stderr, "vrtool lexicon: %s isn't in the lexicon\n", word);
        return false;
    }
    PhonoMap& map = *vmm.getPhonoMap();
    // The dictionary's lattices use the deletion symbol "_", the last reference index, as null.
    const unsigned short nullCode = static_cast<unsigned short>(map.refSymbolCount());
    const VrtoolSymbolName name = [&map, nullCode](unsigned short symbol) {
        if (symbol == NSymbolNetwork::kNullSymbol || symbol == nullCode)
            return std::string();
        // The null code was handled above, so what remains beyond the reference symbols has no
        // name to fetch and prints as "?".
        char const* text = symbol < nullCode ? map.Index2RefSym(static_cast<IDX_TYPE>(symbol)) : nullptr;
        return std::string(text != nullptr ? text : "?");
    };
    NSymbolNetwork network(&list->firstTokenMap());
    network.setScale(1.0f);
    entry->lattice->setNetwork(network);
    for (std::string const& path : VrtoolLatticePaths(network, name))
        std::printf("%s\t%s\n", word, path.c_str());
    return true;
}

}  // namespace

int VrtoolLexicon(int argc, char** argv) {
    LexiconArguments arguments;
    if (!Parse(argc, argv, arguments))
        return VrtoolCommandUsage("lexicon");
    TSVMM2 vmm;
    // init has to succeed before the database is loaded; the || skips loadDatabase when it fails.
    if (!vmm.init(arguments.phonoMap, arguments.language, arguments.g2pRoot) ||
        !vmm.loadDatabase(arguments.database)) {
        // Brings out any notices held in the standard output buffer before the message below.
        std::fflush(stdout);
        std::fprintf(stderr, "vrtool lexicon: %s not loaded\n", arguments.database);
        return 1;
    }
    if (arguments.listPhrases)
        for (std::string const& phrase : acceptedPhrases(*vmm.network(), arguments.phrases))
            std::printf("%s\n", phrase.c_str());
    bool found = true;
    for (char const* word : arguments.lookups)
        found = PrintPhonePaths(vmm, word) && found;
    std::fflush(stdout);
    // The list is saved even when a word wasn't found, and the status still reports the missing
    // word afterwards.
    if (arguments.saveGml != nullptr && !vmm.dictionary()->saveGML(arguments.saveGml))
        return 1;
    return found ? 0 : 1;
}
