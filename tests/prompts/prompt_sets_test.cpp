// The robot's prompt sets as the build speaks them: every prompt the application names has a
// file in both sets, the spoken ones hold speech of a plausible length and level, the second set
// is the faster one, and the application's sound catalogue finds every prompt in either set
// after switching to it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "App/sound_list_manager.h"
#include "App/sound_set_test_support.h"
#include "config/parameter_list.h"
#include "frontend/wav_file.h"
#include "service/aservice.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSets = PROMPT_SETS_DIR;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The application's prompt parameters: name -> file name inside "/usr/SNDDATA/".
std::map<std::string, std::string> AppPrompts() {
    const std::string text = ReadFile(APP_PARAMETERS);
    const std::regex entry(R"re(name="(SND_[A-Z0-9_]+)" value="/usr/SNDDATA/([^"/]+)")re");
    std::map<std::string, std::string> prompts;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), entry); it != std::sregex_iterator(); ++it)
        prompts[(*it)[1]] = (*it)[2];
    return prompts;
}

// The prompt texts: name -> text ("tone" for the generated sounds).
std::map<std::string, std::string> PromptTexts() {
    std::ifstream in(PROMPT_TEXTS);
    std::map<std::string, std::string> texts;
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos)
            texts[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return texts;
}

std::vector<int16_t> Samples(const fs::path& path) {
    std::vector<int16_t> x;
    FE_ReadRaw16(path.c_str(), &x);
    return x;
}

int Syllables(const std::string& utf8) {
    int n = 0;
    for (size_t k = 0; k + 2 < utf8.size(); ++k) {
        const uint32_t c = (static_cast<uint8_t>(utf8[k]) & 0x0F) << 12 |
                           (static_cast<uint8_t>(utf8[k + 1]) & 0x3F) << 6 |
                           (static_cast<uint8_t>(utf8[k + 2]) & 0x3F);
        if ((static_cast<uint8_t>(utf8[k]) & 0xF0) == 0xE0 && c >= 0xAC00 && c <= 0xD7A3) {
            ++n;
            k += 2;
        }
    }
    return n;
}

struct Speech {
    double seconds;  // from the first to the last 20 ms frame within 40 dB of the loudest
    double peak;     // largest magnitude
    double rmsDb;    // level of those frames, dB of full scale
};

Speech Measure(const std::vector<int16_t>& x) {
    std::vector<double> energy;
    for (size_t s = 0; s + 320 <= x.size(); s += 320) {
        double sum = 0;
        for (int i = 0; i < 320; ++i)
            sum += double(x[s + i]) * x[s + i];
        energy.push_back(sum / 320);
    }
    Speech speech{0, 0, -100};
    for (int16_t v : x)
        speech.peak = std::max(speech.peak, std::fabs(double(v)));
    if (energy.empty())
        return speech;
    const double top = *std::max_element(energy.begin(), energy.end());
    size_t first = 0, last = energy.size();
    while (first < last && energy[first] < top * 1e-4)
        ++first;
    while (last > first && energy[last - 1] < top * 1e-4)
        --last;
    double sum = 0;
    for (size_t k = first; k < last; ++k)
        sum += energy[k];
    speech.seconds = (last - first) * 0.02;
    speech.rmsDb = last > first ? 10 * std::log10(sum / (last - first) / (32768.0 * 32768.0) + 1e-12) : -100;
    return speech;
}

}  // namespace

TEST(PromptSets, EveryPromptOfTheApplicationHasAFileInBothSets) {
    const std::map<std::string, std::string> prompts = AppPrompts();
    ASSERT_EQ(prompts.size(), 128u);
    const std::map<std::string, std::string> texts = PromptTexts();
    for (const auto& [name, file] : prompts) {
        EXPECT_EQ(file, name + ".snd");
        EXPECT_TRUE(texts.count(name)) << name << " has no text";
        for (const char* set : {"SNDDATA0", "SNDDATA1"}) {
            const fs::path path = kSets / set / file;
            ASSERT_TRUE(fs::is_regular_file(path)) << path;
            EXPECT_GT(fs::file_size(path), 0u) << path;
            EXPECT_EQ(fs::file_size(path) % 2, 0u) << path;
        }
    }
    // Nothing beside the prompts: the sets are copied into the robot's root as they are.
    for (const char* set : {"SNDDATA0", "SNDDATA1"})
        EXPECT_EQ(std::distance(fs::directory_iterator(kSets / set), fs::directory_iterator()), 128) << set;
}

