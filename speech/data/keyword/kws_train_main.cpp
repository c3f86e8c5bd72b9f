// kws_train: makes the keyword spotter's models from the project's own recordings. Every
// recorder folder under RECORDINGS holds "keywords" (the eight phrases in index order) and
// "other" (other Korean speech); each recording is placed in seeded rooms with the robot's
// cleaning noise or home noise, run through the front end with MMSE noise reduction as the
// listening job runs it, and trained on, each keyword phrase's states placed on a quiet copy of
// it in the same room. Writes under OUT the home set-up
// "keyword/silence/kws_setup.txt" (float model) and the shop set-up "keyword/kiosk/kws_setup.txt"
// (fixed-point model), each with its tree and the keywords' credits. --also adds recordings that
// are trained on as well (copies of the training voices shifted in pitch and formants, or sped
// up). --check (once or more) scores the set-ups on the recordings of voices kept out of this
// training, with the robot's cleaning noise, with home noise, in quiet rooms and in rooms the
// simulator renders, a few rows after a long lead, for comparing ways of training on the training
// voices alone. One scene in two is trained in a varied room of the trainer's own model, one in
// two after a long lead.
//
//   kws_train [--variants N] [--also RECORDINGS] [--check RECORDINGS]... RECORDINGS OUT
#include <iconv.h>

#include <dirent.h>
#include <sys/stat.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "keyword/kws_model_files.h"
#include "keyword/qvk.h"
#include "keyword_corpus.h"
#include "keyword_spotting.h"
#include "keyword_trainer.h"

