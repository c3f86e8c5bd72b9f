// The whole recogniser over the data set, seen from outside: `vrtool recognise` drives it through
// its function interface as the voice service does. Its lines and exit codes; the held-out
// speakers' commands from PCM (clean and in cleaning noise at 10 dB) and from the front end's
// feature files; the out-of-grammar utterances rejected; commands said by voices never seen, in
// a hum of another making; silence; a model folder with a file missing; and a few cycles of the
// whole life of an engine under valgrind. Each group of files goes through one vrtool process.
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
#include "tools/vrtool_test_util.h"
#include "vrdata_am.h"
#include "vrdata_corpus.h"
#include "vrdata_decode_test_util.h"
#include "vrdata_list_test_util.h"
#include "vrdata_search_figures.h"
#include "vrdata_unseen_test_util.h"

namespace {

using namespace OSAC;

const std::string kSet = VRDATA_SET;
const std::string kConfig = kSet + "/cfg/engine.cfg";

struct SSlot {
    int rank = 0, score = 0;
    std::string text;
};

// One line of vrtool recognise: FILE TAB STATUSES TAB PHONES [TAB RANK:TEXT:SCORE]...
struct SLine {
    std::string file;
    std::vector<int> statuses;
    std::vector<std::string> phones;
    std::vector<SSlot> slots;
    // The first slot's text without blanks, "" without a slot.
    std::string first() const {
        std::string text = slots.empty() ? "" : slots[0].text;
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
        return text;
    }
    bool endsWith(int status) const { return !statuses.empty() && statuses.back() == status; }
};

std::vector<std::string> Fields(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, separator);)
        fields.push_back(field);
    if (!line.empty() && line.back() == separator)
        fields.push_back("");
    return fields;
}

bool ParseLine(const std::string& text, SLine* line) {
    const std::vector<std::string> f = Fields(text, '\t');
    if (f.size() < 3)
        return false;
    line->file = f[0];
    for (const std::string& status : Fields(f[1], ','))
        line->statuses.push_back(std::stoi(status));
    line->phones = SplitWords(f[2]);
    for (size_t i = 3; i < f.size(); ++i) {
        const size_t a = f[i].find(':'), b = f[i].rfind(':');
        if (a == std::string::npos || a == b)
            return false;
        line->slots.push_back(
            {std::stoi(f[i].substr(0, a)), std::stoi(f[i].substr(b + 1)), f[i].substr(a + 1, b - a - 1)});
    }
    return true;
}

struct SRecognised {
    ToolRun run;
    std::vector<SLine> lines;
};

// One vrtool recognise process over the files; its lines parsed (the libraries' own messages on
// standard output, lines without a tab, left out).
SRecognised Recognise(const std::vector<std::string>& files, const std::vector<std::string>& options = {},
                      const std::string& config = kConfig, const std::string& folder = kSet) {
    std::vector<std::string> arguments = {"recognise", "--model-dir", folder, "--config", config};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), files.begin(), files.end());
    SRecognised out{RunVrtool(arguments), {}};
    std::istringstream lines(out.run.sOutput);
    for (std::string text; std::getline(lines, text);) {
        if (text.find('\t') == std::string::npos)
            continue;
        SLine line;
        EXPECT_TRUE(ParseLine(text, &line)) << text;
        out.lines.push_back(line);
    }
    return out;
}

// The status sequence of a recognised command: need more audio first, a start of voicing, then the
// result: 12, ..., 5, ..., 8; with `endOfVoicing` the detector's end of speech just before the
// result: 12, ..., 5, ..., 6, 8. (A file that ends before the detector's end pause is ended by the
// end of input, which leaves the 6 out.)
bool CommandSequence(const std::vector<int>& s, bool endOfVoicing) {
    const size_t n = s.size();
    return n >= 3 && s[0] == 12 && s[n - 1] == 8 && (!endOfVoicing || s[n - 2] == 6) &&
           std::find(s.begin(), s.end() - 1, 5) != s.end() - 1;
}

// A group of utterances with the phrase each stands for ("" for out of grammar).
struct SGroup {
    std::vector<std::string> files, phrases;
};

SGroup HeldOut(const std::string& noise) {
    std::vector<SHeldOutCommand> commands;
    std::string error;
    EXPECT_TRUE(HeldOutCommands(kSet, &commands, &error)) << error;
    SGroup group;
    for (const SHeldOutCommand& command : commands)
        if (NoiseName(command) == noise) {
            group.files.push_back(kSet + "/audio/test/" + command.name + ".raw");
            group.phrases.push_back(command.phrase);
        }
    return group;
}

