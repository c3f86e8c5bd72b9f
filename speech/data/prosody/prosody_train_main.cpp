// Trains the deeper levels of the pitch and left-duration trees on the generated voice: every
// line of the voice's script goes through the engine's language processing, whose phones and
// tree inputs are placed in the line's recording; the pitch and the right part of each phone
// measured there are the targets of small regression trees below the fixed upper levels,
// written out as the C++ of the two subtree functions. Every fifth recording is held out: never
// fitted, it gives the printed figure of the trained trees against the fixed leaves alone.
//   prosody_train --script SCRIPT.txt --recordings DIR --phonemes PHONEMES.txt --data DIR --out FILE.cpp
// The data folder holds the dictionary and the class file of the language processing.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "hangul_charset.h"
#include "hsyn_nlp_dict.h"
#include "hsyn_nlp_driver.h"
#include "hsyn_nlp_phone_labels.h"
#include "hsyn_nlp_textclass.h"
#include "hsyn_pitch_testdata.h"
#include "hsyn_pit_dur_cart.h"
#include "hsyn_synthesis_engine.h"
#include "prosody_tree_fit.h"
#include "voice_align.h"
#include "voice_analysis.h"
#include "voice_pitch_scale.h"

namespace {

// The fixed leaves of the upper levels alone, the baseline of the figure.
constexpr CartLeaf kPitchMiddle = {55, 12};
constexpr CartLeaf kDurationMiddle = {30, 10};
constexpr LeafRange kPitchRange = {36, 78, 4, 24};
constexpr LeafRange kDurationRange = {2, 127, 1, 40};
constexpr FitLimits kLimits = {3, 12};
constexpr int kHeldOutEvery = 5;             // recordings 004, 009, 014, ... are never fitted
constexpr int kSamplesPerDurationStep = 28;  // the back end's duration step

int g_branch = -1;

struct Phone {
    int position;  // in the line's letters
    std::array<unsigned char, 20> pitchInputs, durationInputs;
};
std::vector<Phone>* g_phones = nullptr;
int g_offset = 0;

void Observe(int phone, const unsigned char* pitchInputs, const unsigned char* durationInputs) {
    Phone p;
    p.position = g_offset + phone;
    std::memcpy(p.pitchInputs.data(), pitchInputs, 20);
    std::memcpy(p.durationInputs.data(), durationInputs, 20);
    g_phones->push_back(p);
}

// The branch of the upper levels that `tree` leaves open for the inputs (-1: none, and the
// upper levels' own leaf in `upper`).
template <typename Tree>
int OpenBranch(Tree tree, const std::array<unsigned char, 20>& inputs, unsigned char* upper = nullptr) {
    unsigned char value = 0, dev = 0;
    g_branch = -1;
    tree(inputs.data(), &value, &dev);
    if (upper != nullptr)
        *upper = value;
    return g_branch;
}

Samples ReadSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    Samples x;
    short s;
    while (in.read(reinterpret_cast<char*>(&s), 2))
        x.push_back(s);
    return x;
}

// The alphabet's vowel letters, for the aligner: the letters of the prosodic record's vowel codes.
std::string VowelLetters() {
    std::string vowels;
    for (unsigned char code = 35; code <= 61; ++code)
        if (qv_phone(code) != '-' && vowels.find(qv_phone(code)) == std::string::npos)
            vowels += qv_phone(code);
    return vowels;
}

struct Line {
    std::string letters;
    std::vector<Phone> phones;
};

// The line through the e-book entry: the letters of all its sentences and their tree inputs.
bool Label(const std::string& utf8, Line* line) {
    std::string cp949;
    if (!OSAC::ConvertText("CP949", "UTF-8", utf8, &cp949))
        return false;
    g_phones = &line->phones;
    g_offset = 0;
    SetTreeInputsObserver(Observe);
    for (int r = LanguageProcessing_eBook(reinterpret_cast<unsigned char*>(&cp949[0])); r > 0;
         r = LanguageProcessing_eBook(nullptr)) {
        line->letters.append(reinterpret_cast<const char*>(g_alphabetID), static_cast<size_t>(g_nphones));
        g_offset = static_cast<int>(line->letters.size());
    }
    SetTreeInputsObserver(nullptr);
    return !line->letters.empty();
}

// A voiced phone of a held-out recording, for the per-sentence pitch figure.
struct SentencePitch {
    int branch;        // -1: the upper levels decide alone ...
    int upper;         // ... with this leaf
    TreeSample phone;  // its inputs and measured pitch
};

struct Sets {
    std::vector<std::vector<TreeSample>> pitch, duration;
    std::vector<std::vector<SentencePitch>> sentences;
};

