/*
 * Runs one byte string through the tagger by two routes and aborts at the first broken bound. The
 * raw route calls MAT, GetTextAnalysis and GetPhonemeString in that order, as the later calls read
 * what the earlier ones filled in, then GetPosTagging on the same bytes. The other route is
 * TagLine. The checks look only at finished results.
 */
#include "hsyn_tag_fuzz_testdata.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hsyn_nlp_dict.h"
#include "hsyn_nlp_sentence.h"
#include "hsyn_synthesis_engine.h"
#include "hsyn_tag_line.h"

namespace {

// Unlike assert, this still checks when NDEBUG is defined.
void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "tagging check failed: %s\n", what);
        std::abort();
    }
}

void Load() {
    // Loaded once per process and kept open, since TagAndCheck runs for many inputs.
    static bool loaded = false;
    if (!loaded) {
        // loadTTS takes the directory from this global, so it is set first, with its closing
        // slash.
        std::snprintf(ttspath, sizeof ttspath, "%s/", DICT_DIR);
        Require(loadTTS() == 1, "the built dictionary loads");
        loaded = true;
    }
}

// A result of SEN_LINKS means no -1 was found within the array.
int Links(const short* links) {
    int n = 0;
    while (n < SEN_LINKS && links[n] != -1)
        ++n;
    return n;
}

void CheckLattice(const MAContext* m) {
    // senPtr is the index of the last node, not a count, hence the <= in the loop below. Its range
    // is checked before it is used as an index.
    Require(m->senPtr >= 1 && m->senPtr < SEN_POOL_SIZE, "the lattice within its 1,000 nodes");
    Require(m->senP[m->senPtr].pos == _FINAL_, "the lattice ends in its final node");
    for (int i = 0; i <= m->senPtr; ++i) {
        const Sentence& node = m->senP[i];
        // Both lists must be known to end in -1 here, because the loops below run until they meet
        // it.
        Require(Links(node.nidx) < SEN_LINKS && Links(node.bidx) < SEN_LINKS, "39 links a node");
        // Links keep to index order, which rules out cycles: with senPtr 9, node 5 may have
        // successors 6 to 9 and predecessors 0 to 4.
        for (int k = 0; node.nidx[k] != -1; ++k)
            Require(node.nidx[k] > i && node.nidx[k] <= m->senPtr, "successors inside the lattice");
        for (int k = 0; node.bidx[k] != -1; ++k)
            Require(node.bidx[k] >= 0 && node.bidx[k] < i, "predecessors inside the lattice");
    }
}

void CheckRecord(const SENTENCE& record) {
    Require(record.nNumberOfWords >= 0 && record.nNumberOfWords <= SENTENCE_WORDS, "100 words in the record");
    int syllables = 0;
    for (int w = 0; w < record.nNumberOfWords; ++w) {
        const POSTAG& pt = record.PT[w];
        Require(pt.CodeNum >= 0 && pt.CodeNum <= WORD_MORPHEMES, "11 morphemes a word");
        // Strictly less, to leave a byte for the terminator.
        Require(std::strlen(pt.WORD) < WORD_BYTES && std::strlen(pt.WORD_SORI) < WORD_BYTES,
                "words in 32 bytes");
        Require(pt.BI >= 2 && pt.BI <= 4, "break indices 2 to 4");
        Require(record.Word[w].wLen % 2 == 0, "two-byte forms of whole syllables");
        // wLen counts bytes: words of 4 and 6 bytes make 5 syllables.
        syllables += record.Word[w].wLen / 2;
    }
    Require(record.nNumberOfSyllables == syllables, "the syllables of all pronounced forms");
}

}  // namespace

void TagAndCheck(const uint8_t* data, size_t size) {
    Load();
    const size_t length = size < 150 ? size : 150;
    std::string text(reinterpret_cast<const char*>(data), length);
    // Cut at the first zero byte, so that TagLine, which takes a std::string, gets the same text
    // as the calls that take a C string.
    text = text.substr(0, std::strlen(text.c_str()));

    std::unique_ptr<MAContext> context(new MAContext());
    std::unique_ptr<TextAnalysis> ta(new TextAnalysis());
    MAT(text.c_str(), context.get());
    CheckLattice(context.get());
    GetTextAnalysis(context.get(), ta.get());
    Require(ta->word.num >= 0 && ta->word.num <= TA_WORDS, "150 words in the analysis");
    GetPhonemeString(ta.get(), context.get());
    for (int w = 0; w < ta->word.num; ++w)
        Require(std::strlen(reinterpret_cast<const char*>(ta->word.phonemeinfo[w].phonestr)) < PHONEME_BYTES,
                "phoneme strings in 100 bytes");

    std::unique_ptr<SENTENCE> record(new SENTENCE());
    GetPosTagging(text.c_str(), record.get());
    CheckRecord(*record);

    std::vector<TaggedSentence> sentences;
    std::string problem;
    // The result needs no check: a refused line leaves the list empty and the loop has nothing to
    // test.
    TagLine(text, &sentences, &problem);
    for (const TaggedSentence& sentence : sentences)
        Require(!sentence.empty() && sentence.size() <= SENTENCE_WORDS, "tagged sentences of 1 to 100 words");
}