// The shares of a group's lines: first slot right, and right with the command's status sequence.
struct SShares {
    SShare right, sequence;
};

SShares Score(const SGroup& group, const SRecognised& recognised, const std::string& name,
              bool endOfVoicing = false) {
    SShares shares;
    EXPECT_EQ(recognised.run.nStatus, 0) << recognised.run.sError;
    EXPECT_EQ(recognised.lines.size(), group.files.size()) << name;
    for (size_t i = 0; i < recognised.lines.size() && i < group.files.size(); ++i) {
        const SLine& line = recognised.lines[i];
        EXPECT_EQ(line.file, group.files[i]);
        const bool right = line.first() == group.phrases[i];
        shares.right.add(right);
        shares.sequence.add(right && CommandSequence(line.statuses, endOfVoicing));
        // Only first-pass strings of 7 to 24 phones reach the lexicon search.
        if (!line.slots.empty()) {
            EXPECT_GE(line.phones.size(), 7u) << line.file;
            EXPECT_LE(line.phones.size(), 24u) << line.file;
        }
    }
    std::printf("%s: first slot right %.1f %% of %u (with the status sequence %s: %.1f %%)\n", name.c_str(),
                shares.right.percent(), shares.right.total, endOfVoicing ? "12..5..6,8" : "12..5..8",
                shares.sequence.percent());
    return shares;
}

// Both held-out groups through PCM and, as `vrtool feat` makes their frames, through features:
// computed once for the tests that read them.
struct SHeldOutRuns {
    SGroup clean, noisy, cleanTail;
    SRecognised cleanPcm, noisyPcm, cleanFeatures, noisyFeatures, cleanTailPcm;
};

// Copies of the files with a second of silence after the speech, as the live input goes on after
// the speaker stops.
SGroup WithSilenceAfter(const SGroup& group, const std::string& tag) {
    SGroup padded = group;
    for (size_t i = 0; i < group.files.size(); ++i) {
        padded.files[i] = ScratchPath(tag + "_" + std::to_string(i) + ".raw");
        WriteBytes(padded.files[i], ReadBytes(group.files[i]) + std::string(2 * 16000, '\0'));
    }
    return padded;
}

std::vector<std::string> FeatureFiles(const std::vector<std::string>& raws, const std::string& tag) {
    std::vector<std::string> htks;
    for (size_t i = 0; i < raws.size(); ++i) {
        htks.push_back(ScratchPath(tag + "_" + std::to_string(i) + ".htk"));
        const ToolRun feat = RunVrtool({"feat", "--config", kSet + "/cfg/fe.cfg", raws[i], htks.back()});
        EXPECT_EQ(feat.nStatus, 0) << feat.sError;
    }
    return htks;
}

const SHeldOutRuns& HeldOutRuns() {
    static const SHeldOutRuns runs = [] {
        SHeldOutRuns r;
        r.clean = HeldOut("none");
        r.noisy = HeldOut("cleaning at 10 dB");
        r.cleanTail = WithSilenceAfter(r.clean, "recognise_tail");
        r.cleanPcm = Recognise(r.clean.files, {"--pcm"});
        r.noisyPcm = Recognise(r.noisy.files, {"--pcm"});
        r.cleanTailPcm = Recognise(r.cleanTail.files, {"--pcm"});
        r.cleanFeatures = Recognise(FeatureFiles(r.clean.files, "recognise_clean"), {"--features"});
        r.noisyFeatures = Recognise(FeatureFiles(r.noisy.files, "recognise_noisy"), {"--features"});
        return r;
    }();
    return runs;
}

// The same group through features, its files named as the PCM group's.
SGroup AsFeatures(const SGroup& group, const SRecognised& features) {
    SGroup renamed = group;
    for (size_t i = 0; i < renamed.files.size() && i < features.lines.size(); ++i)
        renamed.files[i] = features.lines[i].file;
    return renamed;
}

// The share of utterances whose first slot is the same through features as through PCM.
SShare SameFirstSlot(const SRecognised& pcm, const SRecognised& features) {
    SShare same;
    for (size_t i = 0; i < pcm.lines.size() && i < features.lines.size(); ++i)
        same.add(pcm.lines[i].first() == features.lines[i].first());
    return same;
}

