// The search over the data set. With a wide beam it finds the plain Viterbi path of the network
// that `vrtool recnet --export` writes, scored with `vrtool amscore --all`; decoding the held-out
// speakers with the data set's beam prints the recognition figures per speaker.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/nconfig.h"
#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"
#include "frontend/nfrmbuff.h"
#include "models/ndistrloader.h"
#include "models/nscache.h"
#include "search/nrdecoder.h"
#include "search/nsearch_test_util.h"
#include "search/nshrtimesyncsearch.h"
#include "vrdata_am.h"
#include "vrdata_boundaries.h"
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

// The command phrases of the data set, EUC-KR as the transcripts hold them.
std::vector<std::string> Phrases() {
    std::vector<std::string> phrases;
    std::istringstream in(ReadBytes(kSet + "/phrases.txt"));
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            phrases.push_back(line);
    return phrases;
}

bool IsCommand(std::vector<std::string> const& phrases, std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    for (std::string p : phrases) {
        p.erase(std::remove(p.begin(), p.end(), ' '), p.end());
        if (p == text)
            return true;
    }
    return false;
}

// Held-out utterances of one kind, with their transcripts and speakers.
struct Group {
    std::string section, label;
    double floor, ceiling;  // utterances right, word error rate (per cent)
    std::vector<std::string> files, references, speakers;
};

// Commands clean and in cleaning noise at 10 dB, sentences clean, of audio/test, by speaker. The
// commands must be right on 97 % of the clean utterances and 90 % of those at 10 dB; `wer` is the
// free loop's ceiling on the clean sentences' word error rate.
std::vector<Group> HeldOutGroups(std::string const& commands, std::string const& words, double wer) {
    const std::string dir = kSet + "/audio/test/";
    const std::vector<std::string> phrases = Phrases();
    EXPECT_EQ(phrases.size(), 9u);
    std::vector<Group> groups{{commands, "commands clean", 97.0, 100.0, {}, {}, {}},
                              {commands, "commands in cleaning noise at 10 dB", 90.0, 100.0, {}, {}, {}},
                              {words, "free-loop sentences clean", 0.0, wer, {}, {}, {}}};
    for (ListEntry const& e : ReadList(dir)) {
        const std::string reference = ReadText(dir + e.name + ".txt");
        Group* group = nullptr;
        if (IsCommand(phrases, reference))
            group = e.noise == "none" ? &groups[0]
                                      : (e.noise == "cleaning" && e.snr == "10" ? &groups[1] : nullptr);
        else if (e.noise == "none")
            group = &groups[2];
        if (group == nullptr)
            continue;
        group->files.push_back(dir + e.name + ".raw");
        group->references.push_back(reference);
        group->speakers.push_back(e.voice);
    }
    for (Group const& group : groups)
        EXPECT_GE(group.files.size(), 9u) << group.label;
    return groups;
}

// Prints the group's figures, all and by speaker, and holds its floor and ceiling.
void Score(Group const& group, std::vector<std::string> const& decoded, std::string const& how) {
    ASSERT_EQ(decoded.size(), group.files.size());
    Tally all;
    std::map<std::string, Tally> bySpeaker;
    for (size_t i = 0; i < decoded.size(); ++i) {
        all.add(group.references[i], decoded[i]);
        bySpeaker[group.speakers[i]].add(group.references[i], decoded[i]);
    }
    std::printf("%s%s: %u utterances, %.1f %% right, word error rate %.1f %%\n", group.label.c_str(),
                how.c_str(), all.utterances, all.accuracy(), all.wer());
    EXPECT_GE(all.accuracy(), group.floor) << group.label << how;
    EXPECT_LE(all.wer(), group.ceiling) << group.label << how;
    for (auto const& [speaker, tally] : bySpeaker)
        std::printf("  %s: %u utterances, %.1f %% right, word error rate %.1f %%\n", speaker.c_str(),
                    tally.utterances, tally.accuracy(), tally.wer());
}