// Spoken prompts: 0.08 to 0.4 s a syllable (a word of one or two syllables up to 0.6 s), at a
// level well above the noise and below clipping;
// the faster set's file is the shorter. The ding sounds and the silence is silent.
TEST(PromptSets, SpokenPromptsHoldSpeechOfPlausibleLengthAndTheSecondSetIsFaster) {
    int spoken = 0;
    double shortest = 1, longest = 0;
    for (const auto& [name, text] : PromptTexts()) {
        const std::vector<int16_t> normal = Samples(kSets / "SNDDATA0" / (name + ".snd"));
        const std::vector<int16_t> fast = Samples(kSets / "SNDDATA1" / (name + ".snd"));
        const Speech s = Measure(normal);
        if (text == "tone") {
            if (name == "SND_SYSTEM_SILENCE") {
                EXPECT_EQ(s.peak, 0) << name;
            } else {
                EXPECT_GT(s.peak, 8000) << name;
            }
            EXPECT_EQ(normal, fast) << name;
            continue;
        }
        ++spoken;
        const int syllables = Syllables(text);
        ASSERT_GT(syllables, 0) << name;
        if (syllables >= 3) {
            const double perSyllable = s.seconds / syllables;
            shortest = std::min(shortest, perSyllable);
            longest = std::max(longest, perSyllable);
            EXPECT_GE(perSyllable, 0.08)
                << name << ": " << s.seconds << " s for " << syllables << " syllables";
            EXPECT_LE(perSyllable, 0.4)
                << name << ": " << s.seconds << " s for " << syllables << " syllables";
        } else {
            // A digit's name alone, drawn out as a word is at the end of a sentence.
            EXPECT_GE(s.seconds, 0.1) << name;
            EXPECT_LE(s.seconds, 0.6) << name;
        }
        EXPECT_GT(s.peak, 4000) << name;
        EXPECT_GT(s.rmsDb, -35) << name;
        EXPECT_LT(s.rmsDb, -6) << name;
        EXPECT_LT(fast.size(), normal.size()) << name;
    }
    EXPECT_EQ(spoken, 126);
    std::printf("prompt sets: %d spoken prompts, %.2f to %.2f s a syllable\n", spoken, shortest, longest);
}

namespace {

// The application service the catalogue binds to (its name and parameters only: nothing is sent).
class CAppStub : public AService {
public:
    int OnMessage(AServiceMessage*) override { return 0; }
};

}  // namespace

// The sets installed as run-sim.sh installs them: the catalogue starts on the first, switches
// to the second and back, and finds every prompt a regular file in each.
TEST(PromptSets, TheCatalogueSwitchesBetweenTheTwoSets) {
    for (const char* set : {"SNDDATA0", "SNDDATA1"})
        fs::copy(kSets / set, app_test::HostPath(std::string("/usr/") + set), fs::copy_options::recursive);
    ASSERT_EQ(
        symlink(app_test::HostPath("/usr/SNDDATA0").c_str(), app_test::HostPath("/usr/SNDDATA").c_str()), 0);
    CParameterList parameters;
    for (const auto& [name, file] : AppPrompts())
        parameters.AddParameter(name.c_str(), ("/usr/SNDDATA/" + file).c_str());
    CAppStub service;
    service.SetName("/App");
    service.SetParameterList(&parameters);
    CSoundListManager* sounds = CSoundListManager::GetInstance();
    sounds->SetService(&service);

    const auto allPresent = [&] {
        for (int i = 0; i < SND_MAX; ++i)
            if (sounds->GetVariantByte(static_cast<eSoundList_t>(i)) != 0)
                return false;
        return true;
    };
    EXPECT_EQ(sounds->GetSelectedSoundList(), 0);
    EXPECT_TRUE(allPresent());
    const int normalMs = sounds->GetSoundLengthMS(SND_SYSTEM_POWER_ON, 0);
    EXPECT_GT(normalMs, 500);

    EXPECT_EQ(sounds->ChangeSoundList(2), 0);
    EXPECT_EQ(sounds->GetSelectedSoundList(), 1);
    EXPECT_EQ(fs::read_symlink(app_test::HostPath("/usr/SNDDATA")), app_test::HostPath("/usr/SNDDATA1"));
    EXPECT_TRUE(allPresent());
    EXPECT_LT(sounds->GetSoundLengthMS(SND_SYSTEM_POWER_ON, 0), normalMs);

    // The next set after the last installed one is the first again.
    EXPECT_EQ(sounds->ChangeSoundList(0), 0);
    EXPECT_EQ(sounds->GetSelectedSoundList(), 0);
    EXPECT_EQ(sounds->GetSoundLengthMS(SND_SYSTEM_POWER_ON, 0), normalMs);
    CSoundListManager::RelaseInstance();
    for (const char* name : {"/usr/SNDDATA", "/usr/SNDDATA0", "/usr/SNDDATA1"})
        fs::remove_all(app_test::HostPath(name));
}
