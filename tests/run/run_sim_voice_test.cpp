// The voice chain in the simulated room: scripts/run-sim.sh with the user's voice setting
// (--voice) and sounds played in the room (--sound), judged by what events.jsonl records of
// "SoundAck" (the voice codes) and "Keyword" (the detections). One run per scene, in lockstep; the
// test reads the ring of the run from /dev/shm meanwhile to see that the chain listens. The room
// is r0 (4 x 4 m, the robot on the floor at its middle); every sound comes from 0.5-1.5 m away.
//
// Each scene is a row: one more utterance is one more row. Rows whose detection the simulated
// room does not give yet are kept, disabled (run them with --gtest_also_run_disabled_tests).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "audio/sim_audio_wav.h"
#include "clap/clap_test_audio.h"
#include "data/noise/cleaning_noise.h"
#include "data/room/room_audio_test_signal.h"
#include "keyword/keyword_scene.h"

namespace {

constexpr int kRate = 16000;
// The light of the microphone: off while the robot speaks (a detection or a mode change then
// gives it too), and the request for the mode again at the end of the prompt.
constexpr int kLightOff = 0x132D;
constexpr int kModeAgain = 0x132B;

std::string Work() {
    static const std::string work = [] {
        char folder[] = "/tmp/run-sim-voice.XXXXXX";
        return std::string(mkdtemp(folder));
    }();
    return work;
}

int Shell(const std::string& command, std::string* output) {
    return ROOMAUDIOTEST_Shell("cd '" + Work() + "' && " + command, output);
}

// Korean sentences that are no command, said by a voice no model was trained on, 0.4 s apart,
// over and over for `seconds`.
std::vector<int16_t> OtherSpeech(double seconds) {
    const std::string folder = Work() + "/speech";
    std::filesystem::create_directories(folder);
    std::vector<int16_t> sentences;
    for (const std::vector<int16_t>& sentence :
         keyword_run::RecordScript(VOICE_RECORD, "--voice ko+f5", OTHER_SPEECH, folder)) {
        sentences.insert(sentences.end(), sentence.begin(), sentence.end());
        sentences.insert(sentences.end(), static_cast<size_t>(0.4 * kRate), 0);
    }
    std::vector<int16_t> speech;
    while (speech.size() < static_cast<size_t>(seconds * kRate))
        speech.insert(speech.end(), sentences.begin(), sentences.end());
    speech.resize(static_cast<size_t>(seconds * kRate));
    return speech;
}

// A keyword phrase said by ko+m6 at 145 words a minute, a voice and a rate no model was trained on.
std::vector<int16_t> KeywordPhrase(const std::string& text, const std::string& name) {
    const std::string folder = Work() + "/" + name;
    std::filesystem::create_directories(folder);
    std::ofstream(folder + ".txt") << text << "\n";
    return keyword_run::RecordScript(VOICE_RECORD, "--voice ko+m6 --rate 145", folder + ".txt", folder)
        .front();
}

// Two recorded hand claps `spacing` seconds apart.
std::vector<int16_t> DoubleClap(double spacing) {
    ClapAudio::Signal claps(static_cast<size_t>((spacing + 0.6) * kRate), 0.0);
    ClapAudio::AddAt(&claps, ClapAudio::RecordedClap(kRate), 0.05, 24000.0, kRate);
    ClapAudio::AddAt(&claps, ClapAudio::RecordedClap(kRate), 0.05 + spacing, 24000.0, kRate);
    return ClapAudio::ToPcm(claps);
}

// The robot's own noise while cleaning, as a recording to play beside a robot that stands.
std::vector<int16_t> MotorNoise(double seconds) {
    const std::vector<double> noise = ROBOTNOISE_Cleaning(5, static_cast<size_t>(seconds * kRate));
    std::vector<int16_t> samples;
    for (double x : noise)
        samples.push_back(static_cast<int16_t>(x > 32767.0 ? 32767.0 : x < -32768.0 ? -32768.0 : x));
    return samples;
}

// What a voice code is expected: `code` between `from` and `to` seconds of robot time.
struct Code_t {
    int m_nCode;
    double m_dFrom, m_dTo;
    // Seconds after the code before it, to within a packet; negative: not checked.
    double m_dAfter = -1.0;
};

// A scene: how the run goes, what the room plays (run-sim's --sound values, files of Work()),
// and the voice codes expected in order. Every other code must be the light's, and a detection
// must come only where a code is expected.
struct Scene_t {
    const char* m_pcName;
    const char* m_pcRun;
    std::vector<std::string> m_vecSounds;
    double m_dSeconds;
    std::vector<Code_t> m_vecCodes;
    // The ring that must advance while the sounds play: the front end's features when the robot
    // stands and spots keywords, the microphones' audio when it cleans and listens for claps.
    const char* m_pcRing;
};

// The user's voice setting comes on 4 s in; a robot left standing runs --idle (in lockstep, its
// clock at twenty times the wall clock's pace), one cleaning has its start key at 5 s.
constexpr char kHomeStanding[] = "--idle --lockstep --speed 20 --voice home";
constexpr char kShopStanding[] = "--idle --lockstep --speed 20 --voice shop";
constexpr char kHomeCleaning[] = "--start floor --voice home";
constexpr char kFeatures[] = "ROBO_FEATURE_SHARED_BUFFER";
constexpr char kAudio[] = "ROBO_PCM_SHARED_BUFFER";

// A minute each of other speech, of the room's noise and of the robot's motor noise (standing:
// played beside it; cleaning: its own) gives no code but the light's.
const std::vector<std::string> kStandingBadInput = {"10,1.5,90,speech.wav,65", "70,1.5,200,noise.wav,55",
                                                    "130,0.5,0,motor.wav,72"};
const std::vector<std::string> kCleaningBadInput = {"10,0.3,180,speech.wav,65", "70,0.3,180,noise.wav,55"};

const Scene_t kScenes[] = {
    {"HomeStandingHearsNoCommandInSpeechOrNoise", kHomeStanding, kStandingBadInput, 190, {}, kFeatures},
    {"ShopStandingHearsNoCommandInSpeechOrNoise", kShopStanding, kStandingBadInput, 190, {}, kFeatures},
    {"CleaningHearsNoCommandInSpeechOrNoise", kHomeCleaning, kCleaningBadInput, 190, {}, kAudio},
    // A double clap 1.5 m away while the robot cleans asks to pause; the same during the prompt
    // that the start key plays turns the light off, and the prompt's end asks for the mode.
    // The detector finds no double clap in the simulated room yet (README, "What it does not do
    // yet"). The start key's prompt begins 5.2-6.9 s in and lasts 2.8 s at least.
    {"DISABLED_CleaningPausesForADoubleClap",
     kHomeCleaning,
     {"60,1.5,90,clap.wav,58"},
     64,
     {{0x1326, 60.4, 61.5}},
     kAudio},
    {"DISABLED_CleaningTurnsTheLightOffForADoubleClapWhileItSpeaks",
     kHomeCleaning,
     {"7,1.5,90,clap.wav,58"},
     64,
     {{kLightOff, 7.4, 8.5}, {kModeAgain, 7.5, 64}},
     kAudio},
    // A keyword said 1.5 m away by a voice the models never heard, from 10 s on (the phrase ends
    // 1.9 s later; the keyword's end, and so its detection, may come up to 0.3 s before that, and
    // the detection at most 0.3 s after it): in the shop the keyword is the command, the
    // light's code 600 ms of robot time after the detection (the coordinator sleeps in its
    // handler, while the clock runs on) and the command's 600 ms after that; at home the
    // light's code once the front end has passed the keyword (0.6 s), and the phrase goes on to
    // recognition, for which the front end stops (only the microphones' ring moves on). What "/Sound" sends
    // "/VR" and "/LS" is not in events.jsonl (sound_run_test shows it).
    {"ShopStandingStopsForItsKeyword",
     kShopStanding,
     {"10,1.5,40,stop.wav,65"},
     20,
     {{0x132F, 12.2, 12.85}, {0x1323, 12.8, 13.45, 0.6}},
     kFeatures},
    {"HomeStandingListensAfterItsKeyword",
     kHomeStanding,
     {"10,1.5,40,charge.wav,65"},
     20,
     {{0x132F, 11.9, 14.9}},
     kAudio},
};

void PrintTo(const Scene_t& scene, std::ostream* out) {
    *out << scene.m_pcName;
}

class RunSimVoice : public ::testing::TestWithParam<Scene_t> {
protected:
    static void SetUpTestSuite() {
        const std::vector<int16_t> speech = OtherSpeech(60.0);
        ASSERT_FALSE(speech.empty()) << "voice_record spoke nothing of " OTHER_SPEECH;
        ASSERT_EQ(0, SimAudioWriteWav(Work() + "/speech.wav", 1, kRate, speech));
        ASSERT_EQ(0, SimAudioWriteWav(Work() + "/noise.wav", 1, kRate, ROOMAUDIOTEST_Noise(60 * kRate, 17)));
        ASSERT_EQ(0, SimAudioWriteWav(Work() + "/motor.wav", 1, kRate, MotorNoise(60.0)));
        ASSERT_EQ(0, SimAudioWriteWav(Work() + "/clap.wav", 1, kRate, DoubleClap(0.4)));
        for (const auto& [text, name] :
             {std::pair{"더스트렐 그만해", "stop"}, std::pair{"더스트렐 충전해", "charge"}}) {
            const std::vector<int16_t> phrase = KeywordPhrase(text, name);
            ASSERT_FALSE(phrase.empty()) << "voice_record did not say " << text;
            ASSERT_EQ(0, SimAudioWriteWav(Work() + "/" + name + ".wav", 1, kRate, phrase));
        }
    }
    static void TearDownTestSuite() {
        std::string output;
        Shell("rm -rf '" + Work() + "'", &output);
    }
};

struct Heard_t {
    double m_dTime;
    std::string m_strId;
    int m_nCode;
};

// The voice codes and detections of a run's events.jsonl, in order.
std::vector<Heard_t> Heard(const std::string& out, std::string* lines) {
    Shell(
        "jq -r 'select(.kind == \"publication\" and (.topic == \"SoundAck\" or .topic == \"Keyword\")) | "
        "\"\\(.t) \\(.id) \\(.code // \"0\")\"' " +
            out + "/events.jsonl",
        lines);
    std::vector<Heard_t> heard;
    std::istringstream in(*lines);
    for (std::string line; std::getline(in, line);) {
        Heard_t h;
        char id[16] = {}, code[16] = {};
        if (std::sscanf(line.c_str(), "%lf %15s %15s", &h.m_dTime, id, code) == 3) {
            h.m_strId = id;
            h.m_nCode = static_cast<int>(std::strtol(code, nullptr, 16));
            heard.push_back(h);
        }
    }
    return heard;
}

TEST_P(RunSimVoice, Scene) {
    const Scene_t& scene = GetParam();
    const std::string out = scene.m_pcName;
    std::string sounds;
    for (const std::string& sound : scene.m_vecSounds)
        sounds += " --sound " + sound;
    // The run in the background; this process reads its ring's write index over and over while
    // it runs, each with the robot time of the progress file (written once a second of robot
    // time): the ring must move between two readings while the sounds play. Readings by a shell
    // loop (jq and od a time) came too seldom on a busy machine, where the run's ten seconds
    // pass in half a second.
    const double first = std::stod(scene.m_vecSounds.front());
    const std::string pidFile = Work() + "/" + out + ".pid";
    std::future<std::pair<int, std::string>> run = std::async(std::launch::async, [&] {
        std::string output;
        const int status = Shell("{ sh -c 'exec \"" RUN_SIM "\" r0 " + std::string(scene.m_pcRun) + " --limit " +
                                     std::to_string(static_cast<int>(scene.m_dSeconds)) + sounds + " --out " +
                                     out + "' > " + out + ".log 2>&1 & sim=$!; echo $sim > " + out +
                                     ".pid; wait $sim; echo status $?; }",
                                 &output);
        return std::make_pair(status, output);
    });
    std::vector<std::pair<double, uint32_t>> readings;
    std::string ring;
    while (run.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) {
        if (ring.empty()) {
            std::string pid;
            std::ifstream(pidFile) >> pid;
            if (!pid.empty())
                ring = "/dev/shm/sim" + pid + "_" + scene.m_pcRing;
            continue;
        }
        std::stringstream progress;
        progress << std::ifstream(Work() + "/" + out + "/root/usr/data/sim/progress.json").rdbuf();
        const std::string text = progress.str();
        const size_t key = text.find("\"t\":");
        uint32_t index = 0;
        std::ifstream ringFile(ring, std::ios::binary);
        if (key == std::string::npos || !ringFile.read(reinterpret_cast<char*>(&index), sizeof(index)))
            continue;
        readings.emplace_back(std::strtod(text.c_str() + key + 4, nullptr), index);
    }
    const auto [status, output] = run.get();
    ASSERT_EQ(0, status) << output;
    std::string log;
    Shell("cat " + out + ".log", &log);
    ASSERT_NE(std::string::npos, output.find("status 0")) << output << log;
    // Readings a few milliseconds apart: the ring (30 s of audio) cannot come round to the
    // same index between two of them, as it does between the first and the last reading of a
    // scene whose sounds last a multiple of 30 s.
    double movedAt = -1.0;
    size_t window = 0;
    for (size_t i = 1; i < readings.size(); ++i) {
        const double at = readings[i].first;
        if (readings[i - 1].first < first || at >= scene.m_dSeconds)
            continue;
        ++window;
        if (movedAt < 0.0 && readings[i].second != readings[i - 1].second)
            movedAt = at;
    }
    ASSERT_GT(window, 0u) << "no two readings of the ring while the sounds played (" << readings.size()
                          << " readings in all)";
    EXPECT_GE(movedAt, 0.0) << scene.m_pcRing << " stood still while the sounds played (" << window
                            << " pairs of readings)";

    std::string placed;
    Shell("grep -c '\"kind\":\"sound\"' " + out + "/events.jsonl", &placed);
    EXPECT_EQ(scene.m_vecSounds.size(), static_cast<size_t>(std::atoi(placed.c_str())))
        << "a sound was refused";

    std::string lines;
    const std::vector<Heard_t> heard = Heard(out, &lines);
    size_t next = 0;
    double previous = 0.0;
    for (const Heard_t& h : heard) {
        const Code_t* wanted = next < scene.m_vecCodes.size() ? &scene.m_vecCodes[next] : nullptr;
        if (wanted != nullptr && h.m_strId == "0x1332" && h.m_nCode == wanted->m_nCode &&
            h.m_dTime >= wanted->m_dFrom && h.m_dTime <= wanted->m_dTo) {
            if (wanted->m_dAfter >= 0.0) {
                EXPECT_NEAR(wanted->m_dAfter, h.m_dTime - previous, 0.021)
                    << "code " << std::hex << h.m_nCode << " after the one before it\n" << lines;
            }
            previous = h.m_dTime;
            ++next;
        } else if (h.m_strId == "0x1332") {
            EXPECT_TRUE(h.m_nCode == kLightOff || h.m_nCode == kModeAgain)
                << "at " << h.m_dTime << " s: code " << std::hex << h.m_nCode << "\n"
                << lines;
        } else {
            // A detection only just before the code it gives.
            EXPECT_TRUE(wanted != nullptr && h.m_dTime >= wanted->m_dFrom - 1.0 && h.m_dTime <= wanted->m_dTo)
                << "at " << h.m_dTime << " s: detection " << h.m_strId << "\n"
                << lines;
        }
    }
    EXPECT_EQ(scene.m_vecCodes.size(), next) << "expected codes missing; heard:\n" << lines;
}

INSTANTIATE_TEST_SUITE_P(Scenes, RunSimVoice, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<Scene_t>& info) { return info.param.m_pcName; });

}  // namespace
