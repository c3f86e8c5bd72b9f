// The keyword models the build trained: both set-ups load, damaged copies are refused with the
// modules' bits, and keyword phrases of voices the training never heard are found in a room with
// the robot's cleaning noise, with home noise and in a quiet room while other speech of those
// voices is not taken for a keyword, in the simulator's rooms too; kws_run finds them in a quiet
// room and in a room the simulator renders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>

#include "clap/clap_test_audio.h"
#include "keyword/kws_am.h"
#include "keyword/kws_engine.h"
#include "keyword/kws_test_models.h"
#include "keyword/qvk.h"
#include "keyword_corpus.h"
#include "keyword_spotting.h"

namespace {

using namespace OSAC;

std::vector<uint8_t> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

void SetLe32(std::vector<uint8_t>* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        (*b)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

class KeywordModels : public testing::Test {
protected:
    void SetUp() override { QVK_SetMessageStream(stderr); }
    int32_t Create(const std::string& root, const char* setup) {
        _QVK_InitParam param{};
        param.sampleRate = 16000;
        param.word2 = 1;
        param.word4 = 1;
        param.root = root.c_str();
        param.setupFile = setup;
        m_handle = nullptr;
        return QVK_Create("0.4", &param, &m_handle);
    }
    void TearDown() override {
        if (m_handle != nullptr)
            QVK_Destroy(m_handle);
    }
    QVK_HANDLE m_handle = nullptr;
};

TEST_F(KeywordModels, BothSetUpsLoadWithTheirModelTypes) {
    struct Case {
        const char* setup;
        int32_t type;
    };
    for (const Case& c : {Case{"/keyword/silence/kws_setup.txt", KWS_AM_FLOAT},
                          Case{"/keyword/kiosk/kws_setup.txt", KWS_AM_FIXED_POINT}}) {
        ASSERT_EQ(Create(KWS_VRDB_DIR, c.setup), QVK_OK) << c.setup;
        EXPECT_EQ(KWS_AM_GetAcousticType(), c.type);
        EXPECT_EQ(KWS_GetKeywordN(), 8);
        EXPECT_GT(KWS_GetSensitivity(), -1);
        EXPECT_EQ(QVK_Destroy(m_handle), QVK_OK);
        m_handle = nullptr;
    }
}

TEST_F(KeywordModels, DamagedCopiesAreRefusedWithTheModulesBits) {
    const std::string source = std::string(KWS_VRDB_DIR) + "/keyword/silence/";
    const std::vector<uint8_t> am = Bytes(source + "kws_am.bin");
    const std::vector<uint8_t> tree = Bytes(source + "kws_tree.bin");
    ASSERT_GT(am.size(), 100u);
    ASSERT_GT(tree.size(), 20u);
    const uint32_t entries = Le32(tree, 4);
    const size_t labelsAt = entries % 2 == 0 ? 20 : 18;
    const size_t siblingsAt = labelsAt + 2 * entries;
    const uint32_t pdfs = Le32(am, 80);
    using Edit = std::function<void(std::vector<uint8_t>*, std::vector<uint8_t>*)>;
    struct Case {
        const char* name;
        Edit edit;
    };
    const Case cases[] = {
        {"short model", [](std::vector<uint8_t>* a, std::vector<uint8_t>*) { a->resize(a->size() - 4); }},
        {"short tree", [&](std::vector<uint8_t>*, std::vector<uint8_t>* t) { t->resize(siblingsAt + 8); }},
        {"pdf index beyond the model",
         [&](std::vector<uint8_t>*, std::vector<uint8_t>* t) {
             (*t)[labelsAt] = static_cast<uint8_t>(pdfs);
             (*t)[labelsAt + 1] = static_cast<uint8_t>(pdfs >> 8);
         }},
        {"sibling outside the tree",
         [&](std::vector<uint8_t>*, std::vector<uint8_t>* t) { SetLe32(t, siblingsAt, entries + 5); }},
        {"initial node outside the tree",
         [&](std::vector<uint8_t>*, std::vector<uint8_t>* t) { SetLe32(t, 12, entries); }},
        {"no mixtures", [](std::vector<uint8_t>* a, std::vector<uint8_t>*) { SetLe32(a, 84, 0); }},
        {"type 2", [](std::vector<uint8_t>* a, std::vector<uint8_t>*) { SetLe32(a, 0, 2); }},
    };
    for (const Case& c : cases) {
        CKwsTempDir dir;
        std::vector<uint8_t> a = am;
        std::vector<uint8_t> t = tree;
        c.edit(&a, &t);
        dir.Write("am.bin", a);
        dir.Write("tree.bin", t);
        std::ofstream(dir.File("setup.txt")) << "Sensitivity: 100\nAM: am.bin\nTREE: tree.bin\n";
        EXPECT_LT(Create(dir.Path(), "setup.txt"), 0) << c.name;
        EXPECT_EQ(m_handle, nullptr) << c.name;
        // The engine opened and refused them with the bits of the module that failed.
        const std::string amPath = dir.File("am.bin");
        const std::string treePath = dir.File("tree.bin");
        KWS_SetupRecord setup{};
        setup.sensitivity = 100;
        setup.resultsExamined = 1;
        setup.amPath = amPath.c_str();
        setup.treePath = treePath.c_str();
        setup.functions = KWS_TestFunctions();
        EXPECT_EQ(KWS_Hi(&setup), KWS_FAILED | KWS_BAD_CONTENT) << c.name;
        KWS_Bye();
    }
}

// The held-out recordings in rooms of cleaning noise (else home noise, the robot standing) at the
// given SNR; `rendered`: in the simulator's rooms; `longLead`: the front end has heard the room
// for 3-6 s before the phrase, as in a robot that listens.
SSpotScore RunHeldOut(QVK_HANDLE handle, bool cleaning, double snrDb, bool rendered, bool longLead) {
    SSpotScore score;
    std::mt19937 random(2026);
    for (const auto& entry : std::filesystem::directory_iterator(KWS_HELDOUT_DIR)) {
        if (!entry.is_directory())
            continue;
        std::vector<SRecording> recordings;
        std::string error;
        EXPECT_TRUE(LoadRecordings(entry.path().string() + "/keywords", true, &recordings, &error)) << error;
        EXPECT_TRUE(LoadRecordings(entry.path().string() + "/other", false, &recordings, &error)) << error;
        for (const SRecording& recording : recordings) {
            SSceneSettings s;
            s.seed = static_cast<uint32_t>(random());
            s.snrDb = snrDb;
            s.rt60 = std::uniform_real_distribution<double>(0.3, 0.6)(random);
            s.distance = std::uniform_real_distribution<double>(1.0, 3.0)(random);
            s.cleaning = cleaning;
            s.rendered = rendered;
            if (longLead)
                s.leadSeconds = std::uniform_real_distribution<double>(3.0, 6.0)(random);
            const SFeatures f = SceneFeatures(MakeScene(recording, s), 1);
            ScoreUtterance(f, SpotFrames(handle, f), &score);
        }
    }
    return score;
}

TEST_F(KeywordModels, HeldOutVoicesAreFoundInANoisyRoom) {
    // Floors two keywords under what the models reach (cleaning noise at 20 and 10 dB: before 60 %
    // and 6 % found, no false alarm in 319 s of other speech; later 71 % and 8 %, 4 and 2 false
    // alarms; then 90 % and 25 %, 2 and 2 with the front end's state carried from scene to scene;
    // then 94 % and 50 %, 1 and 2; at 30 dB 90 %, none; home noise, the robot standing, at 20 and
    // 10 dB 88 % and 42 %, 2 and none; then, with sped-up copies trained on, the same in cleaning
    // noise with 1, 1 and 1 false alarms, 92 % and 48 % in home noise, 2 and 1). Those figures
    // timed a report at the end of the frame's window; a report counts from the input the
    // listening job had taken for the frame, and a late one is not found: the same models 38, 50
    // and 44 % at 30, 20 and 10 dB, 56 and 42 % in home noise; now, with the shorter pause after
    // the keywords, 67, 85 and 50 %, 85 and 40 %, 1, 1, 1, 1 and 2 false alarms; in the quiet
    // room the spotter mostly hears, home noise at 40 and 50 dB, 67 % each, 2 and 3), so that a
    // training or spotting fault shows, in either noise or in quiet; the goals lie above them.
    // With one training scene in two in a varied room of the trainer's model, 58, 75 and 52 % in
    // cleaning noise, 85 and 50 % in home noise, 54 and 62 % in quiet; in the simulator's rooms,
    // the robot standing, 1 of 48 in time (7 late, 6 off; main's models none), 3 false alarms.
    // With six pitch copies, long leads, fixed credits and relative variance floors: 77, 83 and
    // 62 % in cleaning noise, 85 and 71 % in home noise, 81 and 79 % in quiet, 21 % in the
    // simulator's rooms, no false alarm on other speech anywhere; and rows a listening robot
    // meets, the front end having heard the room for 3-6 s: 62 % at 40 dB of home noise, none in
    // the simulator's rooms (these voices speak faster than any training voice) with either
    // set-up. The ceilings on keywords named on other keywords' phrases lie three above.
    // False alarms on other speech (the goal: at most one an hour) and keywords named on another
    // keyword's phrase (a loss of that phrase, counted apart) have ceilings of their own.
    struct Case {
        bool cleaning;
        double snrDb;
        bool rendered;
        int32_t minPercent;
        int32_t maxOnOthers;
        int32_t maxConfusions;
        bool longLead = false;
        bool shop = false;  // the shop set-up's fixed-point model, else the home set-up's
    };
    const double standing = std::numeric_limits<double>::infinity();
    ASSERT_EQ(Create(KWS_VRDB_DIR, "/keyword/silence/kws_setup.txt"), QVK_OK);
    for (const Case& c :
         {Case{true, 30.0, false, 72, 2, 5}, Case{true, 20.0, false, 79, 2, 6},
          Case{true, 10.0, false, 58, 2, 11}, Case{false, 20.0, false, 81, 2, 8},
          Case{false, 10.0, false, 66, 2, 5}, Case{false, 40.0, false, 77, 2, 4},
          Case{false, 50.0, false, 75, 2, 10}, Case{false, standing, true, 16, 2, 6},
          Case{false, 40.0, false, 58, 2, 3, true}, Case{false, standing, true, 0, 2, 4, true},
          Case{false, standing, true, 0, 2, 3, true, true}}) {
        char condition[120];
        if (c.rendered)
            std::snprintf(condition, sizeof(condition), "in the simulator's rooms, standing%s%s",
                          c.longLead ? ", 3-6 s after the start" : "", c.shop ? ", shop set-up" : "");
        else
            std::snprintf(condition, sizeof(condition), "at %.0f dB of %s noise%s", c.snrDb,
                          c.cleaning ? "cleaning" : "home", c.longLead ? ", 3-6 s after the start" : "");
        if (c.shop) {
            ASSERT_EQ(QVK_Destroy(m_handle), QVK_OK);
            m_handle = nullptr;
            ASSERT_EQ(Create(KWS_VRDB_DIR, "/keyword/kiosk/kws_setup.txt"), QVK_OK);
        }
        const SSpotScore r = RunHeldOut(m_handle, c.cleaning, c.snrDb, c.rendered, c.longLead);
        std::vector<double> delays = r.delays;
        std::sort(delays.begin(), delays.end());
        std::printf("held-out voices %s: %s (%.0f s); end of phrase to report: median %.3f s, worst %.3f s\n",
                    condition, DescribeScore(r).c_str(), r.seconds,
                    delays.empty() ? 0.0 : delays[delays.size() / 2], delays.empty() ? 0.0 : delays.back());
        ASSERT_GT(r.keywords, 0);
        EXPECT_GE(r.found * 100, r.keywords * c.minPercent) << condition;
        EXPECT_LE(r.falseAlarmsOnOthers, c.maxOnOthers) << condition;
        EXPECT_LE(r.falseAlarms - r.falseAlarmsOnOthers, c.maxConfusions) << condition;
    }
}

struct SPhrase {
    int32_t index;
    const char* text;
    const char* setup;  // under the models' root
};

// The phrases spoken by ko+m6, a voice the project never uses, at test time.
std::vector<SRecording> RecordNewVoice(const CKwsTempDir& dir, const std::vector<SPhrase>& phrases) {
    {
        std::ofstream script(dir.File("script.txt"));
        for (const SPhrase& p : phrases)
            script << p.text << "\n";
    }
    const std::string recorded = dir.File("recorded");
    std::filesystem::create_directories(recorded);
    const std::string record = std::string(VOICE_RECORD_PATH) + " --voice ko+m6 --rate 145 '" +
                               dir.File("script.txt") + "' '" + recorded + "' >/dev/null";
    EXPECT_EQ(std::system(record.c_str()), 0) << record;
    std::vector<SRecording> recordings;
    std::string error;
    EXPECT_TRUE(LoadRecordings(recorded, false, &recordings, &error)) << error;
    EXPECT_EQ(recordings.size(), phrases.size());
    return recordings;
}

// kws_run over `wav` finds the phrase's own keyword once, ending within 0.3 s of `phraseEnd`.
void ExpectKwsRunFinds(const CKwsTempDir& dir, const std::string& wav, const SPhrase& phrase,
                       double phraseEnd) {
    const std::string out = dir.File("out.txt");
    const std::string run = std::string(KWS_RUN_PATH) + " --root '" + KWS_VRDB_DIR + "' --setup " +
                            phrase.setup + " '" + wav + "' >'" + out + "'";
    ASSERT_EQ(std::system(run.c_str()), 0) << run;
    std::ifstream lines(out);
    std::string line;
    int32_t count = 0;
    bool found = false;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int32_t index = -1;
        std::string name;
        double end = 0;
        ASSERT_TRUE(fields >> index >> name >> end) << line;
        std::printf("phrase of keyword %d ending at %.3f s (%s): keyword %d ending at %.3f s\n", phrase.index,
                    phraseEnd, phrase.setup, index, end);
        found = found || (index == phrase.index && std::fabs(end - phraseEnd) <= 0.3);
        ++count;
    }
    EXPECT_EQ(count, 1) << phrase.text;
    EXPECT_TRUE(found) << phrase.text;
}

// kws_run, as the developer runs it, over a voice the project never uses in a quiet room: home
// noise 45 dB below the speech, the robot standing.
TEST(KwsRunInAQuietRoom, FindsANewVoicesKeywordWithItsIndexAndEnd) {
    const std::vector<SPhrase> phrases = {{1, "더스트렐 청소해", "keyword/silence/kws_setup.txt"},
                                          {6, "더스트렐 정지", "keyword/silence/kws_setup.txt"}};
    CKwsTempDir dir;
    const std::vector<SRecording> recordings = RecordNewVoice(dir, phrases);
    ASSERT_EQ(recordings.size(), phrases.size());
    for (size_t i = 0; i < recordings.size(); ++i) {
        SSceneSettings s;
        s.seed = 45 + static_cast<uint32_t>(i);
        s.snrDb = 45.0;
        s.rt60 = 0.4;
        s.distance = 1.5;
        s.cleaning = false;
        const SScene scene = MakeScene(recordings[i], s);
        const std::string wav = dir.File("quiet.wav");
        ASSERT_TRUE(ClapAudio::WriteWav(wav, scene.pcm, 16000, 1));
        ExpectKwsRunFinds(dir, wav, phrases[i], static_cast<double>(scene.speechTo) / 16000);
    }
}

// The simulator's offline renderer plays the phrases in one of its rooms to a standing robot;
// kws_run hears the listening job's channel of its four, with the home and the shop set-up.
TEST(KwsRunInTheSimulatorsRoom, FindsANewVoicesKeywordOnTheListeningChannel) {
    // 이리와, the one keyword the home mode acts on (the models name ko+m6's 충전해 here 충전: README,
    // "A listening robot's models").
    const std::vector<SPhrase> phrases = {{0, "더스트렐 이리와", "keyword/silence/kws_setup.txt"},
                                          {4, "더스트렐 여기청소해", "keyword/kiosk/kws_setup.txt"}};
    constexpr double kStart = 1.0, kDistance = 1.5, kAbove = 1.2;
    constexpr int kListening = 3;  // of the four channels in the ring's order
    CKwsTempDir dir;
    const std::vector<SRecording> recordings = RecordNewVoice(dir, phrases);
    ASSERT_EQ(recordings.size(), phrases.size());
    for (size_t i = 0; i < recordings.size(); ++i) {
        const std::string phrase = dir.File("phrase.wav"), room = dir.File("room.wav");
        ASSERT_TRUE(ClapAudio::WriteWav(phrase, recordings[i].samples, 16000, 1));
        std::ostringstream render;
        render << ROOM_AUDIO_PATH << " '" << SIM_ROOMS_DIR
               << "/r0_empty.room' 1000 1000 0 --seconds 5 --source " << kStart << "," << kDistance << ",40,'"
               << phrase << "',65 '" << room << "'";
        ASSERT_EQ(std::system(render.str().c_str()), 0) << render.str();
        // The listening channel alone (sox numbers the channels from 1).
        const std::string wav = dir.File("listening.wav");
        const std::string remix = "sox '" + room + "' '" + wav + "' remix " + std::to_string(kListening + 1);
        ASSERT_EQ(std::system(remix.c_str()), 0) << remix;
        const double travel = std::hypot(kDistance, kAbove) / 340.0;
        ExpectKwsRunFinds(dir, wav, phrases[i],
                          kStart + static_cast<double>(recordings[i].speechTo) / 16000 + travel);
    }
}

}  // namespace
