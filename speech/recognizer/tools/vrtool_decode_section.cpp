/*
 * Decodes a list of files with the decoder that one configuration section describes. The replaced
 * keys are put into the loaded configuration first, since the decoder is initialised from it; the
 * front end follows, and the decoder takes its frame period from there. One decoder and one
 * analysis serve the whole run, and the channel carries over from file to file, so the order of
 * the files can change the results. The text is gathered and printed after the last file.
 */
#include "tools/vrtool_decode_section.h"

#include <cstdio>

#include "base/nconfig.h"
#include "base/nerror.h"
#include "frontend/tsacanal.h"
#include "search/nrdecoder.h"
#include "search/tsworddecoder.h"
#include "tools/vrtool_audio.h"
#include "tools/vrtool_engine.h"

namespace {

// Histories kept per state for N-best lists and lattices when the grammar section asks for none,
// as the grammar-section form keeps them.
char const kLatticeHistories[] = "4";

// The decode section with each --set applied; a key the section does not have is refused, so
// that a misspelt key cannot pass for a change.
void Apply(NConfig& engine, VrtoolSectionDecode const& run) {
    NConfigSection& section = engine.section(NString(run.section.c_str()));
    // Applied in the order given and before the grammar key is read below, so a --set that
    // replaces the grammar also decides which grammar section is adjusted.
    for (auto const& set : run.sets) {
        if (!section.hasOpt(NString(set.first.c_str())))
            Error::chuck("decode - --set %s: the section %s has no key %s", set.first.c_str(),
                         run.section.c_str(), set.first.c_str());
        section.setOpt(NString(set.first.c_str()), NString(set.second.c_str()));
    }
    if (!run.outputs.needsLattice() || !section.hasOpt(NString("grammar")))
        return;
    NString const grammar = section.sOpt(NString("grammar"));
    // The grammar value need not name a section of this configuration; then there is nothing to
    // adjust.
    if (!engine.hasSection(grammar))
        return;
    NConfigSection& grammarSection = engine.section(grammar);
    // Only an explicit 0 is raised: "0" becomes "4", while a count such as "2" is kept and an
    // absent key stays absent.
    if (grammarSection.hasOpt(NString("enable_lattice")) &&
        grammarSection.iOpt(NString("enable_lattice")) == 0)
        grammarSection.setOpt(NString("enable_lattice"), NString(kLatticeHistories));
}

}  // namespace

void VrtoolPrepareDecoder(NRDecoder& decoder, TSAcAnal& analysis, NConfig const& engine) {
    VrtoolInitAnalysis(analysis, engine);
    // A second has 1.0e7 units of 100 ns, so 100 frames per second give 100000. Adding 0.5 makes
    // the truncating cast round to the nearest unit.
    decoder.decoder().setFramePeriod100nsUnits(
        static_cast<unsigned int>(1.0e7f / analysis.get_framerate() + 0.5f));
}

float VrtoolDecodeUtterance(NRDecoder& decoder, TSAcAnal& analysis, std::string const& file) {
    TSWordDecoder& words = decoder.decoder();
    words.resetFrameBuffer();
    words.start();
    VrtoolFrames(analysis, file, [&](NFrame const& frame) {
        words.pushFrame(frame);
        // The condition does the work: after each pushed frame the decoder is stepped until
        // stepFrame returns false, so the steps keep pace with the input and are not left for
        // stop.
        while (words.stepFrame()) {
        }
    });
    const float score = words.stop();
    // Runs between utterances, after stop; the returned value is not used here. The score is taken
    // beforehand and handed back unchanged.
    decoder.getChannelNormalisation();
    decoder.setNormalChannelNormalisation();
    return score;
}

int VrtoolDecodeSection(VrtoolSectionDecode const& run) {
    NConfig engine;
    VrtoolLoadEngine(engine, run.config, run.root);
    Apply(engine, run);
    NRDecoder decoder;
    decoder.initialize(engine.section(NString(run.section.c_str())), engine, true, false);
    TSWordDecoder& words = decoder.decoder();
    VrtoolCheckInputs(run.files);
    if (!run.outputs.latticeDir.empty())
        VrtoolCheckLatticeDir(run.outputs.latticeDir);
    TSAcAnal analysis;
    VrtoolPrepareDecoder(decoder, analysis, engine);
    // Segments, N-best lists and lattices need each record's frame and score.
    if (run.outputs.any()) {
        words.enableSegmentTiming(true);
        words.enableSegmentScores(true);
    }
    std::string output;
    for (std::string const& name : run.files) {
        VrtoolDecodeUtterance(decoder, analysis, name);
        output += name + "\t" + VrtoolResultWords(words.results()) + "\n";
        if (run.outputs.any())
            VrtoolDecodeResults(words.results(), run.outputs, name, output);
    }
    std::fwrite(output.data(), 1, output.size(), stdout);
    return 0;
}