TEST(VrdataDecode, HeldOutSpeakersSayTheCommandsRightAndTheFiguresArePrintedPerSpeaker) {
    // The free loop's word error rate on the clean sentences must stay at 20 % or below.
    for (Group const& group : HeldOutGroups("grammar_commands", "grammar_words", 20.0))
        Score(group, Decode(group.section, group.files), "");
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

// The prepass of a decode section as OUT/cfg/engine.cfg configures it.
bool ConfiguredPrepass(std::string const& section) {
    NConfig engine;
    engine.load(NString((kSet + "/cfg/engine.cfg").c_str()), NString(kSet.c_str()));
    return engine.section(NString(section.c_str())).bOpt(NString("prepass"));
}

// The three decode sections name their grammars, set up a decoder each, and carry as the
// channel's prior the mean of the training frames (audio/train and its band-limited copies only),
// one value per coefficient.
TEST(VrdataDecode, TheDecodeSectionsSetUpDecodersWithTheTrainingFramesMeanAsPrior) {
    NConfig engine;
    engine.load(NString((kSet + "/cfg/engine.cfg").c_str()), NString(kSet.c_str()));
    std::vector<std::string> phones;
    std::vector<OSAC::AlignedUtterance> train;
    std::string error;
    ASSERT_TRUE(OSAC::ReadPhoneList(kSet + "/am/phones.lst", &phones, &error)) << error;
    ASSERT_TRUE(OSAC::ReadAlignedFolder(kSet, "train", phones, &train, &error)) << error;
    ASSERT_TRUE(OSAC::ReadAlignedFolder(kSet, "train_band", phones, &train, &error)) << error;
    std::vector<double> mean(39, 0.0);
    double frames = 0;
    for (OSAC::AlignedUtterance const& u : train) {
        ASSERT_EQ(u.dimension, 39);
        for (size_t at = 0; at < u.frames.frames.size(); ++at)
            mean[at % 39] += u.frames.frames[at];
        frames += static_cast<double>(u.frames.frames.size() / 39);
    }
    for (auto const& [section, grammar] :
         std::vector<std::pair<std::string, std::string>>{{"decode", "grammar_phones"},
                                                          {"decode_commands", "grammar_commands"},
                                                          {"decode_words", "grammar_words"}}) {
        SCOPED_TRACE(section);
        NConfigSection const& decode = engine.section(NString(section.c_str()));
        EXPECT_EQ(Text(decode.sOpt(NString("grammar"))), grammar);
        std::istringstream values(Text(decode.sOpt(NString("prior_mean"))));
        std::vector<double> prior;
        for (std::string value; std::getline(values, value, ',');)
            prior.push_back(std::stod(value));
        ASSERT_EQ(prior.size(), 39u);
        for (size_t d = 0; d < prior.size(); ++d)
            EXPECT_NEAR(prior[d], mean[d] / frames, 1e-4 + 1e-5 * std::fabs(prior[d])) << d;
        NRDecoder decoder;
        EXPECT_EQ(ThrownText([&] { decoder.initialize(decode, engine, false, false); }), "<nothing thrown>");
    }
}

// The configured decoders over the held-out speakers, with the prepass and reversed pass as
// configured and switched the other way: the commands right on 97 % clean and 90 % at 10 dB, the
// free loop's word error rate at 10 % at most, and the prepass's best path (its words and word
// boundaries) the forward search's on 99 % of the utterances.
TEST(VrdataDecode, ConfiguredDecodersReachTheTargetsOnTheHeldOutSpeakersWithAndWithoutThePrepass) {
    const std::string engine = kSet + "/cfg/engine.cfg";
    std::map<bool, std::vector<OSAC::SDecodedFile>> paths;
    for (Group const& group : HeldOutGroups("decode_commands", "decode_words", 10.0)) {
        const bool configured = ConfiguredPrepass(group.section);
        for (bool prepass : {configured, !configured}) {
            const std::vector<std::string> section{"--section", group.section, "--set",
                                                   prepass ? "prepass=true" : "prepass=false"};
            const std::vector<OSAC::SDecodedFile> decoded =
                DecodeOutputs(VRTOOL_PATH, engine, section, group.files, {"--segments"});
            std::vector<std::string> words;
            for (OSAC::SDecodedFile const& d : decoded)
                words.push_back(d.words);
            Score(group, words,
                  std::string(prepass ? ", prepass" : ", forward only") +
                      (prepass == configured ? " (configured)" : ""));
            paths[prepass].insert(paths[prepass].end(), decoded.begin(), decoded.end());
        }
    }
    ASSERT_EQ(paths[true].size(), paths[false].size());
    unsigned same = 0, sameWords = 0;
    for (size_t i = 0; i < paths[true].size(); ++i) {
        OSAC::SDecodedFile const& a = paths[true][i];
        OSAC::SDecodedFile const& b = paths[false][i];
        bool boundaries = a.segments.size() == b.segments.size();
        for (size_t s = 0; boundaries && s < a.segments.size(); ++s)
            boundaries = a.segments[s].start == b.segments[s].start &&
                         a.segments[s].end == b.segments[s].end && a.segments[s].word == b.segments[s].word;
        sameWords += a.words == b.words ? 1u : 0u;
        same += a.words == b.words && boundaries ? 1u : 0u;
    }
    const double share = 100.0 * same / static_cast<double>(paths[true].size());
    std::printf(
        "prepass: best path the forward search's on %.1f %% of %zu utterances (words alone %.1f %%)\n", share,
        paths[true].size(), 100.0 * sameWords / static_cast<double>(paths[true].size()));
    EXPECT_GE(share, 99.0);
}

// The first pass: every held-out utterance through "decode", the phone loop, gives a phone string
// whose accuracy against the alignment's phones (pauses left out) is 60 % or more clean; the
// noisy utterances' figure is printed.
TEST(VrdataDecode, TheFirstPassGivesThePhonesOfHeldOutSpeech) {
    const std::string dir = kSet + "/audio/test/";
    std::vector<std::string> files, references, kinds, speakers;
    std::vector<bool> sentences;
    const std::vector<std::string> phrases = Phrases();
    for (ListEntry const& e : ReadList(dir)) {
        std::vector<OSAC::LabelSegment> labels;
        std::string error;
        ASSERT_TRUE(OSAC::ReadLabels(dir + e.name + ".lab", &labels, &error)) << error;
        std::string phones;
        for (OSAC::LabelSegment const& label : labels)
            if (label.phone != "sil")
                phones += (phones.empty() ? "" : " ") + label.phone;
        files.push_back(dir + e.name + ".raw");
        references.push_back(phones);
        kinds.push_back(e.noise == "none" ? "clean" : e.noise + " at " + e.snr + " dB");
        sentences.push_back(!IsCommand(phrases, ReadText(dir + e.name + ".txt")));
        speakers.push_back(e.voice);
    }
    ASSERT_GE(files.size(), 50u);
    const std::vector<std::string> decoded =
        DecodeSectionFiles(VRTOOL_PATH, kSet + "/cfg/engine.cfg", "decode", {}, files);
    ASSERT_EQ(decoded.size(), files.size());
    std::map<std::string, Tally> byKind, bySpeaker;
    for (size_t i = 0; i < files.size(); ++i) {
        byKind[kinds[i]].add(references[i], decoded[i]);
        if (kinds[i] == "clean")
            bySpeaker[speakers[i]].add(references[i], decoded[i]);
        // The sentences alone: the commands' phrases are the training speech's most frequent.
        if (kinds[i] == "clean" && sentences[i])
            byKind["clean sentences"].add(references[i], decoded[i]);
    }
    for (auto const* table : {&byKind, &bySpeaker})
        for (auto const& [name, tally] : *table)
            std::printf("first pass, %s: %u utterances, phone accuracy %.1f %% of %u phones\n", name.c_str(),
                        tally.utterances, 100.0 - tally.wer(), tally.words);
    EXPECT_GE(100.0 - byKind["clean"].wer(), 60.0);
}

// The TTS set (OUT/audio/tts/, our own engine's voice, transcripts only): its commands clean and
// in cleaning noise at 10 dB through "decode_commands" and its sentences through "decode_words",
// printed beside the held-out speakers' figures; no floor is held on it.
TEST(VrdataDecode, TheTtsSetIsDecodedByTheConfiguredDecoders) {
    const std::string dir = kSet + "/audio/tts/";
    if (!std::ifstream(dir + "list.txt"))
        GTEST_SKIP() << "no TTS set in " << dir;
    const std::vector<std::string> phrases = Phrases();
    std::vector<Group> groups{
        {"decode_commands", "TTS set commands clean", 0.0, 100.0, {}, {}, {}},
        {"decode_commands", "TTS set commands in cleaning noise at 10 dB", 0.0, 100.0, {}, {}, {}},
        {"decode_words", "TTS set sentences", 0.0, 100.0, {}, {}, {}}};
    for (ListEntry const& e : ReadList(dir)) {
        const std::string reference = ReadText(dir + e.name + ".txt");
        const bool clean = e.noise == "none";
        Group& group = IsCommand(phrases, reference) ? groups[clean ? 0 : 1] : groups[2];
        if (!clean && &group == &groups[2])
            continue;
        group.files.push_back(dir + e.name + ".raw");
        group.references.push_back(reference);
        // The voice with its speed.
        group.speakers.push_back(e.voice + "/-/" + std::to_string(e.rate));
    }
    for (Group const& group : groups)
        if (!group.files.empty())
            Score(group,
                  DecodeSectionFiles(VRTOOL_PATH, kSet + "/cfg/engine.cfg", group.section, {}, group.files),
                  "");
}

}  // namespace
