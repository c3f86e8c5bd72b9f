#pragma once
// The files of the simulated sound devices, all in one folder named by the ALSA configuration
// (ROOT/usr/data/sim/audio): the sources "captureN.wav" of capture device N, the loudspeaker's
// tape "played.raw" (16 kHz mono S16LE, appended by every playback) and the journal "audio.log".
#include <cstdint>
#include <string>

constexpr int SIM_AUDIO_RATE = 16000;
constexpr int SIM_AUDIO_CAPTURE_DEVICES = 3;

std::string SimAudioSourcePath(const std::string& folder, int device);
std::string SimAudioTapePath(const std::string& folder);

// Frames on the loudspeaker's tape so far: the sample position of playback and mixer lines.
int64_t SimAudioTapeFrames(const std::string& folder);

// One journal line, written whole by one append so that processes sharing the journal never
// mix their lines: "<robot time s.us> <device> <event> pos=<sample position>".
void SimAudioJournal(const std::string& folder, const std::string& device, const std::string& event,
                     int64_t position);
