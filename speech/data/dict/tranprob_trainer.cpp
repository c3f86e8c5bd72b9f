/*
 * Counts which tag follows which in a tagged corpus and turns the counts into a table of log
 * probabilities. AddCorpus collects the tags of a sentence in m_current; EndSentence adds its
 * pairs to m_counts and empties it, and the counts grow over several files. Table computes the
 * values anew on each call and Source prints them, so both belong after the last AddCorpus.
 */
#include "tranprob_trainer.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "hsyn_nlp_dict.h"
#include "hsyn_nlp_tagger.h"

namespace {

int Tag(const std::string& name) {
    const char code = TagIdx(name.c_str());
    // Tag codes are characters counted from '0', so the difference is the index into the table.
    return code == TAG_NONE ? -1 : code - '0';
}

// The tag of the punctuation that ends a corpus word, -1 when it ends in a letter.
int Punctuation(const std::string& word) {
    if (word.empty())
        return -1;
    switch (word.back()) {
        case ',':
            return POS_SC;
        case '.':
        case '?':
        case '!':
            return POS_SE;
        default:
            return -1;
    }
}

}  // namespace

CTranprobTrainer::CTranprobTrainer() : m_counts(TAG_COUNT * TAG_COUNT, 0) {}

// Does nothing when no tag was collected, so repeated blank lines do not add sentences.
void CTranprobTrainer::EndSentence() {
    if (m_current.empty())
        return;
    // The converted sentence always ends in a sentence mark.
    if (m_current.back() != POS_SE)
        m_current.push_back(POS_SE);
    // Tags a and b without a closing mark are counted as POS_INI to a, a to b and b to POS_SE.
    int left = POS_INI;
    for (int tag : m_current) {
        ++m_counts[left * TAG_COUNT + tag];
        left = tag;
    }
    m_current.clear();
    ++m_sentences;
}

bool CTranprobTrainer::AddCorpus(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    std::string line;
    for (int row = 1; std::getline(in, line); ++row) {
        // A comment line inside a sentence does not end it; a blank line does.
        if (!line.empty() && line[0] == '#')
            continue;
        if (line.empty()) {
            EndSentence();
            continue;
        }
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            *error = path + ":" + std::to_string(row) + ": no analysis";
            return false;
        }
        std::istringstream morphemes(line.substr(tab + 1));
        std::string morpheme;
        while (std::getline(morphemes, morpheme, '+')) {
            const size_t slash = morpheme.rfind('/');
            const int tag = slash == std::string::npos ? -1 : Tag(morpheme.substr(slash + 1));
            // EndSentence supplies POS_INI itself and Table fixes the POS_FIN column, so neither
            // is accepted from the corpus.
            if (tag < 0 || tag == POS_INI || tag == POS_FIN) {
                *error = path + ":" + std::to_string(row) + ": bad morpheme " + morpheme;
                return false;
            }
            m_current.push_back(tag);
        }
        // The mark comes from the word as written and follows the tags of its morphemes.
        const int mark = Punctuation(line.substr(0, tab));
        if (mark >= 0)
            m_current.push_back(mark);
    }
    // Closes a last sentence that has no blank line after it and keeps pairs from spanning two
    // files.
    EndSentence();
    return true;
}

std::vector<int32_t> CTranprobTrainer::Table() const {
    std::vector<int32_t> table(TAG_COUNT * TAG_COUNT, TRANPROB_UNSEEN);
    for (int row = 0; row < TAG_COUNT; ++row) {
        long total = 0;
        // The two columns with fixed values are left out, so that the trained shares of a row sum
        // to one.
        for (int column = 0; column < TAG_COUNT; ++column)
            if (column != POS_FIN && column != POS_INT)
                total += m_counts[row * TAG_COUNT + column];
        for (int column = 0; column < TAG_COUNT; ++column) {
            // A count of 1 in a total of 4 gives ln 0.25 * 32768 = -45426. Pairs without a count
            // keep TRANPROB_UNSEEN, so a row with a total of 0 does not reach the division.
            int32_t& value = table[row * TAG_COUNT + column];
            const long count = m_counts[row * TAG_COUNT + column];
            if (column == POS_INT)
                value = 0;
            else if (column == POS_FIN)
                value = row == POS_FIN || row == POS_INT ? 0 : 32768;
            else if (count > 0)
                value = static_cast<int32_t>(std::lround(std::log(double(count) / double(total)) * 32768.0));
        }
    }
    return table;
}

std::string CTranprobTrainer::Source() const {
    const std::vector<int32_t> table = Table();
    std::ostringstream out;
    out << "// Written by tts_tranprob from the hand-tagged corpus (" << m_sentences << " sentences).\n"
        << "#include \"hsyn_nlp_tagger.h\"\n\n"
        << "const int32_t tranprob[TAG_COUNT][TAG_COUNT] = {\n";
    for (int row = 0; row < TAG_COUNT; ++row) {
        out << "    {";
        for (int column = 0; column < TAG_COUNT; ++column)
            out << (column == 0 ? "" : ", ") << table[row * TAG_COUNT + column];
        out << "},  // " << posTags[row] << "\n";
    }
    out << "};\n";
    return out.str();
}
