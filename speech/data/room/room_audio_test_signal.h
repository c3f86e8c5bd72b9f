#pragma once
// Small fixtures of the room's sound tests: seeded noise of the speech band (to 5 kHz) as a
// recording, levels and the delay between two channels by cross-correlation.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

std::vector<int16_t> ROOMAUDIOTEST_Noise(int frames, uint64_t seed);
double ROOMAUDIOTEST_Rms(const std::vector<double>& x, size_t from, size_t to);
double ROOMAUDIOTEST_Db(double rms);
// How many samples `b` lags behind `a` (the cross-correlation's peak, refined by a parabola),
// over lags up to `maxLag`.
double ROOMAUDIOTEST_Lag(const std::vector<double>& a, const std::vector<double>& b, int maxLag);
// The power of `x` at `hz` (a Goertzel filter over all of it).
double ROOMAUDIOTEST_PowerAt(const std::vector<double>& x, double hz);

// Runs a shell command line with its output and errors in *output; its exit status (-1 when it
// did not exit).
int ROOMAUDIOTEST_Shell(const std::string& command, std::string* output);
