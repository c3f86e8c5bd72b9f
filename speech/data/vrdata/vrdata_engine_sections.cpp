#include "vrdata_engine_sections.h"

#include "base/nconfig.h"
#include "base/nstring_std.h"
#include "search/nrdecoder.h"
#include "vrdata_corpus.h"
#include "vrdata_rescore_set.h"

namespace OSAC {

const char kChannelFile[] = "cfg/cnf.txt";

// A phone string of fewer than three symbols is no result (the check before the lexicon search
// is stricter still). The frame buffer and the score cache hold 1000 frames, 10 s at 100 frames a
// second (12.5 s at the keyword front end's 80): the longest utterance of the set lasts under 7 s,
// and the voice service bounds a recognition at 1000 frames.
std::string MainSection() {
    return std::string("[main]\ndecode = decode\nsearch = search\nrescore = ") + kRescoreSection +
           "\ndetector = detector\nacanal = acanal\nremote =\nmin_symbols = 3\nmax_frames = 1000\n\n";
}

bool WriteChannelFile(const std::string& out, std::string* error) {
    try {
        NConfig engine;
        engine.load(NString((out + "/cfg/engine.cfg").c_str()), NString(out.c_str()));
        NRDecoder decoder;
        decoder.initialize(engine.section(NString("decode")), engine, true, false);
        decoder.resetChannelNormalisation();
        return WriteFile(out + "/" + kChannelFile, decoder.getChannelNormalisation(), error);
    } catch (NString const& message) {
        *error = ToStdString(message);
        return false;
    }
}

}  // namespace OSAC
