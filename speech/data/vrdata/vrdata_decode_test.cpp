// The search over the data set. With a wide beam it finds the plain Viterbi path of the network
// that `vrtool recnet --export` writes, scored with `vrtool amscore --all`; decoding the held-out
// speakers with the data set's beam prints the recognition figures per speaker.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/nfile_test_util.h"
#include "frontend/nfrmbuff.h"
#include "models/ndistrloader.h"
#include "models/nscache.h"
#include "search/nsearch_test_util.h"
#include "search/nshrtimesyncsearch.h"
#include "vrdata_decode_test_util.h"
#include "vrdata_list_test_util.h"

namespace {

const std::string kSet = VRDATA_SET;

// The network text of `recnet --export`: nodes in order with "G=" and an optional "R=", then
// the arcs grouped by source node in order.
bool ReadExported(std::string const& path, NStateNetwork& network) {
    std::ifstream in(path);
    std::vector<NStateNetNode> nodes;
    std::vector<std::vector<std::pair<unsigned int, int>>> arcs;
    unsigned int start = 99, end = 99;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("START=", 0) == 0)
            start = static_cast<unsigned int>(std::stoul(line.substr(6)));
        else if (line.rfind("END=", 0) == 0)
            end = static_cast<unsigned int>(std::stoul(line.substr(4)));
        else if (line.rfind("I=", 0) == 0) {
            NStateNetNode node;
            node.gmm = static_cast<unsigned int>(std::stoul(line.substr(line.find("G=") + 2)));
            const size_t r = line.find("R=");
            if (r != std::string::npos)
                node.resultId = static_cast<unsigned int>(std::stoul(line.substr(r + 2)));
            nodes.push_back(node);
            arcs.emplace_back();
        } else if (line.rfind("J=", 0) == 0) {
            const unsigned long from = std::stoul(line.substr(line.find("S=") + 2));
            if (from >= arcs.size())
                return false;
            arcs[from].push_back({static_cast<unsigned int>(std::stoul(line.substr(line.find("E=") + 2))),
                                  std::stoi(line.substr(line.find("a=") + 2))});
        }
    }
    // A forward network: the end node 0 leaves nowhere, the start node 1 comes before the states.
    if (start != 1 || end != 0 || nodes.size() < 2 || !arcs[0].empty())
        return false;
    network.reset();
    for (unsigned int n = 1; n < nodes.size(); ++n) {
        if (n >= 2)
            network.appendNode(nodes[n]);
        for (auto const& arc : arcs[n])
            network.appendArc(arc.first, arc.second);
    }
    return network.numNodes() == nodes.size();
}

// amscore --all: one line per frame, the frame number and every mixture's score.
std::vector<std::vector<int>> ReadScores(std::string const& text) {
    std::vector<std::vector<int>> table;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        unsigned int frame = 0;
        fields >> frame;
        EXPECT_EQ(frame, table.size());
        table.emplace_back();
        for (int score; fields >> score;)
            table.back().push_back(score);
    }
    return table;
}

std::vector<NHistoryRecord> Path(NSHRTimeSyncSearch const& search) {
    std::vector<NHistoryRecord> records;
    for (auto* e = search.bestPath().firstElement(); e != nullptr; e = e->m_pNext)
        records.push_back(e->m_tValue);
    return records;
}

