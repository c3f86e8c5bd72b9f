#pragma once
// The scale of the sound at the robot's microphones, shared by the simulator and the trainers of
// what listens to it: 16 kHz, and 60 dB SPL at a microphone is an RMS of 1000 in the capture
// (-30 dBFS).
constexpr int ROOMAUDIO_RATE = 16000;
constexpr double ROOMAUDIO_RMS_AT_60DB = 1000.0;

// The RMS in capture units of a sound of `db` dB SPL.
double ROOMAUDIO_RmsOfDb(double db);