void AddSample(std::vector<std::vector<TreeSample>>& branches, int branch,
               const std::array<unsigned char, 20>& inputs, double value) {
    if (branch >= 0 && branch < static_cast<int>(branches.size()))
        branches[branch].push_back({inputs, value});
}

// The measured pitch and right part of every labelled phone of the recording.
void Measure(const Line& line, const Samples& audio, const std::vector<SpokenPhoneme>& spoken,
             const PhonemeLetters& table, const std::string& vowels, Sets* sets) {
    const long samples = static_cast<long>(audio.size());
    const std::vector<long> start = AlignLetters(line.letters, spoken, table, samples, vowels);
    const int n = static_cast<int>(start.size());
    std::vector<SentencePitch> sentence;
    for (const Phone& p : line.phones) {
        if (p.position >= n || line.letters[p.position] == '#')
            continue;
        const long end = p.position + 1 < n ? start[p.position + 1] : samples;
        const long middle = (start[p.position] + end) / 2;
        if (end <= start[p.position])
            continue;
        const int halfPeriod = HalfPeriod(audio, middle);
        if (halfPeriod > 0) {
            unsigned char upper = 0;
            const int branch = OpenBranch(PitCART, p.pitchInputs, &upper);
            AddSample(sets->pitch, branch, p.pitchInputs, TreePitch(halfPeriod));
            sentence.push_back({branch, upper, {p.pitchInputs, TreePitch(halfPeriod)}});
        }
        AddSample(sets->duration, OpenBranch(LDurCART, p.durationInputs), p.durationInputs,
                  static_cast<double>(end - middle) / kSamplesPerDurationStep);
    }
    sets->sentences.push_back(std::move(sentence));
}

// Mean absolute errors against the measurements as the leaves can hold them (clamped into the
// tree's range) and as measured.
struct Error {
    double trained = 0, fixed = 0, trainedRaw = 0, fixedRaw = 0, measured = 0;
    int n = 0;
};

Error HeldOutError(const std::vector<std::vector<TreeSample>>& branches,
                   const std::vector<std::vector<TreeNode>>& trees, const LeafRange& range,
                   const CartLeaf& middle) {
    Error e;
    for (size_t b = 0; b < branches.size(); ++b)
        for (const TreeSample& s : branches[b]) {
            const double target = std::min<double>(range.valueMax, std::max<double>(range.valueMin, s.value));
            const double trained = TreeLeaf(trees[b], s.inputs.data()).value;
            e.trained += std::fabs(trained - target);
            e.fixed += std::fabs(middle.value - target);
            e.trainedRaw += std::fabs(trained - s.value);
            e.fixedRaw += std::fabs(middle.value - s.value);
            e.measured += s.value;
            ++e.n;
        }
    if (e.n > 0)
        for (double* sum : {&e.trained, &e.fixed, &e.trainedRaw, &e.fixedRaw, &e.measured})
            *sum /= e.n;
    return e;
}

// How much of each held-out sentence's measured contour the whole pitch tree carries: per
// sentence the correlation of the tree's pitch with the measured one over its voiced phones
// (sentences of fewer than four), sorted.
std::vector<double> SentenceCorrelations(const std::vector<std::vector<SentencePitch>>& sentences,
                                         const std::vector<std::vector<TreeNode>>& trees) {
    std::vector<double> figures;
    for (const std::vector<SentencePitch>& sentence : sentences) {
        std::vector<double> tree, measured;
        for (const SentencePitch& p : sentence) {
            const bool open = p.branch >= 0 && p.branch < static_cast<int>(trees.size());
            tree.push_back(open ? TreeLeaf(trees[p.branch], p.phone.inputs.data()).value : p.upper);
            measured.push_back(p.phone.value);
        }
        if (tree.size() >= 4)
            figures.push_back(PearsonCorrelation(tree, measured));
    }
    std::sort(figures.begin(), figures.end());
    return figures;
}

std::vector<std::vector<TreeNode>> FitBranches(const std::vector<std::vector<TreeSample>>& branches,
                                               const LeafRange& range, const CartLeaf& middle) {
    std::vector<std::vector<TreeNode>> trees;
    TreeNode fallback;
    fallback.value = middle.value;
    fallback.dev = middle.dev;
    for (const std::vector<TreeSample>& samples : branches)
        trees.push_back(FitTree(samples, range, kLimits, fallback));
    return trees;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "prosody_train: %s\n", message.c_str());
    return 1;
}

}  // namespace

// The upper levels' open branches: the trainer notes which one the inputs reach.
CartLeaf PitchSubtree(int branch, const unsigned char*) {
    g_branch = branch;
    return kPitchMiddle;
}

CartLeaf LeftDurationSubtree(int branch, const unsigned char*) {
    g_branch = branch;
    return kDurationMiddle;
}

