// The tagger's tag-transition model trained on the hand-tagged corpus: bigram counts of the
// tags of consecutive morphemes across each sentence, from the sentence start through the
// punctuation to the sentence end, as natural-log probabilities in Q15.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CTranprobTrainer {
public:
    CTranprobTrainer();
    // Adds the sentences of a corpus file ("WORD<TAB>FORM/TAG+FORM/TAG..." a line, a blank line
    // after each sentence); false with the reason on a bad line.
    bool AddCorpus(const std::string& path, std::string* error);
    int Sentences() const { return m_sentences; }
    // The 55 x 55 table: trained pairs, the unseen value elsewhere, the fixed end and
    // pass-through columns.
    std::vector<int32_t> Table() const;
    // The table as a C++ source defining `tranprob`.
    std::string Source() const;

private:
    void EndSentence();
    std::vector<long> m_counts;
    std::vector<int> m_current;
    int m_sentences = 0;
};
