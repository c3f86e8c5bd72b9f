/*
 * Numbers the letter pairs of phone strings and picks lines greedily by the weight of the pairs
 * they would newly cover. ChooseLines keeps candidates in a priority queue under their last
 * computed gain and recomputes a gain only when its candidate reaches the top. The caller's
 * `covered` carries the state between picks and from one call to the next.
 */
#include "diphone_selection.h"

#include <algorithm>
#include <queue>

std::vector<int> Diphones(const std::string& letters) {
    std::vector<int> out;
    for (size_t k = 1; k < letters.size(); ++k) {
        // Masking to 7 bits keeps every number below kDiphoneNumbers, the size of the tables it
        // indexes.
        const unsigned char x = static_cast<unsigned char>(letters[k - 1]) & 127;
        const unsigned char y = static_cast<unsigned char>(letters[k]) & 127;
        if (x != '#' || y != '#')
            out.push_back(x * 128 + y);
    }
    return out;
}

std::vector<size_t> ChooseLines(const std::vector<Candidate>& candidates, std::vector<bool>* covered,
                                size_t limit) {
    // Marks already present are kept; an empty vector starts with nothing covered.
    covered->resize(kDiphoneNumbers, false);
    std::vector<long> weight(kDiphoneNumbers, 0);
    for (const Candidate& c : candidates)
        for (int d : c.diphones)
            ++weight[d];
    const auto gain = [&](const Candidate& c) {
        std::vector<int> fresh;
        for (int d : c.diphones)
            if (!(*covered)[d])
                fresh.push_back(d);
        std::sort(fresh.begin(), fresh.end());
        // A diphone repeated in a line counts once towards its gain, though each occurrence raised
        // its weight: lines {5, 5, 7} and {7} give both diphones weight 2, so the gains are 4 and
        // 2.
        fresh.erase(std::unique(fresh.begin(), fresh.end()), fresh.end());
        long sum = 0;
        for (int d : fresh)
            sum += weight[d];
        return sum;
    };
    // Gains only fall as lines are chosen: a candidate whose stored gain is still its gain after
    // a fresh look is the best one (lazy greedy).
    struct Entry {
        long gain;
        size_t length, index;
        // The queue yields its greatest entry, so larger gain wins, then fewer diphones, then the
        // lower index, which makes the order deterministic.
        bool operator<(const Entry& o) const {
            if (gain != o.gain)
                return gain < o.gain;
            if (length != o.length)
                return length > o.length;
            return index > o.index;
        }
    };
    std::priority_queue<Entry> queue;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const long g = gain(candidates[i]);
        if (g > 0)
            queue.push(Entry{g, candidates[i].diphones.size(), i});
    }
    std::vector<size_t> chosen;
    while (!queue.empty() && chosen.size() < limit) {
        Entry top = queue.top();
        queue.pop();
        const long now = gain(candidates[top.index]);
        if (now <= 0)
            continue;
        // An earlier pick covered some of its diphones, so it goes back with the lower gain to
        // compete again.
        if (now < top.gain) {
            top.gain = now;
            queue.push(top);
            continue;
        }
        chosen.push_back(top.index);
        // Marking these lowers other candidates' gains, which are noticed when those entries are
        // popped.
        for (int d : candidates[top.index].diphones)
            (*covered)[d] = true;
    }
    return chosen;
}