int main(int argc, char** argv) {
    std::map<std::string, std::string> args;
    for (int i = 1; i + 1 < argc; i += 2)
        args[argv[i]] = argv[i + 1];
    for (const char* key : {"--script", "--recordings", "--phonemes", "--data", "--out"})
        if (args[key].empty() || argc != 11)
            return Fail(
                "usage: prosody_train --script SCRIPT.txt --recordings DIR --phonemes PHONEMES.txt "
                "--data DIR --out FILE.cpp");
    std::string data = args["--data"];
    if (data.back() != '/')
        data += '/';
    if (data.size() >= sizeof ttspath)
        return Fail("the data folder's name is too long");
    std::snprintf(ttspath, sizeof ttspath, "%s", data.c_str());
    if (LoadTextClassDB() != 0)
        return Fail(TextClassError());
    if (loadTTS() != 1)
        return Fail("the dictionary in " + data + " cannot be loaded");
    g_INIT_MODE = 6;
    PhonemeLetters table;
    std::string error;
    if (!ReadPhonemeLetters(args["--phonemes"], &table, &error))
        return Fail(error);
    std::ifstream script(args["--script"]);
    if (!script)
        return Fail("cannot read " + args["--script"]);
    const std::string vowels = VowelLetters();
    Sets fitted, heldOut;
    for (Sets* s : {&fitted, &heldOut})
        s->pitch.resize(PITCH_SUBTREES), s->duration.resize(LDUR_SUBTREES);
    int index = 0, recordings[2] = {};
    for (std::string text; std::getline(script, text);) {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (text.empty())
            continue;
        char name[16];
        std::snprintf(name, sizeof name, "%03d", index);
        const bool held = index++ % kHeldOutEvery == kHeldOutEvery - 1;
        const std::string base = args["--recordings"] + "/" + name;
        const Samples audio = ReadSamples(base + ".raw");
        const std::vector<SpokenPhoneme> spoken = ReadSpokenPhonemes(base + ".phn");
        if (audio.empty() || spoken.empty())
            return Fail(std::string("no recording ") + name + " in " + args["--recordings"]);
        Line line;
        if (!Label(text, &line))
            continue;  // a line the language processing makes nothing of teaches nothing
        Measure(line, audio, spoken, table, vowels, held ? &heldOut : &fitted);
        ++recordings[held];
    }
    UnloadTextClassDB();
    CloseDict();
    if (recordings[0] == 0 || recordings[1] == 0)
        return Fail("too few recordings to train and to hold out");

    const auto pitchTrees = FitBranches(fitted.pitch, kPitchRange, kPitchMiddle);
    const auto durationTrees = FitBranches(fitted.duration, kDurationRange, kDurationMiddle);
    const Error pitch = HeldOutError(heldOut.pitch, pitchTrees, kPitchRange, kPitchMiddle);
    const Error duration = HeldOutError(heldOut.duration, durationTrees, kDurationRange, kDurationMiddle);
    std::printf("prosody_train: fitted %d recordings, held out %d (every %dth)\n", recordings[0],
                recordings[1], kHeldOutEvery);
    for (const auto& [what, e] : {std::make_pair("pitch", pitch), std::make_pair("left duration", duration)})
        std::printf(
            "held-out %s: %d phones, mean %.1f; mean error %.2f trained, %.2f fixed leaves "
            "(in the leaves' range); %.2f trained, %.2f fixed leaves (as measured)\n",
            what, e.n, e.measured, e.trained, e.fixed, e.trainedRaw, e.fixedRaw);
    const std::vector<double> follow = SentenceCorrelations(heldOut.sentences, pitchTrees);
    if (!follow.empty()) {
        const size_t n = follow.size();
        std::printf(
            "held-out pitch contour: %zu sentences, correlation of the trees' pitch with the measured "
            "one median %.3f, quartiles %.3f %.3f\n",
            n, follow[n / 2], follow[n / 4], follow[3 * n / 4]);
    }

    std::string code =
        "// Written by prosody_train from the recordings of the generated voice: the deeper levels\n"
        "// of the pitch and left-duration trees.\n#include \"hsyn_pit_dur_cart.h\"\n\n";
    code += TreeFunctionCode("PitchSubtree", pitchTrees) + "\n" +
            TreeFunctionCode("LeftDurationSubtree", durationTrees);
    const std::string out = args["--out"];
    {
        std::ofstream file(out + ".part", std::ios::binary);
        file << code;
        if (!file.flush())
            return Fail("cannot write " + out);
    }
    if (std::rename((out + ".part").c_str(), out.c_str()) != 0)
        return Fail("cannot write " + out);
    return 0;
}
