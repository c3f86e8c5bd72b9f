/*
 * Collects dictionary entries in m_entries, keyed by jamo letters, and turns them into the text of
 * the records. List rows and seed nouns go through AddRow, corpus morphemes straight to AddItem,
 * which merges what it parses into one entry per key; ReadCorpus also counts each pair of key and
 * tag in m_counts. Contents then joins both maps to give each tagged item its frequency. The list
 * and the corpus have to be read before the seeds, since AddSeedNouns passes over keys already
 * present, and Contents comes last.
 */
#include "dict_source.h"

#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>

#include "dict_letters.h"
#include "hsyn_nlp_dict.h"
#include "hsyn_nlp_hangul.h"

namespace OSAC {

namespace {

// Limits that Contents checks on the finished items, as they stand in the record text.
constexpr int kMaxItems = 20;
constexpr int kMaxItemLength = 39;

bool Fail(std::string* error, const std::string& text) {
    *error = text;
    return false;
}

// The word list writes syllables as conjoining jamo: compose them (other text is kept).
std::string ComposeJamo(const std::string& text) {
    std::vector<uint32_t> points;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length, and the shift below keeps its payload bits: 0x1f for two
        // bytes, 0x0f for three.
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        uint32_t p = n == 1 ? c : c & (0x3f >> (n - 1));
        for (int k = 1; k < n && i + k < text.size(); ++k)
            p = (p << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
        points.push_back(p);
        i += n;
    }
    std::string out;
    for (size_t i = 0; i < points.size(); ++i) {
        uint32_t p = points[i];
        if (p >= 0x1100 && p <= 0x1112 && i + 1 < points.size() && points[i + 1] >= 0x1161 &&
            points[i + 1] <= 0x1175) {
            // 0 means no final; the offset 0x11A7 lies one below the first final, so real finals
            // start at 1.
            uint32_t final = 0;
            if (i + 2 < points.size() && points[i + 2] >= 0x11A8 && points[i + 2] <= 0x11C2)
                final = points[i + 2] - 0x11A7;
            // U+1112, U+1161, U+11AB give (18 * 21 + 0) * 28 + 4 = 10588, hence U+D55C.
            p = 0xAC00 + ((p - 0x1100) * 21 + (points[i + 1] - 0x1161)) * 28 + final;
            i += final != 0 ? 2 : 1;
        }
        if (p < 0x80) {
            out += static_cast<char>(p);
        } else if (p < 0x800) {
            out += static_cast<char>(0xC0 | (p >> 6));
            out += static_cast<char>(0x80 | (p & 0x3f));
        } else {
            out += static_cast<char>(0xE0 | (p >> 12));
            out += static_cast<char>(0x80 | ((p >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (p & 0x3f));
        }
    }
    return out;
}

}  // namespace

// Creates an empty entry on the first use of a key. The reference stays valid while other keys are
// added, as map nodes do not move.
CDictionarySource::SEntry& CDictionarySource::Entry(const std::string& letters) {
    return m_entries[letters];
}

// Tells the kinds of item apart by their prefix: reading first, then split, then plain tag.
// Readings and splits are stored in finished form, tags separately, because their frequency is
// known only in Contents.
bool CDictionarySource::AddItem(SEntry* entry, const std::string& item, std::string* error) {
    if (item.size() > 2 && item[0] == 'R' && item[1] == ':') {
        size_t slash = item.rfind('/');
        std::string bytes;
        char tag = 0;
        if (slash == std::string::npos || !ToJamoBytes(item.substr(2, slash - 2), &bytes) ||
            !ToTagCode(item.substr(slash + 1), &tag))
            return Fail(error, "bad reading " + item);
        entry->others.push_back("R" + bytes + tag);
        return true;
    }
    if (item.size() > 4 && (item[0] == 'P' || item[0] == 'F') && item[3] == ':') {
        if (item[1] != '$' && item[1] != '+')
            return Fail(error, "bad join mark in " + item);
        // Keeps the kind letter and both join marks but drops the colon: "P$+:A/x+B/y$" becomes
        // "P$+", the letters of A, the code of x, '+', the letters of B, the code of y and '$'.
        std::string out = item.substr(0, 3);
        size_t pos = 4;
        // Each piece, the last included, has to end in a mark, or the split is refused.
        while (pos < item.size()) {
            size_t slash = item.find('/', pos);
            size_t mark = slash == std::string::npos ? slash : item.find_first_of("+*$", slash);
            std::string letters;
            char tag = 0;
            if (mark == std::string::npos || !ToJamoLetters(item.substr(pos, slash - pos), &letters) ||
                !ToTagCode(item.substr(slash + 1, mark - slash - 1), &tag))
                return Fail(error, "bad split " + item);
            // A '*' mark after a tag code that reads as a vowel letter would read as the final ㅇ.
            if (item[mark] == '*' && whattype(tag) == 2)
                return Fail(error, "a '*' mark cannot follow the tag of " + item);
            out += letters + tag + item[mark];
            pos = mark + 1;
        }
        entry->others.push_back(out);
        return true;
    }
    size_t colon = item.find(':');
    // An item without a colon keeps '0' as its irregular mark.
    STagged tagged{0, '0'};
    if (!ToTagCode(item.substr(0, colon), &tagged.tag))
        return Fail(error, "unknown tag " + item);
    if (colon != std::string::npos) {
        if (item.size() != colon + 2)
            return Fail(error, "bad irregular mark " + item);
        tagged.irr = item[colon + 1];
    }
    // A tag is held once per key: a second "vb:b" overwrites the mark, a bare "vb" changes
    // nothing.
    for (STagged& t : entry->tagged)
        if (t.tag == tagged.tag) {
            if (colon != std::string::npos)  // a bare tag (the corpus) keeps the list's mark
                t.irr = tagged.irr;
            return true;
        }
    entry->tagged.push_back(tagged);
    return true;
}

// Rows whose forms have the same letters add to one entry. Items before a bad one stay stored;
// nothing is rolled back.
bool CDictionarySource::AddRow(const std::string& form, const std::vector<std::string>& items,
                               std::string* error) {
    std::string letters;
    if (!ToJamoLetters(form, &letters))
        return Fail(error, "form without Hangul letters: " + form);
    SEntry& entry = Entry(letters);
    for (const std::string& item : items)
        if (!AddItem(&entry, item, error))
            return false;
    return true;
}

bool CDictionarySource::ReadList(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in)
        return Fail(error, "cannot read " + path);
    std::string line;
    for (int row = 1; std::getline(in, line); ++row) {
        // Without a '#', find gives npos and the whole line stays. Lines left blank are skipped
        // but still counted, so the row in an error matches the file.
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        std::string form, item;
        std::vector<std::string> items;
        if (!(fields >> form))
            continue;
        while (fields >> item)
            items.push_back(item);
        // The message is put together before Fail assigns it, so the reason AddRow left in *error
        // survives inside it.
        if (items.empty() || !AddRow(form, items, error))
            return Fail(error,
                        path + ":" + std::to_string(row) + ": " + (items.empty() ? "no items" : *error));
    }
    return true;
}

bool CDictionarySource::ReadCorpus(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in)
        return Fail(error, "cannot read " + path);
    std::string line;
    for (int row = 1; std::getline(in, line); ++row) {
        if (line.empty() || line[0] == '#')
            continue;
        size_t tabpos = line.find('\t');
        if (tabpos == std::string::npos)
            return Fail(error, path + ":" + std::to_string(row) + ": no analysis");
        // The word before the tab is not used; the analysis "A/x+B/y" is split at '+' and each
        // piece at its last slash.
        std::istringstream morphemes(line.substr(tabpos + 1));
        std::string morpheme;
        while (std::getline(morphemes, morpheme, '+')) {
            size_t slash = morpheme.rfind('/');
            std::string letters;
            char tag = 0;
            if (slash == std::string::npos || !ToJamoLetters(morpheme.substr(0, slash), &letters) ||
                !ToTagCode(morpheme.substr(slash + 1), &tag))
                return Fail(error, path + ":" + std::to_string(row) + ": bad morpheme " + morpheme);
            // A morpheme that the list lacks gets its key or tag here, so each counted pair has an
            // item in Contents.
            if (!AddItem(&Entry(letters), morpheme.substr(slash + 1), error))
                return false;
            ++m_counts[{letters, tag}];
        }
    }
    return true;
}

// Gathers all words in a sorted set first, which makes the cut at `limit` independent of the
// file's order and lets the 하다 test see words listed later. A file that cannot be opened adds
// nothing and returns 0.
int CDictionarySource::AddSeedNouns(const std::string& path, int limit) {
    std::ifstream in(path);
    std::set<std::string> words;
    std::string line;
    while (std::getline(in, line))
        words.insert(ComposeJamo(line.substr(0, line.find('/'))));
    const std::string ha = "하다";
    int added = 0;
    for (const std::string& word : words) {
        if (added >= limit)
            break;
        // Two to four syllables of three UTF-8 bytes each.
        if (word.size() < 6 || word.size() > 12 || word.size() % 3 != 0 || words.count(word + ha) == 0)
            continue;
        std::string letters;
        std::string error;
        bool hangul = true;
        // One ASCII byte rules the word out, as does a key that the list, the corpus or an earlier
        // seed already holds.
        for (char c : word)
            hangul = hangul && (static_cast<unsigned char>(c) & 0x80) != 0;
        if (!hangul || !ToJamoLetters(word, &letters) || m_entries.count(letters) != 0)
            continue;
        if (AddRow(word, {"nc"}, &error))
            ++added;
    }
    return added;
}

// Works in two passes, since each share is divided by sums over its whole tag. On failure
// `contents` may already hold some records.
bool CDictionarySource::Contents(std::map<std::string, std::string>* contents, std::string* error) const {
    // Per tag: the corpus count of the dictionary's morphemes and their number, so that each
    // frequency is the tag count's smoothed share and the shares stay within the count.
    std::map<char, long> corpus, forms;
    for (const auto& [letters, entry] : m_entries)
        for (const STagged& t : entry.tagged) {
            auto count = m_counts.find({letters, t.tag});
            corpus[t.tag] += count == m_counts.end() ? 0 : count->second;
            ++forms[t.tag];
        }
    for (const auto& [letters, entry] : m_entries) {
        std::vector<std::string> items;
        for (const STagged& t : entry.tagged) {
            auto count = m_counts.find({letters, t.tag});
            long c = count == m_counts.end() ? 0 : count->second;
            long total = tagfreq[t.tag - '0'];
            // With a tag count of 1000, a corpus count of 90 and 10 forms, a morpheme seen 4 times
            // gets 1000 * 5 / 100 = 50 and an unseen one 10. The divisor is at least 1, as this
            // item itself was counted in `forms`.
            long frequency = total * (c + 1) / (corpus[t.tag] + forms[t.tag]);
            // At least once, and never above the tag's count: no reading is likelier than certain.
            if (frequency < 1)
                frequency = 1;
            // A tag whose count is 0 keeps the frequency 1.
            if (total > 0 && frequency > total)
                frequency = total;
            items.push_back(std::string("T") + t.tag + t.irr + std::to_string(frequency));
        }
        items.insert(items.end(), entry.others.begin(), entry.others.end());
        std::string content;
        for (const std::string& item : items) {
            if (static_cast<int>(item.size()) > kMaxItemLength)
                return Fail(error, "item too long for key " + letters);
            content += (content.empty() ? "" : " ") + item;
        }
        // Key and content each count one more byte for their terminating zero, hence the 2 for the
        // whole record.
        if (static_cast<int>(items.size()) > kMaxItems || letters.size() + 1 > DICT_KEY_MAX - 1 ||
            content.size() + 1 > DICT_KEY_MAX || letters.size() + content.size() + 2 > DICT_RECORD_SIZE)
            return Fail(error, "record too long for key " + letters);
        (*contents)[letters] = content;
    }
    return true;
}

}  // namespace OSAC
