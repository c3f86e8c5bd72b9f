/*
 * Estimates how the recogniser confuses phones and writes the result as a text table.
 * WritePhoneMap drives the work: it decodes the corpus, pronounces each transcript, aligns the two
 * phone strings and adds the pairs to one CPhoneConfusions, whose text() turns the counts into
 * logarithms at the end. The empty string stands for "no symbol" from the alignment through to the
 * counts. The map is written only after every utterance has been counted.
 */
#include "vrdata_phone_map.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "vrdata_am.h"
#include "vrdata_channel.h"
#include "vrdata_corpus.h"
#include "vrdata_korean.h"
#include "vrdata_phone_loop.h"
#include "vrdata_word_errors.h"

namespace OSAC {

// The header's extern declarations give these const arrays external linkage; without them each
// would be local to this file.
const char kPhraseStart[] = "!ENTER";
const char kPhraseEnd[] = "!EXIT";
const char kPause[] = "sil";

namespace {

// Every second training utterance: the list deals the voices, commands and sentences in turn, so
// half of it holds every kind; the whole list doubles the first pass's cost (about 15 s of one
// core) for a map that hardly changes.
constexpr size_t kUtteranceStride = 2;

// Below every estimate the counts give (a pair seen once in a column of a few thousand), so that a
// pair never seen costs more than a rare one, and yet it is not impossible.
const double kLogFloor = std::log(1e-4);

// Not symmetric: a recognised pause matches a reference phrase start, but not the other way round.
// The alignment costs and the starting counts both rest on this test, so a change here alters
// both.
bool Agree(const std::string& recognised, const std::string& reference) {
    return recognised == reference ||
           (recognised == kPause && (reference == kPhraseStart || reference == kPhraseEnd));
}

// The guards avoid dividing by zero and taking the logarithm of zero. A count of 1 in 5 gives
// -1.609; 1 in 20000 would give -9.903 and is raised to the floor, -9.210.
double LogProbability(double count, double total) {
    return count > 0.0 && total > 0.0 ? std::max(std::log(count / total), kLogFloor) : kLogFloor;
}

void AppendNumbers(const std::vector<double>& values, std::string* text) {
    char number[32];
    for (size_t i = 0; i < values.size(); ++i) {
        // + 0.0 writes a negative zero as "0.00000".
        std::snprintf(number, sizeof number, "%s%.5f", i == 0 ? "" : " ", values[i] + 0.0);
        *text += number;
    }
    *text += "\n";
}

}  // namespace

// A single word "a" becomes !ENTER, a, an optional sil, !EXIT. No words at all leave just the two
// phrase symbols.
std::vector<SReferencePhone> ReferencePhones(const std::vector<std::string>& words) {
    std::vector<SReferencePhone> phones{{kPhraseStart, false}};
    for (const std::string& word : words) {
        for (const std::string& phone : SplitWords(word))
            phones.push_back({phone, false});
        phones.push_back({kPause, true});
    }
    phones.push_back({kPhraseEnd, false});
    return phones;
}

// Edit distance by dynamic programming: cost[i][j] is the least cost of aligning the first i
// reference symbols with the first j recognised ones. The path is then recovered by walking back
// from the last cell. Time and memory grow with the product of the two lengths.
PhonePairs AlignPhones(const std::vector<SReferencePhone>& reference,
                       const std::vector<std::string>& recognised) {
    const size_t n = reference.size(), m = recognised.size();
    std::vector<std::vector<unsigned int>> cost(n + 1, std::vector<unsigned int>(m + 1, 0));
    // Table indices run one ahead of the vectors, since row and column 0 stand for empty prefixes.
    auto pair = [&](size_t i, size_t j) { return Agree(recognised[j - 1], reference[i - 1].name) ? 0u : 1u; };
    auto skip = [&](size_t i) { return reference[i - 1].optional ? 0u : 1u; };
    for (size_t i = 1; i <= n; ++i)
        cost[i][0] = cost[i - 1][0] + skip(i);
    for (size_t j = 1; j <= m; ++j)
        cost[0][j] = static_cast<unsigned int>(j);
    for (size_t i = 1; i <= n; ++i)
        for (size_t j = 1; j <= m; ++j)
            cost[i][j] =
                std::min({cost[i - 1][j - 1] + pair(i, j), cost[i - 1][j] + skip(i), cost[i][j - 1] + 1});
    // Back from the end, preferring agreement, then a skipped pause, a substitution, an insertion.
    PhonePairs steps;
    // The order of the tests settles ties. Take !ENTER, a, optional sil, !EXIT against "sil a
    // sil": the last sil pairs with !EXIT, the optional pause is skipped, a pairs with a, and the
    // first sil pairs with !ENTER, at cost 0.
    for (size_t i = n, j = m; i > 0 || j > 0;) {
        const bool both = i > 0 && j > 0;
        if (both && pair(i, j) == 0 && cost[i][j] == cost[i - 1][j - 1]) {
            steps.push_back({recognised[--j], reference[--i].name});
        } else if (i > 0 && reference[i - 1].optional && cost[i][j] == cost[i - 1][j]) {
            --i;
        } else if (both && cost[i][j] == cost[i - 1][j - 1] + 1) {
            steps.push_back({recognised[--j], reference[--i].name});
        } else if (j > 0 && cost[i][j] == cost[i][j - 1] + 1) {
            steps.push_back({recognised[--j], ""});
        } else {
            // What remains is a deletion of a symbol that is not optional. With i at 0 the
            // insertion test above holds, so i cannot run below zero here.
            steps.push_back({"", reference[--i].name});
        }
    }
    std::reverse(steps.begin(), steps.end());
    return steps;
}

CPhoneConfusions::CPhoneConfusions(std::vector<std::string> recognised, std::vector<std::string> reference)
    : m_recognised(std::move(recognised)), m_reference(std::move(reference)) {
    // Reads the members, as the parameters have been moved from.
    for (size_t r = 0; r < m_recognised.size(); ++r)
        m_row[m_recognised[r]] = r;
    for (size_t f = 0; f < m_reference.size(); ++f)
        m_column[m_reference[f]] = f;
    // "None" takes the index just past the real symbols, which is why the table has one more row
    // and column than the lists.
    m_row[""] = m_recognised.size();
    m_column[""] = m_reference.size();
    m_counts.assign(m_recognised.size() + 1, std::vector<double>(m_reference.size() + 1, 0.0));
    // One pair of each agreeing kind from the start, so that a phone the training speech lacks
    // is still recognised as itself best.
    for (size_t r = 0; r < m_recognised.size(); ++r)
        for (size_t f = 0; f < m_reference.size(); ++f)
            if (Agree(m_recognised[r], m_reference[f]))
                m_counts[r][f] = 1.0;
}

// Checks every pair before counting the first, so a refused utterance leaves the table unchanged
// and the at() calls below find their keys.
bool CPhoneConfusions::add(const PhonePairs& pairs, std::string* error) {
    for (const auto& p : pairs) {
        if (m_row.count(p.first) == 0 || m_column.count(p.second) == 0) {
            *error = "the phone map has no symbol " + (m_row.count(p.first) == 0 ? p.first : p.second);
            return false;
        }
        // Keeps the corner cell at zero: text() sums it into the insertions' column but prints a
        // fixed 0 in its place.
        if (p.first.empty() && p.second.empty()) {
            *error = "a pair of no recognised and no reference symbol";
            return false;
        }
    }
    for (const auto& p : pairs)
        m_counts[m_row.at(p.first)][m_column.at(p.second)] += 1.0;
    return true;
}

// Includes the starting 1 of agreeing pairs. An empty name on one side asks for insertions or
// deletions; an unknown symbol gives 0.
double CPhoneConfusions::count(const std::string& recognised, const std::string& reference) const {
    const auto r = m_row.find(recognised);
    const auto f = m_column.find(reference);
    return r == m_row.end() || f == m_column.end() ? 0.0 : m_counts[r->second][f->second];
}

// Scores are normalised down each column, deletions included, so before the floor the
// probabilities of one reference symbol sum to 1. The sizes written first leave out the "none" row
// and column.
std::string CPhoneConfusions::text() const {
    const size_t rows = m_recognised.size(), columns = m_reference.size();
    // Each column's count, the insertions' (the last) included, and the total of all.
    std::vector<double> columnCounts(columns + 1, 0.0);
    for (size_t r = 0; r <= rows; ++r)
        for (size_t f = 0; f <= columns; ++f)
            columnCounts[f] += m_counts[r][f];
    double total = 0.0;
    for (double c : columnCounts)
        total += c;
    std::string text = std::to_string(columns) + "\n" + std::to_string(rows) + "\n";
    text += "# The reference symbols.\n" + Joined(m_reference, " ") + "\n";
    text +=
        "# Per recognised phone: ln P(recognised | reference) for each reference symbol, then for none (its\n"
        "# share of the insertions).\n";
    for (size_t r = 0; r <= rows; ++r) {
        if (r == rows)
            text += "# None recognised (a deletion) for each reference symbol, then 0 for none.\n";
        else
            text += m_recognised[r] + " ";
        // The deletion row carries no leading symbol, unlike the others. A column without counts,
        // such as the insertions' when there were none, gets the floor throughout.
        std::vector<double> scores;
        for (size_t f = 0; f <= columns; ++f)
            scores.push_back(r == rows && f == columns ? 0.0
                                                       : LogProbability(m_counts[r][f], columnCounts[f]));
        AppendNumbers(scores, &text);
    }
    text += "# ln of each reference symbol's share of the counts, then of the insertions' share.\n";
    // With phones a and sil the table starts at 4 counts; the three pairs of "sil a sil" against
    // the word "a" make 7. Column a then holds 2, so its prior is ln(2/7), -1.25276.
    std::vector<double> priors;
    for (double c : columnCounts)
        priors.push_back(LogProbability(c, total));
    AppendNumbers(priors, &text);
    char last[32];
    std::snprintf(last, sizeof last, "%.0f", total);
    return text + "# The total count.\n" + last + "\n";
}

bool WritePhoneMap(const std::string& out, const std::string& corpus, const std::string& features,
                   const std::string& path, std::string* error) {
    std::vector<std::string> phones;
    if (!ReadPhoneList(out + "/lex/phones.lst", &phones, error))
        return false;
    // The band-limited copies have no feature files of their own: the first pass reads their audio.
    std::vector<std::string> folders = {"train"};
    // The copies are optional, so a missing list is passed over rather than reported.
    if (features.empty() && access((corpus + "/audio/" + kBandFolder + "/list.txt").c_str(), F_OK) == 0)
        folders.push_back(kBandFolder);
    // Only the columns gain the phrase symbols. The rows are the phone list alone, so add()
    // refuses any recognised symbol outside it.
    std::vector<std::string> reference = phones;
    reference.push_back(kPhraseStart);
    reference.push_back(kPhraseEnd);
    CPhoneConfusions confusions(phones, reference);
    CKoreanConverter converter;
    std::string counts;
    for (const std::string& folder : folders) {
        const std::string dir = corpus + "/audio/" + folder + "/";
        std::vector<SRecognisedPhones> decoded;
        if (!DecodePhoneLoopFolder(out, dir, features, kUtteranceStride, &decoded, error))
            return false;
        // The transcript lies beside the list under the utterance's listed name, even when the
        // frames come from a feature folder.
        for (const SRecognisedPhones& utterance : decoded) {
            std::string transcript;
            if (!ReadText(dir + utterance.name + ".txt", &transcript, error))
                return false;
            std::vector<std::string> words;
            for (const std::string& word : SplitWords(transcript)) {
                // One entry per transcript word, because ReferencePhones puts an optional pause
                // after each entry.
                words.emplace_back();
                if (!converter.pronounce(word, &words.back(), error))
                    return false;
            }
            if (!confusions.add(AlignPhones(ReferencePhones(words), utterance.phones), error)) {
                *error += " (audio/" + folder + "/" + utterance.name + ")";
                return false;
            }
        }
        counts += (counts.empty() ? "" : " and ") + std::to_string(decoded.size()) + " utterances of audio/" +
                  folder;
    }
    // Written last, so a failure in decoding, reading or counting leaves an existing map at `path`
    // untouched.
    return WriteFile(path,
                     "# The lexicon search's phone confusion map, from the first pass over " + counts +
                         " (one in " + std::to_string(kUtteranceStride) + ").\n" + confusions.text(),
                     error);
}

}  // namespace OSAC
