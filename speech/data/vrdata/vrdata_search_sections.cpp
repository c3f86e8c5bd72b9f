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

// The lexicon search's log score below which a phrase is no command (see below).
const char kMinimumScore[] = "-40.0";

}  // namespace

// The lexicon search's list goes on whole (path, words and score) and in its order, less the
// phrases that match too badly to be a command: this is where out-of-grammar speech is rejected.
// With verification on and the processor's own offset 0 and factor 1 (the engine sets them on the
// rescorer's processor only), each confidence is the lexicon search's log score itself times the
// probability scale, and the list ends before the first phrase below the minimum. The minimum,
// -40, was chosen on audio/train with the engine (vrdata_margins, the cut-off off): the best
// phrase of the 431 commands whose phone string reached the search scored -36.55 at worst, -32.08
// next, -0.75 at the median; of 72 utterances of the training voices saying the keyword and words
// of no command (made as audio/oog is), 46 never reach the search (phone strings over 24 symbols)
// and the other 26 scored -22.50 at best, 7 of them -40 or above; the 96 of the 288 sentences
// without the keyword that reached it scored -61.05 at best. So -40 loses no command and rejects
// 65 of the 72 keyword utterances and every sentence (-30 lost 2 commands and kept 3, -45 kept
// 13): the commands have the stricter target (97 % against 90 % of rejections), so the cut-off
// keeps a margin below the commands' worst rather than lying at the other speech's best. The
// scale of 100 keeps two decimals of the score in the processor's whole-number output. The top-only
// level (1.0, above every score, which is at most 0) and the relative cut-off (c0 < 0 and c1 <= c0
// make (c1 - c0) / c0 at least 0) drop nothing. One filter, the map of lex/keys.map: it rewrites
// each key into the form the rescorer expands (vrdata_rescore_set.cpp says why); the commands hold
// no numbers or ranges for the other two.
std::string SearchSections() {
    const std::string results = kSearchResultsSection;
    return std::string("[search]\nactive = true\nbeam = ") + kBeam + "\nsearchtree_ofile = $(NROOT)/" +
           kSearchDatabase + "\nnbestsize = " + kNBestSize + "\nphonomap_file = $(NROOT)/lex/phones.map\n" +
           "G2P_language = KR\nG2P_root = $(NROOT)\nresultsproc = " + results + "\n\n[" + results + "]\n" +
           "confidences = true\nmin_confidence = " + kMinimumScore +
           "\ntop_only_conf = 1.0\nrelative_conf = -2.0\nlogprob_scale = 1.0\nprob_scale = 100.0\n"
           "remove_duplicates = true\nselect = full\nfilters = map\nverification = true\n\n[" +
           results + ".map]\nmap_file = $(NROOT)/" + kKeyMapFile + "\n\n";
}

}  // namespace OSAC
