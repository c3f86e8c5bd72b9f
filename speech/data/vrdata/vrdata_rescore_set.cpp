#include "vrdata_rescore_set.h"

#include <fstream>

#include "base/nstring_std.h"
#include "base/ntokenmap.h"
#include "networks/ndiskgrammarwriter.h"
#include "networks/nfastgrammarwriter.h"
#include "networks/ngrammararray.h"
#include "networks/nsymbolmap.h"
#include "networks/tspattern.h"
#include "networks/tswordnetwork.h"
#include "vrdata_corpus.h"

namespace OSAC {

const char kRescoreSection[] = "rescore";
const char kRescoreGmlSection[] = "rescore_gml";
const char kRescoreSymmapSection[] = "rescore_symmap";
const char kRescoreResultsSection[] = "rescore_results";
const char kDiskGml[] = "lex/words_disk.gml";
const char kFastGml[] = "lex/words_fast.gml";
const char kSymbolMapFile[] = "lex/symmap.txt";
const char kSuperWord[] = "CHARGE";
const char kSuperWordFile[] = "lex/charge.snet";
const char kKeyMapFile[] = "lex/keys.map";
const unsigned int kDiskGmlCache = 100;

// The lexicon search writes a key as "!ENTER w1 - w2 !EXIT". The rescorer expands every key token
// that is not one of its operators, and "-" is none, so the first-pass results processor rewrites
// the joins. The recordings hold a pause before and after the command and often one between its
// words, while the grammar list's words hold none. On audio/train's commands (clean and in
// cleaning noise at 10 dB, recognizer_rescore_bench's pause choice) every form brought the spoken
// command back first, but without room for the pauses the rescoring decode fell a median 20 per
// frame below the first pass's phone loop, against 0.007 with an optional pause at each end and
// between the words (a required pause at the ends scored the same and would refuse speech cut
// without one). So the keys get "[ sil ]" there and the rescorer reads them as regular
// expressions ("regex" on).
const SKeyMapEntry kKeyMap[] = {
    {"!ENTER ", "!ENTER [ sil ] "},
    {" - ", " [ sil ] "},
    {" !EXIT", " [ sil ] !EXIT"},
};
const unsigned int kKeyMapEntries = sizeof kKeyMap / sizeof kKeyMap[0];

namespace {

// Results markers of the rescoring networks, as the rescorer's list converter writes them.
const char kResultsPrefix[] = "//";

// Every phone of the set stands for itself: the rescoring network is decoded over the same phone
// models the grammar list is written in.
bool WriteSymbolMap(const std::string& lex, std::string* error) {
    NTokenMap phones;
    phones.read(NString((lex + "/phones.lst").c_str()));
    std::string text = "# recognised<TAB>reference: each phone stands for itself\n";
    for (unsigned int i = 0; i < phones.size(); ++i)
        text += ToStdString(phones[i]) + "\t" + ToStdString(phones[i]) + "\n";
    return WriteFile(lex + "/symmap.txt", text, error);
}

// The superword's expression on its line of the superword file (name, tab, expression).
bool SuperWordBody(const std::string& lex, std::string* body, std::string* error) {
    std::ifstream in(lex + "/commands.wprn", std::ios::binary);
    std::string line;
    const std::string head = std::string(kSuperWord) + "\t";
    while (std::getline(in, line))
        if (line.compare(0, head.size(), head) == 0) {
            *body = line.substr(head.size());
            return true;
        }
    *error = lex + "/commands.wprn: no superword " + kSuperWord;
    return false;
}

// The superword compiled as the rescorer compiles superword text: between its start and end
// markers, expanded through the grammar list into recognised phones.
void WriteSuperWord(const std::string& lex, const std::string& body, const TSPattern& gml,
                    const TSSymbolMap& map) {
    const std::string prefix = kResultsPrefix;
    const std::string marked =
        prefix + "startWD_" + kSuperWord + " " + body + " " + prefix + "endWD_" + kSuperWord;
    TSWordNetwork words;
    words.fromRegex(NString(marked.c_str()), true, false, nullptr);
    words.useSymbolMap(map);
    const TSWordNetwork expanded = words.expandWordNetwork(gml, true, false, NString(prefix.c_str()));
    expanded.writeBinary(NString((lex + "/charge.snet").c_str()), static_cast<float>(gml.logProbScale()));
}

std::string KeyMapText() {
    std::string text;
    for (unsigned int i = 0; i < kKeyMapEntries; ++i)
        text += std::string(kKeyMap[i].find) + "\t" + kKeyMap[i].replace + "\n";
    return text;
}

}  // namespace

bool WriteRescoreFiles(const std::string& out, std::string* error) {
    const std::string lex = out + "/lex";
    std::string body;
    if (!SuperWordBody(lex, &body, error) || !WriteFile(out + "/" + kKeyMapFile, KeyMapText(), error))
        return false;
    try {
        if (!WriteSymbolMap(lex, error))
            return false;
        NGrammarArray list;
        list.read(NString((lex + "/words.gml").c_str()));
        NDiskGrammarWriter().write(list, NString((out + "/" + kDiskGml).c_str()));
        WriteFastGrammarList(list, NString((out + "/" + kFastGml).c_str()));
        TSPattern gml;
        gml.load(NString((lex + "/words.gml").c_str()));
        TSSymbolMap map;
        map.load(NString((out + "/" + kSymbolMapFile).c_str()));
        WriteSuperWord(lex, body, gml, map);
        return true;
    } catch (NString const& message) {
        *error = ToStdString(message);
        return false;
    }
}

namespace {

// The rescoring decode keeps the first pass's margins: a rescoring of a few phrases costs a
// millisecond or two with them, so narrowing them would win nothing worth a risk to the figures.
const char kDecoderSettings[] =
    "prune_margin = 400.0\nrevprune = 400.0\ncombprune = 400.0\nlatprune = 100.0\nprepass = false\n"
    "postmin = false\ntraceback_interval = 0\ninit_histsize = 65535\n";

}  // namespace

// The rescorer decodes the list's phrases over the phone models and the phone dictionary (the
// expanded network's nodes are phones), with the word grammar list opened on disk through a cache
// that holds every lattice one list needs. A negative probability mass keeps every entry of the
// list; one rescoring per list (max_rescores 1; 2 would be refused by every rescore). The boosts
// lift the matched entries above the first pass's best so that the list stays best first for the
// verification processor's pruning. The superword is loaded from its precompiled file (its key
// written "name: value", since the value holds a colon).
// The verification processor gets the lines the rescoring decode matched, each with the decode's
// score, and hands them on whole ("key :: words", as the function interface reads each final
// line), duplicates dropped. Its verification reads (decode score - first-pass score) / frames: the
// margin by which the command's own network explains the frames against the free phone loop. On
// audio/train (vrdata_margins, the engine with every cut-off off, models trained with the
// band-limited copies) it spans 0.651 to 2.051 for the 427 commands that reach the rescorer (of
// 432; the other five run over 24 phones), -11.69 to -1.082 for the 28 utterances of the keyword
// followed by words of no command that do (of 72, the training voices) and -25.2 to -2.88 for the
// 95 sentences without the keyword that do (of 288): the minimum confidence lies in the middle of
// the gap, -0.22, and loses no training command and keeps none of the others. The band-limited
// copies leave no gap of their own: their commands reach down to -1.16 (5 of 220 below -0.22, all
// in cleaning noise at 5 dB) and one of their 31 keyword utterances that reach the rescorer comes
// to -0.078, so the rule stays on the full-band speech. The scale of 100 writes the margin in
// hundredths as the result's score; the top-only level (above every margin) and the relative
// cut-off (every verified line carries the same decode score, so (c1 - c0) / c0 is 0) drop nothing.
std::string RescoreSections() {
    const std::string gml = kRescoreGmlSection, symmap = kRescoreSymmapSection,
                      results = kRescoreResultsSection;
    return std::string("[") + kRescoreSection +
           "]\nacoustic_models = am\ndictionary = dict_phones\ngrmlist = " + gml + "\nsymmap = " + symmap +
           "\nwordpenalty = 0.0\nlmscale = 1.0\nlogprob_scale = 1.0\nmin_probmass = -1.0\n" +
           kDecoderSettings +
           "nbestsize = 5\nnbesttries = 20\nenable_lattice = 0\nregex = true\nresultsproc = " + results +
           "\ntop_boost = 1.0\nnot_top_boost = 1.0\nmax_rescores = 1\nsuper_words: FILES: " + kSuperWord +
           " $(NROOT)/" + kSuperWordFile + "\n\n[" + gml +
           "]\ndiskgml = true\ndgmlcachesize = " + std::to_string(kDiskGmlCache) + "\ngml_file = $(NROOT)/" +
           kDiskGml + "\n\n[" + symmap + "]\nsymmap_file = $(NROOT)/" + kSymbolMapFile + "\n\n[" + results +
           "]\nconfidences = true\nmin_confidence = -0.22\ntop_only_conf = 1000.0\nrelative_conf = -2.0\n"
           "logprob_scale = 1.0\nprob_scale = 100.0\nremove_duplicates = true\nselect = full\nfilters =\n"
           "verification = true\n\n";
}

}  // namespace OSAC