namespace {

using namespace OSAC;

constexpr double SCALE = 4.0;
constexpr int32_t SHIFT = 5;
constexpr int32_t NR_MMSE = 1;
// Each keyword's credit, in distance units a frame, in the index order: a keyword beats the
// filler words on weaker evidence, which new voices need (they fit the chains worse than the
// training voices do, and credits chosen on the training voices' own speech stayed at -6 to 3,
// where most new phrases got no report at all). Chosen on the training voices' check (six voices
// trained, two checked): 3 for the keywords that other phrases end in or begin with (청소해,
// 정지, 충전), which take those phrases at 6.
const double s_adCredits[] = {6.0, 3.0, 6.0, 6.0, 6.0, 6.0, 3.0, 3.0};
// The shop set-up's fixed-point model rounds its weights to 16 bits: far from its training, in
// the simulator's quiet rooms, it takes other speech for 이리와 at the home credits (29 false
// alarms in 192 utterances on the check against none for the float model), 6 less: 4, 9 less: none.
constexpr double kShopCreditLess = 9.0;
// One training scene in this many begins 1.5 to kLongestLeadSeconds before the phrase instead
// of 0.8 s (its frames before the last 0.8 s dropped after the front end): a listening robot's
// front end has heard the room for long, and its running cepstral means have settled on the
// room, which 0.8 s never shows it (a quiet room 3-6 s after the start found 0 of 144 on the
// check without them, 52 with them).
constexpr uint32_t kLongLeadShare = 2;
constexpr double kLongestLeadSeconds = 6.0;
// A keyword phrase's states are placed on a copy of it in the same room with the same noise this
// far below the speech, and trained on the noisy copy's frames there: aligned on their own noisy
// frames, the states of a 10 dB phrase smear over their neighbours.
constexpr double kAlignedSnrDb = 60.0;

// One training scene in this many is placed in a varied room of the trainer's own model (its tail
// 5-60 ms after the direct sound, 2-6 early reflections before it, the tail at 0.3-1 of its
// level): phrases heard only behind a dense tail from 1 ms on are missed in the simulator's rooms,
// whose tail starts later behind a few reflections. Drawing scenes from the simulator's renderer
// itself found more there but took other speech there for keywords (check: README).
constexpr uint32_t kVariedRoomShare = 2;

const char* const s_apszPhrases[] = {"더스트렐 이리와", "더스트렐 청소해",     "더스트렐 그만해",
                                     "더스트렐 충전해", "더스트렐 여기청소해", "더스트렐 청소시작",
                                     "더스트렐 정지",   "더스트렐 충전"};

std::string Cp949(const std::string& utf8) {
    iconv_t cd = iconv_open("CP949", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return utf8;
    std::string in = utf8;
    std::vector<char> out(in.size() * 2 + 4);
    char* src = in.data();
    char* dst = out.data();
    size_t left = in.size();
    size_t room = out.size();
    const size_t r = iconv(cd, &src, &left, &dst, &room);
    iconv_close(cd);
    return r == static_cast<size_t>(-1) ? utf8 : std::string(out.data(), dst);
}

std::vector<std::string> Folders(const std::string& root) {
    std::vector<std::string> names;
    if (DIR* d = opendir(root.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(root + "/" + e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void MakeDirs(const std::string& path) {
    for (size_t at = 1; (at = path.find('/', at)) != std::string::npos; ++at)
        mkdir(path.substr(0, at).c_str(), 0755);
    mkdir(path.c_str(), 0755);
}

bool WriteSetup(const std::string& out, const std::string& mode, int32_t sensitivity) {
    std::ofstream setup(out + "/keyword/" + mode + "/kws_setup.txt");
    setup << "Sensitivity: " << sensitivity << "\nAM: keyword/" << mode << "/kws_am.bin\nTREE: keyword/"
          << mode << "/kws_tree.bin\n";
    return static_cast<bool>(setup);
}

// The spotter over every utterance of the corpus, started afresh for each as the listening job is.
SSpotScore Score(const std::string& out, const std::vector<SFeatures>& corpus,
                 const char* setup = "keyword/silence/kws_setup.txt") {
    SSpotScore score;
    _QVK_InitParam param{};
    param.sampleRate = 16000;
    param.word2 = 1;
    param.root = out.c_str();
    param.setupFile = setup;
    QVK_HANDLE handle = nullptr;
    if (QVK_Create("0.4", &param, &handle) != QVK_OK)
        return score;
    for (const SFeatures& f : corpus)
        ScoreUtterance(f, SpotFrames(handle, f), &score);
    QVK_Destroy(handle);
    return score;
}

// The home set-up's float model with the models' credits, the shop set-up's fixed-point one with
// kShopCreditLess less.
bool WriteModels(const std::string& out, const SKeywordModels& models, const SKwsTreeFile& tree) {
    SKeywordModels shop = models;
    for (double& credit : shop.credits)
        credit -= kShopCreditLess;
    for (const char* mode : {"silence", "kiosk"}) {
        const std::string dir = out + "/keyword/" + mode;
        MakeDirs(dir);
        const bool home = std::strcmp(mode, "silence") == 0;
        if (!KWS_WriteFileBytes(
                dir + "/kws_am.bin",
                KWS_AmFileBytes(KeywordAmFile(home ? models : shop, home ? KWS_AM_FLOAT : KWS_AM_FIXED_POINT,
                                              SCALE, SHIFT))) ||
            !KWS_WriteFileBytes(dir + "/kws_tree.bin", KWS_TreeFileBytes(tree))) {
            std::fprintf(stderr, "kws_train: cannot write %s\n", dir.c_str());
            return false;
        }
    }
    return true;
}

int32_t At(const std::vector<int32_t>& counts, size_t k) {
    return k < counts.size() ? counts[k] : 0;
}

// A room for one utterance: RT60 0.3-0.6 s, the speaker 1-3 m away.
SSceneSettings Room(std::mt19937* random) {
    SSceneSettings s;
    s.seed = static_cast<uint32_t>((*random)());
    s.rt60 = std::uniform_real_distribution<double>(0.3, 0.6)(*random);
    s.distance = std::uniform_real_distribution<double>(1.0, 3.0)(*random);
    return s;
}

SRoomShape VariedRoom(std::mt19937* random) {
    SRoomShape shape;
    shape.tailGapSeconds = std::uniform_real_distribution<double>(0.005, 0.06)(*random);
    shape.tailLevel = 0.08 * std::uniform_real_distribution<double>(0.3, 1.0)(*random);
    shape.reflections = 2 + static_cast<int32_t>((*random)() % 5);
    return shape;
}

// The keywords and other speech of every recorder folder under `root`.
bool LoadFolders(const std::string& root, std::vector<SRecording>* recordings) {
    std::string error;
    for (const std::string& folder : Folders(root))
        if (!LoadRecordings(folder + "/keywords", true, recordings, &error) ||
            !LoadRecordings(folder + "/other", false, recordings, &error)) {
            std::fprintf(stderr, "kws_train: %s\n", error.c_str());
            return false;
        }
    if (recordings->empty())
        std::fprintf(stderr, "kws_train: no recorder folders in %s\n", root.c_str());
    return !recordings->empty();
}

// The trained home set-up over the recordings under `root` (voices the training did not use),
// each in three rooms with cleaning noise at 20 and at 10 dB, then with home noise (the robot
// standing) at 20 and at 10 dB, in the quiet room the spotter mostly hears (home noise at 40 and
// 50 dB), with no noise at all (exact zeros around the phrase and its room's reverberation), and
// in rooms the simulator renders for a standing robot, alone and with cleaning noise at 20 and
// 10 dB: one line each on standard output.
bool Check(const std::string& out, const std::string& root) {
    std::vector<SRecording> recordings;
    if (!LoadFolders(root, &recordings))
        return false;
    std::mt19937 random(2027);
    struct SCondition {
        bool cleaning;
        double snrDb;
        bool rendered;
        bool longLead = false;
        bool shop = false;
    };
    const double silent = std::numeric_limits<double>::infinity();
    for (const SCondition c :
         {SCondition{true, 20.0, false}, SCondition{true, 10.0, false}, SCondition{false, 20.0, false},
          SCondition{false, 10.0, false}, SCondition{false, 40.0, false}, SCondition{false, 50.0, false},
          SCondition{false, silent, false}, SCondition{false, silent, true}, SCondition{true, 20.0, true},
          SCondition{true, 10.0, true}, SCondition{true, 10.0, false, true},
          SCondition{false, 40.0, false, true}, SCondition{false, silent, true, true},
          SCondition{false, silent, true, true, true}}) {
        std::vector<SFeatures> scenes;
        for (const SRecording& r : recordings)
            for (int32_t room = 0; room < 3; ++room) {
                SSceneSettings s = Room(&random);
                s.snrDb = c.snrDb;
                s.cleaning = c.cleaning;
                s.rendered = c.rendered;
                if (c.longLead)
                    s.leadSeconds = std::uniform_real_distribution<double>(3.0, 6.0)(random);
                scenes.push_back(SceneFeatures(MakeScene(r, s), NR_MMSE));
            }
        const SSpotScore score =
            Score(out, scenes, c.shop ? "keyword/kiosk/kws_setup.txt" : "keyword/silence/kws_setup.txt");
        char condition[120];
        const char* room = c.rendered ? " in the simulator's rooms" : "";
        if (std::isinf(c.snrDb))
            std::snprintf(condition, sizeof(condition), "%s",
                          c.rendered ? "in the simulator's rooms, standing" : "in digital silence");
        else
            std::snprintf(condition, sizeof(condition), "at %.0f dB of %s noise%s", c.snrDb,
                          c.cleaning ? "cleaning" : "home", room);
        if (c.longLead)
            std::strncat(condition, ", 3-6 s after the start",
                         sizeof(condition) - std::strlen(condition) - 1);
        if (c.shop)
            std::strncat(condition, ", shop set-up", sizeof(condition) - std::strlen(condition) - 1);
        std::printf("kws_train: check %s %s: %s; found by keyword", root.c_str(), condition,
                    DescribeScore(score).c_str());
        for (size_t k = 0; k < std::size(s_apszPhrases); ++k)
            std::printf(" %d", At(score.foundOf, k));
        std::printf(", false alarms naming it");
        for (size_t k = 0; k < std::size(s_apszPhrases); ++k)
            std::printf(" %d", At(score.falseAlarmsOf, k));
        std::printf("\n");
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int32_t variants = 1;
    std::vector<std::string> checks;
    std::string also;
    int first = 1;
    for (; first + 1 < argc && argv[first][0] == '-'; first += 2) {
        if (std::strcmp(argv[first], "--variants") == 0)
            variants = std::atoi(argv[first + 1]);
        else if (std::strcmp(argv[first], "--check") == 0)
            checks.push_back(argv[first + 1]);
        else if (std::strcmp(argv[first], "--also") == 0)
            also = argv[first + 1];
        else
            break;
    }
    if (argc - first != 2 || variants < 1) {
        std::fprintf(
            stderr,
            "usage: kws_train [--variants N] [--also RECORDINGS] [--check RECORDINGS]... RECORDINGS OUT\n");
        return 2;
    }
    const std::string out = argv[first + 1];
    std::vector<SRecording> recordings;
    std::string error;
    std::vector<SRecording> trainingOnly;
    if (!LoadFolders(argv[first], &recordings) || (!also.empty() && !LoadFolders(also, &trainingOnly)))
        return 1;
    std::vector<const SRecording*> trained;
    for (const std::vector<SRecording>* set : {&recordings, &trainingOnly})
        for (const SRecording& r : *set)
            trained.push_back(&r);
    std::mt19937 random(58);
    std::vector<SFeatures> corpus;
    std::vector<SFeatures> aligned;
    // The varied rooms' own draws, so that the other scenes stay as they were.
    std::mt19937 shapeRandom(63);
    // The long leads' own draws too.
    std::mt19937 leadRandom(71);
    for (const SRecording* r : trained)
        for (int32_t v = 0; v < variants; ++v) {
            SSceneSettings s;
            s.seed = static_cast<uint32_t>(random());
            s.snrDb = 10.0 + 10.0 * static_cast<double>(random() % 3);
            s.rt60 = std::uniform_real_distribution<double>(0.3, 0.6)(random);
            s.distance = std::uniform_real_distribution<double>(1.0, 3.0)(random);
            s.cleaning = random() % 4 != 0;
            if (shapeRandom() % kVariedRoomShare == 0)
                s.shape = VariedRoom(&shapeRandom);
            int32_t drop = 0;
            if (leadRandom() % kLongLeadShare == 0) {
                // The frames of a lead longer than every other scene's are dropped.
                const double usual = s.leadSeconds;
                s.leadSeconds = std::uniform_real_distribution<double>(1.5, kLongestLeadSeconds)(leadRandom);
                drop = static_cast<int32_t>((s.leadSeconds - usual) * 16000 / KWT_SHIFT);
            }
            corpus.push_back(SceneFeatures(MakeScene(*r, s), NR_MMSE));
            DropLeadingFrames(&corpus.back(), drop);
            // Other speech trains no keyword: it needs no quiet copy.
            aligned.emplace_back();
            if (r->label != KWT_OTHER_SPEECH) {
                s.snrDb = kAlignedSnrDb;
                aligned.back() = SceneFeatures(MakeScene(*r, s), NR_MMSE);
                DropLeadingFrames(&aligned.back(), drop);
            }
        }
    SKeywordTraining training;
    training.silencePause = true;
    // The sped-up copies shorten the median phrase: with 2.75 frames a state of it the chains get
    // about the states 3 frames give the recordings at their own rates (with 3, about 10 % fewer
    // states, a few more phrases were found but more than twice the false alarms).
    training.framesPerState = 2.75;
    // The pause that ends a keyword, as short as keeps a shorter keyword from ending on a longer
    // one's phrase: the listening job has a frame 62-75 ms after its window, so 16 frames (200 ms)
    // put most reports beyond the 300 ms allowed after the phrase (13 found the most on the check,
    // a false alarm counting six misses: 12 and 14 fewer, 10 more false alarms).
    training.pauseFrames = 13;
    // Silence from 10 frames after the phrase: the room's tail right after it fitted no word, and
    // the keyword's last state held it, so that the report came late.
    training.silenceAfter = 10;
    // Floors that follow each value's spread: a mixture that had collapsed on a few frames (4 %
    // of them, at the fixed floor alone) made the fixed-point scorer's products leave 32 bits on
    // a quiet room's loud frames.
    training.relativeVarianceFloor = 0.02;
    SKeywordModels models;
    if (!TrainKeywordModels(corpus, aligned, training, &models, &error)) {
        std::fprintf(stderr, "kws_train: %s\n", error.c_str());
        return 1;
    }
    std::vector<std::string> names;
    for (const char* phrase : s_apszPhrases)
        names.push_back(Cp949(phrase));
    const SKwsTreeFile tree = KeywordTreeFile(models, names);
    models.credits.assign(std::begin(s_adCredits), std::end(s_adCredits));
    QVK_SetMessageStream(stderr);
    if (!WriteModels(out, models, tree))
        return 1;
    // No word transition penalty: switching between the filler words pays it too (100 gave 394
    // false alarms against 26 without it in speech of the training voices).
    const int32_t sensitivity = 0;
    if (!WriteSetup(out, "silence", sensitivity) || !WriteSetup(out, "kiosk", sensitivity)) {
        std::fprintf(stderr, "kws_train: cannot write the set-up files under %s\n", out.c_str());
        return 1;
    }
    std::printf("kws_train: %zu utterances, %zu pdfs, sensitivity %d, credits", corpus.size(),
                models.pdfs.size(), sensitivity);
    for (double credit : models.credits)
        std::printf(" %.0f", credit);
    std::printf("\n");
    for (const std::string& check : checks)
        if (!Check(out, check))
            return 1;
    return 0;
}