// A model folder beside the set whose entries are the set's own, but for `missing`
// ("lex/phones.map" and the like), which it lacks.
std::string FolderWithout(const std::string& missing, const std::string& tag) {
    const std::string folder = ScratchPath(tag);
    const std::string sub = missing.substr(0, missing.find('/'));
    EXPECT_EQ(RunProgram({"rm", "-rf", folder}), 0);
    EXPECT_EQ(mkdir(folder.c_str(), 0755), 0);
    EXPECT_EQ(mkdir((folder + "/" + sub).c_str(), 0755), 0);
    for (const std::string& dir : {std::string(), sub}) {
        std::string names;
        int status = -1;
        names = ProgramOutput({"ls", "-A", kSet + (dir.empty() ? "" : "/" + dir)}, status);
        for (const std::string& name : SplitWords(names)) {
            const std::string entry = dir.empty() ? name : dir + "/" + name;
            if (entry != sub && entry != missing) {
                EXPECT_EQ(symlink((kSet + "/" + entry).c_str(), (folder + "/" + entry).c_str()), 0) << entry;
            }
        }
    }
    return folder;
}

}  // namespace

// The tool's lines: one per file and cycle, each cycle alike, as many slots as asked at most,
// ranked from 1, only the statuses the engine sends; silence alone times out with nothing
// searched; bad calls end with status 2 and print nothing.
TEST(VrdataRecognise, TheToolPrintsOneLinePerFileAndCycle) {
    const SGroup clean = HeldOut("none");
    ASSERT_GE(clean.files.size(), 2u);
    const std::string silence = ScratchPath("recognise_silence.raw");
    WriteBytes(silence, std::string(2 * 16000 * 2, '\0'));
    const std::vector<std::string> files = {clean.files[0], silence, clean.files[1]};
    const SRecognised twice = Recognise(files, {"--nbest", "3", "--cycles", "2"});
    ASSERT_EQ(twice.run.nStatus, 0) << twice.run.sError;
    ASSERT_EQ(twice.lines.size(), 6u) << twice.run.sOutput;
    const std::set<int> sent = {4, 5, 6, 8, 10, 11, 12};
    for (size_t i = 0; i < 6; ++i) {
        const SLine& line = twice.lines[i];
        EXPECT_EQ(line.file, files[i % 3]);
        EXPECT_LE(line.slots.size(), 3u);
        for (size_t s = 0; s < line.slots.size(); ++s) {
            EXPECT_EQ(line.slots[s].rank, static_cast<int>(s + 1)) << line.file;
            EXPECT_LE(line.slots[s].text.size(), 20u);
        }
        for (int status : line.statuses)
            EXPECT_EQ(sent.count(status), 1u) << status;
    }
    const std::string first = twice.run.sOutput.substr(0, twice.run.sOutput.size() / 2);
    EXPECT_EQ(twice.run.sOutput, first + first);
    EXPECT_EQ(twice.lines[0].first(), clean.phrases[0]);
    EXPECT_TRUE(CommandSequence(twice.lines[0].statuses, false)) << twice.run.sOutput;
    // Silence ended by the end of input: a time-out, no phone string, no result.
    const SLine& quiet = twice.lines[1];
    EXPECT_TRUE(quiet.endsWith(10)) << twice.run.sOutput;
    EXPECT_TRUE(quiet.phones.empty());
    EXPECT_TRUE(quiet.slots.empty());
    // The engine's stage times on standard error, once per destroyed engine.
    size_t stageLines = 0;
    for (size_t at = twice.run.sError.find("1st stage: "); at != std::string::npos;
         at = twice.run.sError.find("1st stage: ", at + 1))
        ++stageLines;
    EXPECT_EQ(stageLines, 2u) << twice.run.sError;

    const std::vector<std::vector<std::string>> usages = {
        {"recognise", "--config", kConfig, clean.files[0]},
        {"recognise", "--model-dir", kSet, clean.files[0]},
        {"recognise", "--model-dir", kSet, "--config", kConfig},
        {"recognise", "--model-dir", kSet, "--config", kConfig, "--pcm", "--features", clean.files[0]},
        {"recognise", "--model-dir", kSet, "--config", kConfig, "--nbest", "0", clean.files[0]},
        {"recognise", "--model-dir", kSet, "--config", kConfig, "--cycles", "x", clean.files[0]},
        {"recognise", "--model-dir", kSet, "--config", kConfig, "--loud", clean.files[0]},
    };
    for (const auto& usage : usages) {
        const ToolRun bad = RunVrtool(usage);
        EXPECT_EQ(bad.nStatus, 2) << usage[usage.size() - 2];
        EXPECT_EQ(bad.sOutput, "");
    }
    // An input of the other kind, or none at all, is refused before an engine exists.
    for (const auto& refused : std::vector<std::vector<std::string>>{{"--features", clean.files[0]},
                                                                     {"--pcm", silence + ".none.raw"}}) {
        const SRecognised bad = Recognise({refused[1]}, {refused[0]});
        EXPECT_EQ(bad.run.nStatus, 1) << refused[1];
        EXPECT_EQ(bad.run.sOutput, "");
        EXPECT_EQ(bad.run.sError.find("1st stage"), std::string::npos) << bad.run.sError;
    }
}