long FileSize(std::string const& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

TEST(VrdataDecode, WideBeamFindsThePlainViterbiPathOfTheExportedNetworkAndAmscoreScores) {
    const std::string engine = kSet + "/cfg/engine.cfg";
    const std::string models = kSet + "/am/models.gmirb";
    // The three shortest clean training utterances.
    std::vector<std::pair<long, std::string>> sizes;
    for (ListEntry const& e : ReadList(kSet + "/audio/train"))
        if (e.noise == "none")
            sizes.push_back({FileSize(kSet + "/audio/train/" + e.name + ".raw"), e.name});
    ASSERT_GE(sizes.size(), 3u);
    std::sort(sizes.begin(), sizes.end());
    std::unique_ptr<NDistribution> distribution(read_gaussian_models(models.c_str()));
    for (char const* grammar : {"grammar_commands", "grammar_words"}) {
        SCOPED_TRACE(grammar);
        const std::string exported = ScratchPath(std::string(grammar) + ".net");
        ASSERT_EQ(RunProgram({VRTOOL_PATH, "recnet", "--config", engine, "--grammar-section", grammar,
                              "--export", exported}),
                  0);
        NStateNetwork words;
        ASSERT_TRUE(ReadExported(exported, words));
        std::remove(exported.c_str());
        // The same network with every state marked: the records then give the whole state sequence.
        NStateNetwork states = words;
        for (unsigned int n = 2; n < states.numNodes(); ++n)
            states.nodeContent(n).resultId = n;
        for (size_t u = 0; u < 3; ++u) {
            SCOPED_TRACE(sizes[u].second);
            const std::string features = ScratchPath(sizes[u].second + ".htk");
            ASSERT_EQ(RunProgram({VRTOOL_PATH, "feat", "--config", kSet + "/cfg/fe.cfg",
                                  kSet + "/audio/train/" + sizes[u].second + ".raw", features}),
                      0);
            int status = -1;
            const std::vector<std::vector<int>> scores =
                ReadScores(ProgramOutput({VRTOOL_PATH, "amscore", "--all", models, features}, status));
            ASSERT_EQ(status, 0);
            NFrameBuffer frames;
            frames.loadHTK(features.c_str());
            std::remove(features.c_str());
            ASSERT_EQ(frames.size(), scores.size());
            for (NStateNetwork const* network : {&words, &states}) {
                const ViterbiResult expected = PlainViterbi(*network, scores);
                ASSERT_TRUE(expected.reached);
                NSHRTimeSyncSearch search;
                search.configure(distribution.get(), network, 1 << 29, 0, 65535, false);
                search.configureHistories(true, true);
                search.start();
                for (unsigned int f = 0; f < frames.size(); ++f)
                    search.processFrame(frames[f], NCompletionVector(), 0);
                search.stop();
                EXPECT_EQ(search.score(), expected.score);
                EXPECT_EQ(Describe(Path(search)), Describe(expected.records));
            }
        }
    }
}

std::string ReadText(std::string const& path) {
    std::string text = ReadBytes(path);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

std::vector<std::string> Decode(std::string const& section, std::vector<std::string> const& files) {
    return DecodeFiles(VRTOOL_PATH, kSet + "/cfg/engine.cfg", section, files);
}

TEST(VrdataDecode, HeldOutSpeakersSayTheCommandsRightAndTheFiguresArePrintedPerSpeaker) {
    const std::string dir = kSet + "/audio/test/";
    std::vector<std::string> phrases;
    {
        std::istringstream in(ReadBytes(kSet + "/phrases.txt"));
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                phrases.push_back(line);
    }
    ASSERT_EQ(phrases.size(), 9u);
    auto isCommand = [&](std::string const& text) {
        for (std::string const& p : phrases) {
            std::string a = p, b = text;
            a.erase(std::remove(a.begin(), a.end(), ' '), a.end());
            b.erase(std::remove(b.begin(), b.end(), ' '), b.end());
            if (a == b)
                return true;
        }
        return false;
    };
    // Commands clean and in cleaning noise at 10 dB, sentences clean: by speaker.
    // The commands must be right on 97 % of the clean utterances and 90 % of those at 10 dB; the
    // free loop's word error rate on the clean sentences must stay at 20 % or below.
    struct Group {
        std::string section, label;
        double floor, ceiling;  // utterances right, word error rate (per cent)
        std::vector<std::string> files, references, speakers;
    };
    Group clean{"grammar_commands", "commands clean", 97.0, 100.0, {}, {}, {}};
    Group noisy{"grammar_commands", "commands in cleaning noise at 10 dB", 90.0, 100.0, {}, {}, {}};
    Group sentences{"grammar_words", "free-loop sentences clean", 0.0, 20.0, {}, {}, {}};
    for (ListEntry const& e : ReadList(dir)) {
        const std::string reference = ReadText(dir + e.name + ".txt");
        Group* group = nullptr;
        if (isCommand(reference))
            group = e.noise == "none" ? &clean : (e.noise == "cleaning" && e.snr == "10" ? &noisy : nullptr);
        else if (e.noise == "none")
            group = &sentences;
        if (group == nullptr)
            continue;
        group->files.push_back(dir + e.name + ".raw");
        group->references.push_back(reference);
        group->speakers.push_back(e.voice);
    }
    for (Group* group : {&clean, &noisy, &sentences}) {
        ASSERT_GE(group->files.size(), 9u) << group->label;
        const std::vector<std::string> decoded = Decode(group->section, group->files);
        Tally all;
        std::map<std::string, Tally> bySpeaker;
        for (size_t i = 0; i < decoded.size(); ++i) {
            all.add(group->references[i], decoded[i]);
            bySpeaker[group->speakers[i]].add(group->references[i], decoded[i]);
        }
        std::printf("%s: %u utterances, %.1f %% right, word error rate %.1f %%\n", group->label.c_str(),
                    all.utterances, all.accuracy(), all.wer());
        EXPECT_GE(all.accuracy(), group->floor) << group->label;
        EXPECT_LE(all.wer(), group->ceiling) << group->label;
        for (auto const& [speaker, tally] : bySpeaker)
            std::printf("  %s: %u utterances, %.1f %% right, word error rate %.1f %%\n", speaker.c_str(),
                        tally.utterances, tally.accuracy(), tally.wer());
    }
}

TEST(VrdataDecode, AudioWithoutItsTranscriptDecodesTheSame) {
    std::vector<std::string> inPlace, bare;
    for (ListEntry const& e : ReadList(kSet + "/audio/test")) {
        if (inPlace.size() == 4)
            break;
        inPlace.push_back(kSet + "/audio/test/" + e.name + ".raw");
        bare.push_back(ScratchPath("bare-" + e.name + ".raw"));
        WriteBytes(bare.back(), ReadBytes(inPlace.back()));
    }
    ASSERT_EQ(inPlace.size(), 4u);
    for (char const* section : {"grammar_commands", "grammar_words"})
        EXPECT_EQ(Decode(section, bare), Decode(section, inPlace)) << section;
    for (std::string const& name : bare)
        std::remove(name.c_str());
}

}  // namespace
