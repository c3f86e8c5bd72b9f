// vrtool amset: the acoustic model set of one engine configuration section, loaded through the
// decoder's handle with every consistency check, summarised and listed per phone.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/nconfig.h"
#include "base/nstring_std.h"
#include "models/nracmod.h"
#include "tools/vrtool_commands.h"
#include "tools/vrtool_engine.h"

// The whole listing is gathered in one string and written at the end, so an exception thrown while
// looking up a phone leaves standard output empty.
int VrtoolAmset(int argc, char** argv) {
    std::string config, section, root;
    for (int i = 0; i < argc; ++i) {
        // An option in last place has no value to take, so it falls through to the usage message
        // like an unknown word.
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--config") == 0 && hasValue)
            config = argv[++i];
        else if (std::strcmp(argv[i], "--section") == 0 && hasValue)
            section = argv[++i];
        else if (std::strcmp(argv[i], "--root") == 0 && hasValue)
            root = argv[++i];
        else
            return VrtoolCommandUsage("amset");
    }
    // Only the root may stay empty; it is passed on to the loader as it is.
    if (config.empty() || section.empty())
        return VrtoolCommandUsage("amset");
    NConfig engine;
    VrtoolLoadEngine(engine, config, root);
    NRAcousticModels handle;
    handle.initialize(engine.section(section.c_str()), true);
    // The getters refuse a set whose loading did not complete, so nothing half-loaded is listed.
    NTokenMap const& phones = *handle->phoneSetP();
    NPhoneHMMArray const& hmms = *handle->hmmP();
    NContextRules const& rules = *handle->cgpP();
    NDistribution const& gmm = *handle->gmmP();
    unsigned int states = 0;
    // States are counted per HMM: two HMMs of three states add six, even where their states name
    // the same mixture.
    for (unsigned int h = 0; h < hmms.size(); ++h)
        states += hmms[h].size();
    std::string output = "phones " + std::to_string(phones.size()) + "\nhmms " + std::to_string(hmms.size()) +
                         "\nstates " + std::to_string(states) + "\nmixtures " + std::to_string(gmm.size()) +
                         "\ndim " + std::to_string(gmm.dimen()) + "\n";
    // The silence phone serves as both left and right context below. The name is looked up only
    // once it is known to be present; otherwise kNoContext takes its place.
    const unsigned short silence = phones.contains("sil")
                                       ? static_cast<unsigned short>(phones[NString("sil")])
                                       : NContextRules::kNoContext;
    for (unsigned int p = 0; p < phones.size(); ++p) {
        NPhoneHMM const& hmm = hmms[rules.hmmIndex(silence, static_cast<unsigned short>(p), silence)];
        output += ToStdString(phones[p]) + "\t" + ToStdString(hmm.name) + "\t";
        // Three states with mixtures 4, 9 and 12 end the line with "4 9 12".
        for (unsigned int s = 0; s < hmm.size(); ++s)
            output += (s == 0 ? "" : " ") + std::to_string(hmm[s].mixture);
        output += "\n";
    }
    std::fwrite(output.data(), 1, output.size(), stdout);
    return 0;
}