// A model folder that lacks its phone map, a lexicon, a template or the configuration itself:
// QVR_Initialize fails, the tool exits 1 with the engine's last error and prints no line.
TEST(VrdataRecognise, AMissingFileInTheModelFolderEndsWithTheEnginesMessage) {
    const SGroup clean = HeldOut("none");
    ASSERT_FALSE(clean.files.empty());
    for (const char* missing : {"lex/phones.map", "lex/commands.dic", "lex/commands.xml", "cfg/engine.cfg"}) {
        const std::string folder = FolderWithout(missing, "recognise_without");
        const SRecognised run = Recognise({clean.files[0]}, {}, folder + "/cfg/engine.cfg", folder);
        EXPECT_EQ(run.run.nStatus, 1) << missing;
        EXPECT_TRUE(run.lines.empty()) << missing;
        const std::string prefix = "vrtool recognise: QVR_Initialize: QVR_ERROR_GENERAL: ";
        const size_t at = run.run.sError.find(prefix);
        ASSERT_NE(at, std::string::npos) << missing << ": " << run.run.sError;
        const std::string message = run.run.sError.substr(at, run.run.sError.find('\n', at) - at);
        EXPECT_GT(message.size(), prefix.size()) << missing;
        EXPECT_EQ(message.find("all ok"), std::string::npos) << message;
        std::printf("without %s: %s\n", missing, message.c_str());
    }
}

// The held-out speakers' commands from PCM: the first slot holds the spoken command for 97 % of
// the clean utterances and 90 % of those in cleaning noise at 10 dB, with the status sequence of
// a recognised command.
TEST(VrdataRecognise, HeldOutCommandsAreRecognisedFromPcm) {
    const SHeldOutRuns& runs = HeldOutRuns();
    const SShares clean = Score(runs.clean, runs.cleanPcm, "PCM, clean");
    const SShares noisy = Score(runs.noisy, runs.noisyPcm, "PCM, cleaning noise at 10 dB");
    ASSERT_GE(clean.right.total, 30u);
    ASSERT_GE(noisy.right.total, 30u);
    EXPECT_GE(clean.sequence.percent(), 97.0);
    EXPECT_GE(noisy.sequence.percent(), 90.0);
}

// The clean ones again with a second of silence after each: the detector ends the speech inside
// the input, and the sequence holds the end of voicing: 12, ..., 5, ..., 6, 8.
TEST(VrdataRecognise, CommandsFollowedBySilenceEndAtTheDetectorsEndOfSpeech) {
    const SHeldOutRuns& runs = HeldOutRuns();
    const SShares tail = Score(runs.cleanTail, runs.cleanTailPcm, "PCM, clean, 1 s of silence after", true);
    ASSERT_GE(tail.right.total, 30u);
    EXPECT_GE(tail.sequence.percent(), 97.0);
}

// The same utterances as the front end's feature files (`vrtool feat`), each frame also given for
// caching: the first slot as from PCM on 98 % of them, and the same targets.
TEST(VrdataRecognise, FeatureFilesGiveTheSameFirstSlot) {
    const SHeldOutRuns& runs = HeldOutRuns();
    const SShares clean =
        Score(AsFeatures(runs.clean, runs.cleanFeatures), runs.cleanFeatures, "features, clean");
    const SShares noisy = Score(AsFeatures(runs.noisy, runs.noisyFeatures), runs.noisyFeatures,
                                "features, cleaning noise at 10 dB");
    SShare same = SameFirstSlot(runs.cleanPcm, runs.cleanFeatures);
    const SShare sameNoisy = SameFirstSlot(runs.noisyPcm, runs.noisyFeatures);
    same.right += sameNoisy.right;
    same.total += sameNoisy.total;
    std::printf("features: first slot as from PCM on %.1f %% of %u\n", same.percent(), same.total);
    ASSERT_GE(same.total, 60u);
    EXPECT_GE(same.percent(), 98.0);
    EXPECT_GE(clean.sequence.percent(), 97.0);
    EXPECT_GE(noisy.sequence.percent(), 90.0);
}

