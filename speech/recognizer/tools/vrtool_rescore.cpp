// vrtool rescore: the N-best rescorer of an engine configuration section, as the engine runs it
// after the first pass: each utterance goes through the configured first-pass decoder, whose kept
// frames are decoded again over the hypotheses of a first-pass list; then the rescorer's
// verification processor turns the rescored list into the final text.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/nconfig.h"
#include "base/nerror.h"
#include "frontend/tsacanal.h"
#include "results/nrresultsprocessor.h"
#include "search/nrdecoder.h"
#include "search/nrrescorer.h"
#include "search/tsworddecoder.h"
#include "tools/vrtool_audio.h"
#include "tools/vrtool_commands.h"
#include "tools/vrtool_decode_section.h"
#include "tools/vrtool_engine.h"

namespace {

void Print(NString const& text) {
    std::fwrite(text.pointer(), 1, text.length(), stdout);
}

// Every list is read before anything is decoded, so that a missing one prints nothing.
std::vector<NString> ReadLists(std::vector<std::string> const& names) {
    std::vector<NString> lists;
    for (std::string const& name : names) {
        std::ifstream in(name, std::ios::binary);
        if (!in)
            Error::chuck("rescore - cannot read the list %s", name.c_str());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        lists.push_back(NString(text.data(), static_cast<unsigned int>(text.size())));
    }
    return lists;
}

}  // namespace

int VrtoolRescore(int argc, char** argv) {
    std::string config, root, section = "rescore", decodeSection = "decode";
    std::vector<std::string> listNames, files;
    for (int i = 0; i < argc; ++i) {
        std::string* value = std::strcmp(argv[i], "--config") == 0           ? &config
                             : std::strcmp(argv[i], "--section") == 0        ? &section
                             : std::strcmp(argv[i], "--decode-section") == 0 ? &decodeSection
                             : std::strcmp(argv[i], "--root") == 0           ? &root
                                                                             : nullptr;
        if (value != nullptr && i + 1 < argc)
            *value = argv[++i];
        else if (value != nullptr || std::strncmp(argv[i], "--", 2) == 0)
            return VrtoolCommandUsage("rescore");
        else
            (listNames.size() == files.size() ? listNames : files).push_back(argv[i]);
    }
    if (config.empty() || section.empty() || decodeSection.empty() || listNames.empty() ||
        listNames.size() != files.size())
        return VrtoolCommandUsage("rescore");
    NConfig engine;
    VrtoolLoadEngine(engine, config, root);
    NRDecoder decoder;
    decoder.initialize(engine.section(NString(decodeSection.c_str())), engine, true, false);
    // The models are the first pass's, shared; the rescorer opens its own grammar list.
    NRRescorer rescorer;
    rescorer.initialize(engine.section(NString(section.c_str())), engine, true, nullptr);
    VrtoolCheckInputs(files);
    const std::vector<NString> lists = ReadLists(listNames);
    TSAcAnal analysis;
    VrtoolPrepareDecoder(decoder, analysis, engine);
    for (size_t i = 0; i < files.size(); ++i) {
        const float firstPass = VrtoolDecodeUtterance(decoder, analysis, files[i]);
        NFrameBuffer const& frames = decoder.decoder().dataBuffer();
        bool rescored = false;
        const NString list = rescorer.rescore(lists[i], frames, frames.size(), rescored);
        // As the engine verifies: against the first pass's score over the same frames.
        NString processed;
        NRResultsProcessor& verification = rescorer.resultsProcessor();
        verification.setVerificationFactor(firstPass, static_cast<float>(frames.size()));
        verification.process(list, processed);
        Print(list);
        std::printf("--\n");
        Print(processed);
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
