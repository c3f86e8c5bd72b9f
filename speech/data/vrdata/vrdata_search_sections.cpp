#include "vrdata_search_sections.h"

#include "vrdata_rescore_set.h"

namespace OSAC {

const char kSearchDatabase[] = "lex/commands.xml";
const char kSearchResultsSection[] = "search_results";

namespace {

// The word search's beam in natural-log units below the frame's best, chosen on audio/train: the
// widest that decoding needs, as narrow as the speed allows. The free loop's word penalty
// lowers every word entry, and a narrower beam then loses the right path in the loop.
const char kBeam[] = "400.0";

// Five phrases: the right command and the commands nearest to it, for the second pass to
// rescore; the nine commands differ after the keyword, so further ones add nothing but work.
const char kNBestSize[] = "5";

}  // namespace

// The lexicon search's list goes on whole (path, words and log score, two decimals) and in its
// order: the second pass rescores it and its verification rejects what is no command
// (vrdata_rescore_set.cpp), so the first pass computes no confidences and prunes nothing (a
// cut-off here by the lexicon score rejected most of the robot's own voice, the TTS set, whose
// phone strings match less closely). Were confidences turned on, the pruning values would drop
// nothing: no confidence is above 1.0 or below 0.0, and (c1 - c0) / c0 is never below -1, so it
// never falls below the relative cut-off of -2, which would empty a list whose best is far ahead.
// One filter, the map of lex/keys.map: it rewrites each key into the form the rescorer expands
// (vrdata_rescore_set.cpp says why); the commands hold no numbers or ranges for the other two.
std::string SearchSections() {
    const std::string results = kSearchResultsSection;
    return std::string("[search]\nactive = true\nbeam = ") + kBeam + "\nsearchtree_ofile = $(NROOT)/" +
           kSearchDatabase + "\nnbestsize = " + kNBestSize + "\nphonomap_file = $(NROOT)/lex/phones.map\n" +
           "G2P_language = KR\nG2P_root = $(NROOT)\nresultsproc = " + results + "\n\n[" + results + "]\n" +
           "confidences = false\nmin_confidence = 0.0\ntop_only_conf = 1.0\nrelative_conf = -2.0\n"
           "logprob_scale = 1.0\nprob_scale = 100.0\nremove_duplicates = true\nselect = full\nfilters = map\n"
           "verification = false\n\n[" +
           results + ".map]\nmap_file = $(NROOT)/" + kKeyMapFile + "\n\n";
}

}  // namespace OSAC