// The out-of-grammar utterances of audio/oog (the keyword before words of no command, sentences
// without it) are rejected, REJECTED or a result without lines, for 90 % of them; beside it, the
// word error rate of the held-out sentences through the same models and decoder ("decode_words").
TEST(VrdataRecognise, OutOfGrammarSpeechIsRejected) {
    const std::string oog = kSet + "/audio/oog/";
    std::vector<std::string> files;
    for (const ListEntry& entry : ReadList(oog))
        files.push_back(oog + entry.name + ".raw");
    ASSERT_GE(files.size(), 30u);
    const SRecognised run = Recognise(files);
    EXPECT_EQ(run.run.nStatus, 0) << run.run.sError;
    ASSERT_EQ(run.lines.size(), files.size());
    SShare rejected;
    for (const SLine& line : run.lines)
        rejected.add(line.endsWith(11) || (line.endsWith(8) && line.slots.empty()) || line.endsWith(10));
    std::printf("out of grammar: rejected %.1f %% of %u\n", rejected.percent(), rejected.total);

    // The held-out sentences (audio/test's utterances of no command) through "decode_words".
    std::vector<SHeldOutCommand> commands;
    std::string error;
    ASSERT_TRUE(HeldOutCommands(kSet, &commands, &error)) << error;
    std::set<std::string> names;
    for (const SHeldOutCommand& command : commands)
        names.insert(command.name);
    std::map<std::string, std::vector<std::string>> sentences, references;
    for (const ListEntry& entry : ReadList(kSet + "/audio/test")) {
        std::string reference;
        if (names.count(entry.name) != 0 ||
            !ReadText(kSet + "/audio/test/" + entry.name + ".txt", &reference, &error))
            continue;
        const std::string noise = entry.noise == "none" ? "clean" : entry.noise + " at " + entry.snr + " dB";
        sentences[noise].push_back(kSet + "/audio/test/" + entry.name + ".raw");
        references[noise].push_back(reference);
    }
    for (const auto& [noise, group] : sentences) {
        Tally tally;
        const std::vector<std::string> words =
            DecodeSectionFiles(VRTOOL_PATH, kConfig, "decode_words", {}, group);
        for (size_t i = 0; i < words.size(); ++i)
            tally.add(references[noise][i], words[i]);
        std::printf("held-out sentences, %s, \"decode_words\": word error rate %.1f %% of %u words\n",
                    noise.c_str(), tally.wer(), tally.words);
    }
    EXPECT_GE(rejected.percent(), 90.0);
}

// The nine commands said by espeak-ng voices outside both speaker lists into bare files, alone
// and in a hum with rumble of this test's making: the same targets.
TEST(VrdataRecognise, CommandsOfVoicesNeverSeenAreRecognised) {
    const std::string work = ScratchPath("recognise_unseen");
    SGroup alone, hum;
    SayCommandsInUnseenVoices(work, &alone.files, &hum.files, &alone.phrases);
    ASSERT_FALSE(HasFatalFailure());
    hum.phrases = alone.phrases;
    const SShares clean = Score(alone, Recognise(alone.files), "voices never seen");
    const SShares noisy = Score(hum, Recognise(hum.files), "voices never seen, in a hum");
    ASSERT_EQ(clean.right.total, 27u);
    EXPECT_GE(clean.sequence.percent(), 97.0);
    EXPECT_GE(noisy.sequence.percent(), 90.0);
}

// Three whole lives of an engine (creation, initialisation, a recognition, destruction) in one
// process under valgrind: nothing lost, no error.
TEST(VrdataRecognise, EngineCyclesLeakNothingUnderValgrind) {
    int found = -1;
    ProgramOutput({"sh", "-c", "command -v valgrind"}, found);
    if (found != 0)
        GTEST_SKIP() << "valgrind is not installed";
    const SGroup clean = HeldOut("none");
    ASSERT_FALSE(clean.files.empty());
    const std::string log = ScratchPath("recognise_valgrind.log");
    const int status = RunProgram(
        {"valgrind", "--quiet", "--leak-check=full", "--show-leak-kinds=definite,indirect",
         "--errors-for-leak-kinds=definite,indirect", "--error-exitcode=99", "--log-file=" + log, VRTOOL_PATH,
         "recognise", "--model-dir", kSet, "--config", kConfig, "--cycles", "3", clean.files[0]});
    EXPECT_EQ(status, 0) << ReadBytes(log);
}
