// The simulated sound devices are real ALSA devices for any program: Debian's aplay, arecord and
// amixer, pointed at the root's configuration, play into the tape, record the sources unchanged
// and see the mixer's elements.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "audio/audio_fixture.h"

namespace {

using namespace audio_test;

// Returns what the command prints on its standard output, read in chunks until the pipe ends. The
// exit status is dropped and a pipe that cannot be made gives an empty text, so a failure shows up
// as missing text in the caller's checks.
std::string Output(const std::string& commandLine) {
    const std::string command = "ALSA_CONFIG_PATH='" + ConfigPath() + "' " + commandLine;
    FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    char acBuffer[512];
    for (size_t n; pipe != nullptr && (n = fread(acBuffer, 1, sizeof(acBuffer), pipe)) > 0;)
        text.append(acBuffer, n);
    if (pipe != nullptr)
        pclose(pipe);
    return text;
}

TEST(AlsaClients, AplayPlaysIntoTheTape) {
    const std::vector<int16_t> sound = Signal(0, 1, 3000);
    const std::string path = AudioFolder() + "/sound.wav";
    WriteWav(path, sound, 1);
    // The tape keeps what earlier playbacks left on it, so the new sound is looked for from this
    // offset.
    const size_t nBefore = Tape().size();
    ASSERT_EQ(0, RunAlsaClient("aplay -q -D default '" + path + "'"));
    const std::vector<int16_t> tape = Tape();
    // Fatal on purpose: the iterator ranges below would run past the end of a shorter tape.
    ASSERT_GE(tape.size(), nBefore + sound.size());
    EXPECT_EQ(sound, std::vector<int16_t>(tape.begin() + nBefore, tape.begin() + nBefore + sound.size()));
    // aplay fills its last chunk with silence.
    EXPECT_EQ(std::vector<int16_t>(tape.size() - nBefore - sound.size(), 0),
              std::vector<int16_t>(tape.begin() + nBefore + sound.size(), tape.end()));
    std::remove(path.c_str());
}

TEST(AlsaClients, ArecordRecordsTheSourcesUnchangedThenSilence) {
    struct Case {
        const char* device;
        int index;
        int channels;
    };
    const Case cases[] = {{"plughw:0,0", 0, 2}, {"plughw:0,1", 1, 1}, {"plughw:0,2", 2, 1}};
    for (const Case& c : cases) {
        const std::vector<int16_t> source = Signal(c.index, c.channels, 1000);
        WriteSource(c.index, source, c.channels);
        const std::string path = AudioFolder() + "/recorded.raw";
        // The format, rate and channel count equal those of the source file, because a plughw
        // device converts when they differ and the samples could then no longer be compared
        // exactly.
        ASSERT_EQ(0, RunAlsaClient("arecord -q -D " + std::string(c.device) + " -f S16_LE -r 16000 -c " +
                                   std::to_string(c.channels) + " -s 1200 -t raw '" + path + "'"))
            << c.device;
        std::vector<int16_t> expected = source;
        // The source has 1000 frames and 1200 are recorded, so the last 200 must be silence: for
        // the stereo device that is 2400 samples, the last 400 of them zero.
        expected.resize(1200 * c.channels, 0);
        EXPECT_EQ(expected, ReadSamples(path)) << c.device;
        std::remove(path.c_str());
    }
}

TEST(AlsaClients, AmixerListsBothElementsAndItsSettingsAreJournaled) {
    const std::string listing = Output("amixer -D default");
    EXPECT_NE(std::string::npos, listing.find("Simple mixer control 'Playback',0")) << listing;
    EXPECT_NE(std::string::npos, listing.find("Simple mixer control 'Speaker Playback Off',0")) << listing;
    EXPECT_NE(std::string::npos, listing.find("Items: '0' '1' '2' '3'")) << listing;
    // 3 is the last of the four items in the listing above. The setting is looked for in the
    // newest journal line.
    ASSERT_EQ(0, RunAlsaClient("amixer -q -D default sset 'Speaker Playback Off' 3"));
    EXPECT_NE(std::string::npos, Journal().back().find("default set \"Speaker Playback Off\" 3 pos="))
        << Journal().back();
}

}  // namespace
