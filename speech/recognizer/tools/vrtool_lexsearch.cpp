// vrtool lexsearch: the lexicon searcher of an engine configuration section, as the engine runs
// it after the first pass: per recognised phone string its N-best text, then the text the
// section's results processor makes of it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/nconfig.h"
#include "results/nrresultsprocessor.h"
#include "search/nrsearcher.h"
#include "tools/vrtool_commands.h"
#include "tools/vrtool_engine.h"

namespace {

void Print(NString const& text) {
    std::fwrite(text.pointer(), 1, text.length(), stdout);
}

}  // namespace

int VrtoolLexsearch(int argc, char** argv) {
    std::string config, section = "search";
    std::vector<char const*> strings;
    for (int i = 0; i < argc; ++i) {
        std::string* value = std::strcmp(argv[i], "--config") == 0    ? &config
                             : std::strcmp(argv[i], "--section") == 0 ? &section
                                                                      : nullptr;
        if (value != nullptr && i + 1 < argc)
            *value = argv[++i];
        else if (value != nullptr || std::strncmp(argv[i], "--", 2) == 0)
            return VrtoolCommandUsage("lexsearch");
        else
            strings.push_back(argv[i]);
    }
    if (config.empty() || section.empty() || strings.empty())
        return VrtoolCommandUsage("lexsearch");
    NConfig engine;
    VrtoolLoadEngine(engine, config, "");
    NRSearcher searcher;
    searcher.initialize(engine.section(section.c_str()), engine, NString(), NString());
    for (char const* phones : strings) {
        const NString nbest = searcher.search(NString(phones));
        NString processed;
        searcher.resultsProcessor().process(nbest, processed);
        // The search and the loaders write their notices on standard output too, in order.
        Print(nbest);
        std::printf("--\n");
        Print(processed);
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
