// The decoder results of the data set through `vrtool decode`: the word boundaries of the best
// path against the alignments of the held-out speakers' clean commands (measured and printed,
// never tuned on), the N-best lists and the word lattices, read back as network text and as
// lattice files by a reader of their own, and through their compact lattice strings.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/nfile_test_util.h"
#include "networks/nhtknetwork.h"
#include "vrdata_boundaries.h"
#include "vrdata_decode_test_util.h"
#include "vrdata_list_test_util.h"

namespace {

// Root of the data set, fixed by the build as a macro; every path to audio, phrases, dictionary
// and configuration below is built from it.
const std::string kSet = VRDATA_SET;

// Blanks go from anywhere in the text, but line ends only from its tail, so a line of the phrase
// list and a whole transcript file compare equal: "a b\r\n" and "ab" both give "ab".
std::string Compact(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// Empty parts are dropped, so doubled separators and blank lines yield nothing: "a  b" cut at
// blanks gives two parts. ReadLatticeFile relies on this when it looks at the first character of
// each line.
std::vector<std::string> Split(std::string const& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

// What decode printed for each file, by file.
std::map<std::string, OSAC::SDecodedFile> Decode(std::string const& section,
                                                 std::vector<std::string> const& files,
                                                 std::vector<std::string> const& options) {
    // Keyed by the path decode reports, which the boundary test looks up with the very path it
    // passed in. Should a path come twice, the later result replaces the earlier.
    std::map<std::string, OSAC::SDecodedFile> decoded;
    for (OSAC::SDecodedFile& d :
         DecodeOutputs(VRTOOL_PATH, kSet + "/cfg/engine.cfg", section, files, options))
        decoded[d.file] = d;
    return decoded;
}

// The clean command utterances of the held-out speakers.
std::vector<std::string> CleanCommands() {
    // Both the phrases and the transcripts go through Compact, so a difference in word spacing
    // does not lose a command.
    std::set<std::string> phrases;
    for (std::string const& line : Split(ReadBytes(kSet + "/phrases.txt"), '\n'))
        phrases.insert(Compact(line));
    std::vector<std::string> files;
    for (ListEntry const& e : ReadList(kSet + "/audio/test"))
        if (e.noise == "none" &&
            phrases.count(Compact(ReadBytes(kSet + "/audio/test/" + e.name + ".txt"))) != 0)
            files.push_back(kSet + "/audio/test/" + e.name + ".raw");
    return files;
}

// Every pronunciation of every dictionary word.
OSAC::WordPronunciations Pronunciations() {
    OSAC::WordPronunciations prons;
    std::string error;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
    // function that returns one. After a failure the caller goes on with whatever was read.
    EXPECT_TRUE(OSAC::ReadPronunciations(kSet + "/lex/words.dict", &prons, &error)) << error;
    return prons;
}

// Each utterance is decoded with its word segments, its label file is read, and the two are paired
// through the dictionary's pronunciations. The pairs of all utterances go into one tally, so the
// limit holds for the share over the whole set and not for a single file.
TEST(VrdataResults, WordBoundariesOfTheBestPathLieNearTheAlignmentOfCleanCommands) {
    const std::vector<std::string> files = CleanCommands();
    // Keeps the test from passing on an empty or nearly empty list.
    ASSERT_GE(files.size(), 9u);
    const std::map<std::string, OSAC::SDecodedFile> decoded =
        Decode("grammar_commands", files, {"--segments"});
    const OSAC::WordPronunciations prons = Pronunciations();
    OSAC::SBoundaryTally tally;
    for (std::string const& file : files) {
        SCOPED_TRACE(file);
        std::vector<OSAC::LabelSegment> labels;
        std::string error;
        // The last four characters are the ".raw" that CleanCommands appended; the alignment lies
        // beside the audio under the same stem.
        ASSERT_TRUE(OSAC::ReadLabels(file.substr(0, file.size() - 4) + ".lab", &labels, &error)) << error;
        std::vector<OSAC::SWordBoundary> paired;
        // A file that decode printed nothing for makes at() throw, which fails the test instead of
        // shrinking the tally unnoticed.
        OSAC::SDecodedFile const& d = decoded.at(file);
        // An utterance that cannot be paired is still reported to the tally with its number of
        // segments, rather than being skipped.
        if (OSAC::PairWordBoundaries(labels, d.segments, prons, &paired))
            tally.add(paired);
        else
            tally.addUnspelled(d.segments.size());
    }
    std::printf(
        "word boundaries within 2 frames of the alignment: %u of %u, %.1f %% (target 90 %%); "
        "word starts %.1f %%, ends %.1f %%; %u of %zu utterances not spelled by their words\n",
        tally.near, tally.boundaries, tally.share(), tally.startShare(), tally.endShare(), tally.unspelled,
        files.size());
    // The share stands near 96 %. A segmentation off by a record or by its frames, labels that
    // give a consonant's closure to the phone before it, or a pause whose first state learns
    // mostly silence (a word's end before a pause then ran 2-5 frames into it) fall below 90 %.
    EXPECT_GE(tally.share(), 90.0);
}

// Lattice text as files hold it: the header lines, then "I=" node and "J=" arc lines.
struct LatticeFile {
    std::map<std::string, std::string> header;
    // Node number to its time ("t") and word ("W"). The map's ascending order matters: Walk visits
    // the nodes in it to get its totals.
    std::map<unsigned int, std::pair<double, std::string>> nodes;
    // One "J=" line: "S" and "E" are the nodes it joins, "a" and "l" its two scores. That both
    // nodes exist is not checked while reading.
    struct Arc {
        unsigned int from = 0, to = 0;
        double acoustic = 0.0, lm = 0.0;
    };
    std::vector<Arc> arcs;
    // Empty when the whole text was read; otherwise it names the first line refused, and the nodes
    // and arcs hold only what came before it.
    std::string error;
};

// Each line is cut at blanks into name=value fields, and the presence of "I" or "J" decides
// whether it is a node, an arc or a header line. Parsing is independent of the network class, so
// the test can hold the two readers against each other.
LatticeFile ReadLatticeFile(std::string const& path) {
    LatticeFile lattice;
    for (std::string const& line : Split(ReadBytes(path), '\n')) {
        if (line[0] == '#')
            continue;
        std::map<std::string, std::string> fields;
        for (std::string const& field : Split(line, ' ')) {
            // The first equals sign separates name from value, so a value may contain more of
            // them: "W=a=b" gives "W" the value "a=b". A field with no name before the sign is
            // refused.
            const size_t equals = field.find('=');
            if (equals == std::string::npos || equals == 0) {
                lattice.error = "no field: " + line;
                return lattice;
            }
            fields[field.substr(0, equals)] = field.substr(equals + 1);
        }
        try {
            // A missing field makes at() throw and a malformed number makes stoul or stod throw;
            // both end in the handler below as a bad line. A repeated node number overwrites the
            // earlier node, which then shows as a mismatch with the header's "N".
            if (fields.count("I") != 0) {
                lattice.nodes[static_cast<unsigned int>(std::stoul(fields.at("I")))] = {
                    std::stod(fields.at("t")), fields.at("W")};
            } else if (fields.count("J") != 0) {
                LatticeFile::Arc arc;
                arc.from = static_cast<unsigned int>(std::stoul(fields.at("S")));
                arc.to = static_cast<unsigned int>(std::stoul(fields.at("E")));
                arc.acoustic = std::stod(fields.at("a"));
                arc.lm = std::stod(fields.at("l"));
                lattice.arcs.push_back(arc);
            } else {
                // One header line may carry several fields, so "N=5 L=7" adds two entries.
                for (auto const& f : fields)
                    lattice.header[f.first] = f.second;
            }
        } catch (std::exception const&) {
            lattice.error = "bad line: " + line;
            return lattice;
        }
    }
    return lattice;
}

// The best total of a + l over the lattice's paths, and whether `words` (blank-separated, silences
// and !NULL left out) lie along one of its paths from a start node.
std::pair<double, bool> Walk(LatticeFile const& lattice, std::vector<std::string> const& words) {
    // Two separate passes share the start nodes, those no arc enters: one finds the best score
    // whatever the words, the other looks for the words whatever the score. Arcs must join known
    // nodes, since step looks them up with at().
    std::set<unsigned int> entered;
    for (auto const& arc : lattice.arcs)
        entered.insert(arc.to);
    std::map<unsigned int, double> best;
    // States of the word search: a node and how many words are matched once it is entered. Each
    // state is pushed once at most, so paths that meet again are not followed twice and the search
    // stays within nodes times words plus one.
    std::set<std::pair<unsigned int, size_t>> reached;
    std::vector<std::pair<unsigned int, size_t>> stack;
    // Enters a node if its word is the next one wanted. With the words "a b" and one matched, a
    // node "b" gives the state with two matched, a node "a" ends this branch, and a "sil" or !NULL
    // node passes with the count unchanged.
    auto step = [&](unsigned int node, size_t matched) {
        std::string const& word = lattice.nodes.at(node).second;
        if (word != "!NULL" && word != "sil") {
            if (matched >= words.size() || words[matched] != word)
                return;
            ++matched;
        }
        if (reached.insert({node, matched}).second)
            stack.push_back({node, matched});
    };
    // Node numbers run forward along the arcs, so one pass in order gives the best totals.
    for (auto const& node : lattice.nodes)
        if (entered.count(node.first) == 0) {
            // Scores lie on arcs only, so a path starts from nothing.
            best[node.first] = 0.0;
            step(node.first, 0);
        }
    for (auto const& node : lattice.nodes)
        for (auto const& arc : lattice.arcs)
            if (arc.from == node.first && best.count(arc.from) != 0) {
                // With arcs 0 to 1 at -5, 0 to 2 at -9 and 1 to 2 at -3, node 2 first gets -9 and
                // then -8 by way of node 1. An arc towards a lower number would come too late to
                // be passed on.
                const double score = best[arc.from] + arc.acoustic + arc.lm;
                if (best.count(arc.to) == 0 || best[arc.to] < score)
                    best[arc.to] = score;
            }
    bool along = false;
    while (!stack.empty()) {
        // A copy, not a reference: the entry is popped next, and step pushes onto the same stack.
        const auto [node, matched] = stack.back();
        stack.pop_back();
        bool leaves = false;
        for (auto const& arc : lattice.arcs)
            if (arc.from == node) {
                leaves = true;
                step(arc.to, matched);
            }
        // Matching all the words is not enough; the path must also stop at a node no arc leaves,
        // so a mere beginning of a longer path does not count.
        along = along || (!leaves && matched == words.size());
    }
    // Stays this low when no final node is reached, which the caller's comparison with the
    // decoder's score then rejects.
    double total = -1e30;
    for (auto const& node : lattice.nodes) {
        bool leaves = false;
        for (auto const& arc : lattice.arcs)
            leaves = leaves || arc.from == node.first;
        // Totals at inner nodes belong to unfinished paths and must not compete with those of
        // whole ones.
        if (!leaves && best.count(node.first) != 0)
            total = std::max(total, best[node.first]);
    }
    return {total, along};
}

// Decode writes two lattices per utterance into a scratch folder. Each is read twice, checked
// against the printed N-best list, sent through the compact string and deleted before the next.
TEST(VrdataResults, NBestListsAndLatticesOfCommandsAndSentencesReadBack) {
    const std::string folder = ScratchPath("vrdata-lattices");
    // mkdir refuses an existing folder, so the test starts from an empty one.
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    std::vector<std::string> commands = CleanCommands();
    // Taking the minimum keeps resize from padding a shorter list with empty paths.
    commands.resize(std::min<size_t>(commands.size(), 12));
    std::vector<std::string> sentences;
    for (ListEntry const& e : ReadList(kSet + "/audio/test"))
        if (e.noise == "none" && sentences.size() < 4 && Split(e.text, ' ').size() >= 3)
            sentences.push_back(kSet + "/audio/test/" + e.name + ".raw");
    ASSERT_FALSE(sentences.empty());
    // The null word is added by hand; any other word on a node, silence included, has to come from
    // the dictionary.
    std::set<std::string> vocabulary{"!NULL"};
    for (auto const& entry : Pronunciations())
        vocabulary.insert(entry.first);
    unsigned int lattices = 0, arcs = 0, words = 0;
    size_t strings = 0;
    for (auto const& [section, files] : std::map<std::string, std::vector<std::string>>{
             {"grammar_commands", commands}, {"grammar_words", sentences}}) {
        SCOPED_TRACE(section);
        const std::map<std::string, OSAC::SDecodedFile> decoded =
            Decode(section, files, {"--nbest", "5", "--lattice", folder});
        for (auto const& [file, d] : decoded) {
            SCOPED_TRACE(file);
            // Distinct hypotheses, best first, ranked from 1, the first the one-best line.
            ASSERT_FALSE(d.nbest.empty());
            ASSERT_LE(d.nbest.size(), 5u);
            EXPECT_EQ(d.nbest[0].words, d.words);
            std::set<std::string> distinct;
            for (size_t k = 0; k < d.nbest.size(); ++k) {
                EXPECT_EQ(d.nbest[k].rank, k + 1);
                EXPECT_TRUE(distinct.insert(d.nbest[k].words).second) << d.nbest[k].words;
                if (k > 0) {
                    EXPECT_LE(d.nbest[k].score, d.nbest[k - 1].score);
                }
            }
            // Takes the name without folder and ".raw"; the 5 is the slash and those four
            // characters. For "/a/0000.raw", 11 long with the last slash at 2, it is 4 characters
            // from position 3: "0000".
            const std::string stem = file.substr(file.rfind('/') + 1, file.size() - file.rfind('/') - 5);
            const std::vector<std::string> oneBest = Split(d.words, ' ');
            for (std::string const& name : {stem + ".lat", stem + ".nbest.lat"}) {
                SCOPED_TRACE(name);
                const std::string path = folder + "/" + name;
                NHTKNetwork network;
                network.setScale(1024.0f);
                network.read(NString(path.c_str()));
                const LatticeFile lattice = ReadLatticeFile(path);
                ASSERT_EQ(lattice.error, "");
                EXPECT_EQ(lattice.header.at("VERSION"), "1.0");
                EXPECT_EQ(lattice.header.at("UTTERANCE"), stem);
                EXPECT_EQ(std::stoul(lattice.header.at("N")), lattice.nodes.size());
                EXPECT_EQ(std::stoul(lattice.header.at("L")), lattice.arcs.size());
                EXPECT_EQ(network.numNodes(), lattice.nodes.size());
                for (auto const& node : lattice.nodes)
                    EXPECT_EQ(vocabulary.count(node.second.second), 1u) << node.second.second;
                for (auto const& arc : lattice.arcs) {
                    // Each count is 0 or 1, so 2 means both ends exist. It is an ASSERT because
                    // the time check and Walk would throw on an unknown node.
                    ASSERT_EQ(lattice.nodes.count(arc.from) + lattice.nodes.count(arc.to), 2u);
                    EXPECT_LE(lattice.nodes.at(arc.from).first, lattice.nodes.at(arc.to).first);
                }
                // The best path's total must equal the first hypothesis's score up to rounding.
                // Two scores, each off by at most 0.005, make 0.01 per arc; counting all arcs
                // bounds any path, so 20 arcs allow 0.21.
                const auto [total, along] = Walk(lattice, oneBest);
                EXPECT_TRUE(along) << d.words;
                // The scores are written to two decimals per arc.
                EXPECT_NEAR(total, d.nbest[0].score, 0.01 * static_cast<double>(lattice.arcs.size()) + 0.01);
                if (name.find(".nbest.") != std::string::npos) {
                    ++lattices;
                    arcs += static_cast<unsigned int>(lattice.arcs.size());
                    // A best path without words counts as one, which keeps the divisor of the
                    // printed ratio above zero.
                    words += static_cast<unsigned int>(std::max<size_t>(oneBest.size(), 1));
                }
                // Through the compact lattice string and back, byte for byte.
                const std::string compact = path + ".cls", back = path + ".back";
                EXPECT_EQ(RunProgram({VRTOOL_PATH, "latstr", "encode", path, compact}), 0);
                EXPECT_EQ(RunProgram({VRTOOL_PATH, "latstr", "decode", compact, back}), 0);
                EXPECT_EQ(ReadBytes(back), ReadBytes(path));
                ++strings;
                // All three files go, since the rmdir at the end succeeds only on an empty folder.
                for (std::string const& made : {path, compact, back})
                    std::remove(made.c_str());
            }
        }
    }
    // Two lattices per utterance: 12 commands and 4 sentences make 32. A file decode left out
    // never enters the loop above, so only this count shows it.
    EXPECT_EQ(strings, 2 * (commands.size() + sentences.size()));
    std::printf("%u N-best lattices: %.2f arcs per word of the best path\n", lattices,
                static_cast<double>(arcs) / words);
    // Fails if decode left any file besides the two lattices per utterance.
    EXPECT_EQ(rmdir(folder.c_str()), 0);
}

}  // namespace
