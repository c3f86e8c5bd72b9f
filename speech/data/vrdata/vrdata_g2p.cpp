/*
 * Fits letter-to-sound trees to a small built-in lexicon and writes them together with its entries
 * as English models. The letters of a word are first aligned with its phones, which labels each
 * letter with none, one or two phones. These labels, grouped by letter, are the samples from which
 * a decision tree per letter is grown, asking about the letters nearby. Lexicon files with ".1."
 * in their name feed the trees; the alternates go into their lexicons alone.
 */
#include "vrdata_g2p.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "g2p/g2p_en_writer.h"
#include "vrdata_word_errors.h"

namespace OSAC {

namespace {

// Consonants before a vowel take "<", after it ">".
const std::vector<EnglishWord> kMain = {
    // The robot's commands and its world.
    {"CLEAN", "k< l< iy1 n>"},
    {"STOP", "s< t< aa1 p>"},
    {"START", "s< t< aar1 t>"},
    {"HOME", "hh> ow1 m>"},
    {"CHARGE", "ch< aar1 jh>"},
    {"PAUSE", "p< ao1 z>"},
    {"COME", "k< ah1 m>"},
    {"HERE", "hh> iy1 r>"},
    {"GO", "g< ow1"},
    {"TURN", "t< ahr1 n>"},
    {"LEFT", "l< eh1 f> t>"},
    {"RIGHT", "r> ay1 t>"},
    {"ROBOT", "r> ow1 b< aa2 t>"},
    {"SPOT", "s< p< aa1 t>"},
    {"MODE", "m< ow1 d>"},
    {"DOCK", "d< aa1 k>"},
    {"ROOM", "r> uw1 m>"},
    {"FLOOR", "f< l< aor1"},
    {"DUST", "d< ah1 s> t>"},
    {"HELLO", "hh> ah0 l< ow1"},
    {"END", "eh1 n> d>"},
    // The words of numbers, symbols and abbreviations.
    {"ZERO", "z< iy1 r> ow0"},
    {"ONE", "w> ah1 n>"},
    {"TWO", "t< uw1"},
    {"THREE", "th< r> iy1"},
    {"FOUR", "f< aor1"},
    {"FIVE", "f< ay1 v>"},
    {"SIX", "s< ih1 k> s>"},
    {"SEVEN", "s< eh1 v< ah0 n>"},
    {"EIGHT", "ey1 t>"},
    {"NINE", "n< ay1 n>"},
    {"POINT", "p< oy1 n> t>"},
    {"DOT", "d< aa1 t>"},
    {"AND", "ae1 n> d>"},
    {"AT", "ae1 t>"},
    {"COMMA", "k< aa1 m< ah0"},
    {"PERCENTAGE", "p< ahr0 s< eh1 n> t< ih0 jh>"},
    {"MISTER", "m< ih1 s< t< ahr0"},
    {"MISSES", "m< ih1 s< ih0 z>"},
    {"DOCTOR", "d< aa1 k> t< ahr0"},
    {"STREET", "s< t< r> iy1 t>"},
    // The letters, for spelled words.
    {"A", "ey1"},
    {"B", "b< iy1"},
    {"C", "s< iy1"},
    {"D", "d< iy1"},
    {"E", "iy1"},
    {"F", "eh1 f>"},
    {"G", "jh< iy1"},
    {"H", "ey1 ch>"},
    {"I", "ay1"},
    {"J", "jh< ey1"},
    {"K", "k< ey1"},
    {"L", "eh1 l>"},
    {"M", "eh1 m>"},
    {"N", "eh1 n>"},
    {"O", "ow1"},
    {"P", "p< iy1"},
    {"Q", "k< y> uw1"},
    {"R", "aar1"},
    {"S", "eh1 s>"},
    {"T", "t< iy1"},
    {"U", "y> uw1"},
    {"V", "v< iy1"},
    {"W", "d< ah1 b< ah0 l< y> uw0"},
    {"X", "eh1 k> s>"},
    {"Y", "w> ay1"},
    {"Z", "z< iy1"},
};

// Words that only the second main part holds.
const std::vector<EnglishWord> kMainSecond = {
    {"KITCHEN", "k< ih1 ch< ah0 n>"},
    {"WINDOW", "w> ih1 n> d< ow0"},
};

// Second pronunciations of words that kMain holds too. Their file name has no ".1.", so they do
// not reach the tree samples, where one spelling would otherwise carry two competing labels.
const std::vector<EnglishWord> kMainAlternate = {
    {"HELLO", "hh> eh0 l< ow1"},
    {"ROBOT", "r> ow1 b< ah0 t>"},
};

const std::vector<EnglishWord> kSurnames = {
    {"SMITH", "s< m< ih1 th>"}, {"JOHNSON", "jh< aa1 n> s< ah0 n>"}, {"KIM", "k< ih1 m>"}, {"LEE", "l< iy1"},
    {"PARK", "p< aar1 k>"},
};

const std::vector<EnglishWord> kPartsOfSpeech = {
    {"READ", "r> iy1 d>"},
    {"LIVE", "l< ih1 v>"},
    {"RECORD", "r> eh1 k< ahr0 d>"},
};

// The other reading of the same words as in kPartsOfSpeech, also kept out of the tree samples.
const std::vector<EnglishWord> kPartsOfSpeechAlternate = {
    {"READ", "r> eh1 d>"},
    {"LIVE", "l< ay1 v>"},
    {"RECORD", "r> ih0 k< aor1 d>"},
};

// The phones each letter is expected to give; an alignment prefers them.
const std::map<char, std::set<std::string>>& LetterPhones() {
    static const std::map<char, std::set<std::string>> s_table = {
        {'A', {"ae1", "ey1", "aa1", "ah0", "ah1", "ao1", "aar1"}},
        {'B', {"b<", "b>"}},
        {'C', {"k<", "k>", "s<", "s>", "ch<"}},
        {'D', {"d<", "d>"}},
        {'E', {"eh0", "eh1", "iy1", "ih0", "ah0", "ahr0", "ahr1", "ey1"}},
        {'F', {"f<", "f>"}},
        {'G', {"g<", "g>", "jh<", "jh>"}},
        {'H', {"hh>", "ch<", "ch>", "th<", "th>"}},
        {'I', {"ih0", "ih1", "ay1", "iy1"}},
        {'J', {"jh<"}},
        {'K', {"k<", "k>"}},
        {'L', {"l<", "l>"}},
        {'M', {"m<", "m>"}},
        {'N', {"n<", "n>"}},
        {'O', {"ow0", "ow1", "aa1", "ah1", "ao1", "aor1", "oy1", "uw1"}},
        {'P', {"p<", "p>"}},
        {'Q', {"k<"}},
        {'R', {"r>", "ahr0", "ahr1", "aar1", "aor1"}},
        {'S', {"s<", "s>", "z<", "z>"}},
        {'T', {"t<", "t>", "th<"}},
        {'U', {"ah1", "uw1", "ahr1"}},
        {'V', {"v<", "v>"}},
        {'W', {"w>"}},
        {'X', {"k>", "s>"}},
        {'Y', {"y>", "ay1", "iy0"}},
        {'Z', {"z<", "z>"}},
    };
    return s_table;
}

// Gives each letter of the word none, one or two of its phones, at the least cost: a phone the
// letter is expected to give costs nothing, another 3, a silent consonant 1 and a silent vowel 2.
std::vector<std::string> Align(const std::string& word, const std::vector<std::string>& phones) {
    // cost[i][j] is the least cost of giving the first j phones to the first i letters, and
    // taken[i][j] is how many phones the last of those letters got. A letter takes two phones at
    // most, so the word needs at least half as many letters as phones.
    const size_t n = word.size();
    const size_t m = phones.size();
    constexpr int kFar = 1 << 20;
    std::vector<std::vector<int>> cost(n + 1, std::vector<int>(m + 1, kFar));
    std::vector<std::vector<int>> taken(n + 1, std::vector<int>(m + 1, 0));
    cost[0][0] = 0;
    auto phoneCost = [&](char letter, const std::string& phone) {
        const auto& expected = LetterPhones();
        auto found = expected.find(letter);
        return found != expected.end() && found->second.count(phone) != 0 ? 0 : 3;
    };
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j <= m; ++j) {
            // No split of the first j phones over the first i letters exists, so nothing can be
            // built on this cell.
            if (cost[i][j] >= kFar)
                continue;
            for (int k = 0; k <= 2 && j + k <= m; ++k) {
                int c = cost[i][j] + (k == 0 ? (std::strchr("AEIOU", word[i]) != nullptr ? 2 : 1) : 0);
                for (int p = 0; p < k; ++p)
                    c += phoneCost(word[i], phones[j + p]) + p;
                // On a tie the first way found stays, and since j rises, that is the one where
                // this letter takes more phones. In HELLO the second L therefore gets "l<" and the
                // first L is silent.
                if (c < cost[i + 1][j + k]) {
                    cost[i + 1][j + k] = c;
                    taken[i + 1][j + k] = k;
                }
            }
        }
    std::vector<std::string> labels(n);
    // The choices are read back from the end of the word, since taken tells only what the last
    // letter of each prefix got.
    for (size_t i = n, j = m; i > 0; --i) {
        const int k = taken[i][j];
        std::string label = "#";
        if (k > 0) {
            label = phones[j - k];
            if (k == 2)
                label += "_" + phones[j - 1];
        }
        labels[i - 1] = label;
        j -= static_cast<size_t>(k);
    }
    return labels;
}

// One letter of one word with its surroundings. The letter itself is at index 2 of the window, so
// the neighbour at an offset is at 2 + offset.
struct Sample {
    std::string window;  // two letters either side, "#" beyond the word
    std::string label;
};

// The feature that asks about the letter `offset` places away (p.: one left, n.: one right).
const char* FeatureName(int offset) {
    switch (offset) {
        case -2:
            return "p.p.name";
        case -1:
            return "p.name";
        case 1:
            return "n.name";
        default:
            return "n.n.name";
    }
}

// The order matters on ties: a later offset replaces an earlier one only when its split is
// strictly better.
constexpr int kOffsets[] = {-2, -1, 1, 2};
// The most questions on a path from the root to a leaf.
constexpr int kDepth = 4;

// The most frequent label. On a tie the one that sorts first wins, which makes the result
// independent of sample order; "#" sorts before the phone names, so silence wins a tie against a
// phone.
std::string Majority(const std::vector<Sample>& samples) {
    std::map<std::string, int> counts;
    for (const Sample& s : samples)
        ++counts[s.label];
    std::string best;
    int most = -1;
    for (const auto& entry : counts)
        if (entry.second > most) {
            best = entry.first;
            most = entry.second;
        }
    return best;
}

// The samples' label entropy times their number: what a split of them should lower.
double Impurity(const std::vector<Sample>& samples) {
    std::map<std::string, int> counts;
    for (const Sample& s : samples)
        ++counts[s.label];
    // Samples that share one label give 0. Four samples with two labels, two of each, give 4 * 1
    // bit = 4.
    double sum = 0;
    for (const auto& entry : counts)
        sum -=
            entry.second * std::log2(static_cast<double>(entry.second) / static_cast<double>(samples.size()));
    return sum;
}

// Builds the tree in preorder; returns the node as a leaf (>= 0) or a question (-1 - index).
int Grow(const std::vector<Sample>& samples, int depth, std::vector<std::string>* leaves,
         std::vector<LtsQuestion>* questions, std::vector<std::pair<int, int>>* children) {
    const double impurity = Impurity(samples);
    // A split has to gain more than this margin, so that rounding in the logarithms does not pass
    // for an improvement.
    double best = impurity - 1e-9;
    int bestOffset = 0;
    char bestValue = 0;
    if (depth < kDepth && impurity > 0) {
        for (int offset : kOffsets) {
            std::set<char> values;
            for (const Sample& s : samples)
                values.insert(s.window[static_cast<size_t>(2 + offset)]);
            // Only letters that occur at this place are tried, the "#" beyond the word's edge
            // among them.
            for (char value : values) {
                std::vector<Sample> yes;
                std::vector<Sample> no;
                for (const Sample& s : samples)
                    (s.window[static_cast<size_t>(2 + offset)] == value ? yes : no).push_back(s);
                // A value that all samples share separates nothing.
                if (yes.empty() || no.empty())
                    continue;
                // The impurities are already weighted by sample count, so the sum compares
                // directly with that of the undivided samples.
                const double split = Impurity(yes) + Impurity(no);
                if (split < best) {
                    best = split;
                    bestOffset = offset;
                    bestValue = value;
                }
            }
        }
    }
    // Still 0 when the depth is used up, the labels agree or no split helps; window characters are
    // letters or "#", so 0 cannot be a real value. The leaf may then stand for mixed labels.
    if (bestValue == 0) {
        leaves->push_back(Majority(samples));
        return static_cast<int>(leaves->size()) - 1;
    }
    // The question takes its place before its branches are grown, which puts the root at index 0.
    // The children get a matching placeholder so that both lists keep the same indices.
    const int index = static_cast<int>(questions->size());
    questions->push_back({FeatureName(bestOffset), std::string(1, bestValue), 0, 0});
    children->push_back({0, 0});
    std::vector<Sample> yes;
    std::vector<Sample> no;
    for (const Sample& s : samples)
        (s.window[static_cast<size_t>(2 + bestOffset)] == bestValue ? yes : no).push_back(s);
    // Both calls may append to the lists and move their storage, so the entry is reached again by
    // index afterwards, not through a reference held across the calls.
    const int yesNode = Grow(yes, depth + 1, leaves, questions, children);
    const int noNode = Grow(no, depth + 1, leaves, questions, children);
    (*children)[static_cast<size_t>(index)] = {yesNode, noNode};
    // Question 0 becomes -1, which keeps it apart from leaf 0.
    return -1 - index;
}

}  // namespace

