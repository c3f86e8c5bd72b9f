/*
 * Turns the decoder results of one utterance into text and lattice files. The word line, the
 * segments and the N-best lists pass through the same filter, so a pause left out of one is left
 * out of the others. Text is appended to a string the caller owns and prints, while lattices go
 * straight to disk. The results object must already hold the utterance when these functions run,
 * and the lattice folder is checked separately so that this can happen before decoding.
 */
#include "tools/vrtool_decode_results.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "base/nerror.h"
#include "base/nstring_std.h"
#include "results/nresultstext.h"

namespace {

// Silences and word-less ends are not words of the recognised text.
bool Printed(std::string const& word) {
    return word != "sil" && word != "!NULL";
}

// The folder is cut off first, so a dot in a folder name is not taken for an extension: "a.b/utt"
// gives "utt". Only the last extension goes ("x.tar.gz" gives "x.tar"), and a name that merely
// starts with a dot, such as ".raw", stays whole.
std::string Stem(std::string const& file) {
    const size_t slash = file.rfind('/');
    std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The lattice without dead slots, so that its indices run without gaps in the file, with the
// header entries a plain copy leaves out.
void Write(NHTKNetwork& lattice, std::string const& path) {
    // Compaction renumbers the slots, so it is done on a copy and not on the lattice the results
    // hand out.
    NHTKNetwork copy(lattice);
    const NLinkedList<NString> keys = lattice.header().keys();
    for (auto* p = keys.firstElement(); p != nullptr; p = p->m_pNext)
        copy.header()[p->m_tValue] = lattice.header()[p->m_tValue];
    copy.compact();
    copy.write(NString(path.c_str()));
}

}  // namespace

void VrtoolCheckLatticeDir(std::string const& dir) {
    struct stat info {};
    // The mode is read only after stat has succeeded. Creating a file in a folder takes search
    // permission as well as write permission, hence both flags.
    if (stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || access(dir.c_str(), W_OK | X_OK) != 0)
        Error::chuck("decode - the lattice folder %s is not a folder that can be written", dir.c_str());
}

std::string VrtoolResultWords(NDecoderResults& results) {
    std::string words;
    NSegmentation const& segments = results.getWordSegmentation();
    for (auto* p = segments.firstElement(); p != nullptr; p = p->m_pNext) {
        const std::string word = ToStdString(results.lookupWord(p->m_tValue.label));
        if (Printed(word))
            words += (words.empty() ? "" : " ") + word;
    }
    return words;
}

void VrtoolDecodeResults(NDecoderResults& results, VrtoolDecodeOutputs const& outputs,
                         std::string const& file, std::string& output) {
    if (outputs.segments) {
        NSegmentation const& words = results.getWordSegmentation();
        for (auto* p = words.firstElement(); p != nullptr; p = p->m_pNext) {
            const std::string word = ToStdString(results.lookupWord(p->m_tValue.label));
            // The second number is start plus length, one past the end of the segment: start 10
            // and length 5 print as "10 15".
            if (Printed(word))
                AppendFormat(output, "seg %u %u %s\n", p->m_tValue.start,
                             p->m_tValue.start + p->m_tValue.length, word.c_str());
        }
    }
    if (outputs.nbest > 0) {
        // Hypotheses that differ only in silences read the same: the first of them stands.
        std::vector<std::string> seen;
        NNBestHypothesisList const& list = results.getNBestList(outputs.nbest, 0);
        // Hypothesis scores are in the lattice's scaled units; the reciprocal brings them back.
        // With a scale of 1000, an acoustic score of -2500 and a language score of -500 print as
        // -3.000.
        const float scale = 1.0f / results.getSkinnyLattice().scale();
        unsigned int rank = 0;
        for (auto* h = list.firstElement(); h != nullptr; h = h->m_pNext) {
            std::string words;
            for (auto* w = h->m_tValue.words.firstElement(); w != nullptr; w = w->m_pNext)
                if (Printed(ToStdString(w->m_tValue.word)))
                    words += (words.empty() ? "" : " ") + ToStdString(w->m_tValue.word);
            bool repeated = false;
            for (std::string const& s : seen)
                repeated = repeated || s == words;
            // The rank grows only for printed lines, so it has no gaps: "yes", "yes", "no" print
            // as ranks 1 and 2. Skipped repeats are not replaced, so fewer lines than asked for
            // can appear.
            if (repeated)
                continue;
            seen.push_back(words);
            AppendFormat(
                output, "nbest %u %.3f\t%s\n", ++rank,
                static_cast<double>(static_cast<float>(h->m_tValue.acoustic + h->m_tValue.lm) * scale),
                words.c_str());
        }
    }
    if (!outputs.latticeDir.empty()) {
        const std::string stem = Stem(file);
        // Set before the writes, because Write copies the header entries as they stand when it is
        // called.
        results.addToLatticeHeader(NString("UTTERANCE"), NString(stem.c_str()));
        Write(results.getSkinnyLattice(), outputs.latticeDir + "/" + stem + ".lat");
        Write(results.getRealLattice(), outputs.latticeDir + "/" + stem + ".nbest.lat");
    }
}
