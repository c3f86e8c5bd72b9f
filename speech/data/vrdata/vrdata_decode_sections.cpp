#include "vrdata_decode_sections.h"

#include <cstdio>

namespace OSAC {

void CFrameMean::add(const std::vector<float>& frames, size_t dimension) {
    if (dimension == 0)
        return;
    m_sums.resize(dimension, 0.0);
    for (size_t at = 0; at + dimension <= frames.size() && m_sums.size() == dimension;
         at += dimension, m_frames += 1.0)
        for (size_t d = 0; d < dimension; ++d)
            m_sums[d] += frames[at + d];
}

std::vector<double> CFrameMean::mean() const {
    std::vector<double> mean = m_sums;
    for (double& sum : mean)
        sum = m_frames > 0.0 ? sum / m_frames : 0.0;
    return mean;
}

std::vector<double> FeatureMean(const std::vector<AlignedUtterance>& utterances) {
    CFrameMean mean;
    for (const AlignedUtterance& u : utterances)
        mean.add(u.frames.frames, static_cast<size_t>(u.dimension));
    return mean.mean();
}

namespace {

std::string MeanText(const std::vector<double>& mean) {
    std::string text;
    char value[32];
    for (double m : mean) {
        std::snprintf(value, sizeof value, "%.4f", m);
        text += (text.empty() ? "" : ", ") + std::string(value);
    }
    return text;
}

// The settings the three decoders share. The beam is the search's (chosen on audio/train), and
// the reversed pass keeps it. The channel estimate runs over the 13 static coefficients (c1-c12
// and c0) from the training frames' mean with the weight of 1 s of speech, forgetting slowly; it
// is estimated and reported, not subtracted, so that the first pass adds no second decode of the
// utterance's start. The engine keeps no channel file of its own unless a copy of the folder turns
// "prior_mean_logging" on: the folder stays as written.
std::string Section(const std::string& name, const std::string& grammar, const std::string& prepass,
                    const std::string& mean) {
    return "[" + name + "]\ngrammar = " + grammar +
           "\ninit_histsize = 65535\ntraceback_interval = 0\nnbestsize = 5\nnbesttries = 20\n"
           "prune_margin = 400.0\nfree_histmem = false\nprepass = " +
           prepass +
           "\npostmin = false\nrevprune = 400.0\ncombprune = 400.0\nlatprune = 100.0\nprior_mean = " + mean +
           "\nprior_weight = 100.0\ncount_decay = 0.995\nstatic_start = 0\nstatic_num = 13\n"
           "first_pass_frames = 0\ninitial_first_pass_frames = 0\nupdate_in_second_pass = true\n"
           "update_from_start_again = false\nrecnorm = false\nprior_mean_logging = false\n\n";
}

}  // namespace

std::string DecodeSections(const std::vector<double>& priorMean) {
    const std::string mean = MeanText(priorMean);
    return Section("decode", "grammar_phones", "false", mean) +
           Section("decode_commands", "grammar_commands", "false", mean) +
           Section("decode_words", "grammar_words", "false", mean);
}

}  // namespace OSAC