// Pairs each lexicon file name with its words. The names also steer the training, as
// WriteEnglishG2p looks for ".1." in them.
const std::vector<std::pair<const char*, std::vector<EnglishWord>>>& EnglishLexiconWords() {
    static const std::vector<std::pair<const char*, std::vector<EnglishWord>>> s_files = {
        {"5_main.1.1.hash", kMain},        {"5_main.1.2.hash", kMainSecond},
        {"5_main.2.hash", kMainAlternate}, {"5_surname.1.hash", kSurnames},
        {"5_pos.1.hash", kPartsOfSpeech},  {"5_pos.2.hash", kPartsOfSpeechAlternate},
    };
    return s_files;
}

// Returns the trees in alphabetical order of their letters; a letter that occurs in no word of two
// or more letters gets no tree.
std::vector<LtsTreeLayout> FitLetterToSound(const std::vector<EnglishWord>& words) {
    std::map<char, std::vector<Sample>> byLetter;
    for (const EnglishWord& w : words) {
        const std::string word = w.word;
        // A single letter's entry is its spoken name, not its sound inside a word, and W with
        // seven phones could not be aligned at all.
        if (word.size() < 2)
            continue;
        const std::vector<std::string> labels = Align(word, SplitWords(w.phones));
        // The padding gives letters at the edges a full window: in GO, padded to "##GO##", the O
        // has "#GO##".
        const std::string padded = "##" + word + "##";
        for (size_t i = 0; i < word.size(); ++i)
            byLetter[word[i]].push_back({padded.substr(i, 5), labels[i]});
    }
    std::vector<LtsTreeLayout> trees;
    for (const auto& entry : byLetter) {
        std::vector<std::string> leaves;
        std::vector<LtsQuestion> questions;
        std::vector<std::pair<int, int>> children;
        Grow(entry.second, 0, &leaves, &questions, &children);
        const int leafCount = static_cast<int>(leaves.size());
        // The final numbering puts the leaves first and the questions after them, so it has to
        // wait until the leaf count is known. With 3 leaves, leaf 1 stays 1, question 0 (-1)
        // becomes 3 and question 1 (-2) becomes 4.
        auto node = [&](int n) { return n >= 0 ? n : leafCount + (-1 - n); };
        for (size_t q = 0; q < questions.size(); ++q) {
            questions[q].yes = node(children[q].first);
            questions[q].no = node(children[q].second);
        }
        trees.push_back({std::string(1, entry.first), leaves, questions});
    }
    return trees;
}

// Checks the phones of each lexicon while collecting the entries, so an unknown phone returns
// false before WriteEnglishModels is called.
bool WriteEnglishG2p(const std::string& dir, std::string* error) {
    EnglishModelSet set;
    std::vector<EnglishWord> mainWords;
    for (const auto& file : EnglishLexiconWords()) {
        std::vector<HashEntry>& entries = set.lexicons[file.first];
        for (const EnglishWord& w : file.second) {
            HashEntry entry{w.word, {{}}};
            if (!EnglishPhoneNumbers(w.phones, &entry.pronunciations[0])) {
                *error = std::string("a phone outside the converter's names in ") + w.word;
                return false;
            }
            entries.push_back(entry);
            // This matches the surnames and the first part-of-speech readings as well as both main
            // parts, so mainWords holds more than the main lexicon.
            if (std::strstr(file.first, ".1.") != nullptr)
                mainWords.push_back(w);
        }
    }
    // The alternates come from their lexicons only: their models hold no trees.
    set.models["5_nr_main.1.lts"] = FitLetterToSound(mainWords);
    return WriteEnglishModels(dir, set, error);
}

}  // namespace OSAC
