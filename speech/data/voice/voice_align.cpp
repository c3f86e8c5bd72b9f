#include "voice_align.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

// Cost of letting phoneme `p` (its letters) stand for `letter`.
int Substitution(char letter, const std::string& letters, const std::string& vowels) {
    if (letters.find(letter) != std::string::npos)
        return 0;
    if (letters == "#" || letter == '#')
        return 6;
    const bool vowel = letters.find_first_of(vowels) != std::string::npos;
    return vowel == (vowels.find(letter) != std::string::npos) ? 2 : 5;
}

}  // namespace

bool ReadPhonemeLetters(const std::string& path, PhonemeLetters* table, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name, letters;
        if (!(fields >> name >> letters)) {
            *error = "bad line in " + path + ": " + line;
            return false;
        }
        (*table)[name] = letters;
    }
    return true;
}

std::vector<SpokenPhoneme> ReadSpokenPhonemes(const std::string& path) {
    std::ifstream in(path);
    std::vector<SpokenPhoneme> spoken;
    SpokenPhoneme p;
    while (in >> p.sample >> p.name)
        spoken.push_back(p);
    return spoken;
}

std::vector<long> AlignLetters(const std::string& letters, const std::vector<SpokenPhoneme>& spoken,
                               const PhonemeLetters& table, long samples, const std::string& vowels,
                               AlignTally* tally) {
    AlignTally count;
    const int n = static_cast<int>(letters.size()), m = static_cast<int>(spoken.size());
    std::vector<std::string> sets(m);
    for (int j = 0; j < m; ++j) {
        const auto found = table.find(spoken[j].name);
        sets[j] = found == table.end() ? "?" : found->second;
    }
    // Edit distance: a letter without a phoneme costs 3 (1 for a pause), a phoneme without a
    // letter 2 (0 for one that belongs to a neighbour).
    const int inf = 1 << 28;
    std::vector<std::vector<int>> cost(n + 1, std::vector<int>(m + 1, inf));
    std::vector<std::vector<char>> move(n + 1, std::vector<char>(m + 1, 0));
    cost[0][0] = 0;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= m; ++j) {
            if (cost[i][j] >= inf)
                continue;
            if (i < n && j < m) {
                const int c = cost[i][j] + Substitution(letters[i], sets[j], vowels);
                if (c < cost[i + 1][j + 1])
                    cost[i + 1][j + 1] = c, move[i + 1][j + 1] = 'm';
            }
            if (i < n) {
                const int c = cost[i][j] + (letters[i] == '#' ? 1 : 3);
                if (c < cost[i + 1][j])
                    cost[i + 1][j] = c, move[i + 1][j] = 'l';
            }
            if (j < m) {
                const int c = cost[i][j] + (sets[j] == "-" ? 0 : 2);
                if (c < cost[i][j + 1])
                    cost[i][j + 1] = c, move[i][j + 1] = 'p';
            }
        }
    std::vector<long> start(n, -1);
    for (int i = n, j = m; i > 0 || j > 0;) {
        const char mv = move[i][j];
        if (mv == 'm') {
            start[i - 1] = spoken[j - 1].sample;
            ++(sets[j - 1].find(letters[i - 1]) != std::string::npos ? count.exact : count.substituted);
            --i, --j;
        } else if (mv == 'l') {
            ++count.unplaced;
            --i;
        } else {
            count.extraPhonemes += sets[j - 1] != "-";
            // A glide starts the vowel after it; other leftovers stay with the letter before.
            if (i < n && sets[j - 1].find_first_of("AVOUEIwWyY") != std::string::npos && start[i] >= 0)
                start[i] = spoken[j - 1].sample;
            --j;
        }
    }
    // The opening pauses start the recording. Letters without a phoneme share the gap after the
    // letter before them evenly; a pause without one (a phrase break the recording does not
    // make) takes no time, at the start of the next letter that does.
    if (n > 0)
        start[0] = 0;
    for (int i = 0; i < n;) {
        if (start[i] >= 0) {
            ++i;
            continue;
        }
        int k = i, spoken = 0;
        for (; k < n && start[k] < 0; ++k)
            spoken += letters[k] != '#';
        const long from = start[i - 1], to = k < n ? start[k] : samples;
        for (int q = i, before = 0; q < k; ++q) {
            before += letters[q] != '#';
            start[q] = from + (to - from) * (letters[q] == '#' ? before + 1 : before) / (spoken + 1);
        }
        i = k;
    }
    for (int i = 1; i < n; ++i)
        start[i] = std::max(start[i], start[i - 1]);
    if (tally != nullptr) {
        tally->exact += count.exact;
        tally->substituted += count.substituted;
        tally->unplaced += count.unplaced;
        tally->extraPhonemes += count.extraPhonemes;
    }
    return start;
}
