/*
 * Converts dB SPL to capture RMS; 80 dB gives 10000.
 */
#include "data/noise/room_audio_scale.h"

#include <cmath>

double ROOMAUDIO_RmsOfDb(double db) {
    return ROOMAUDIO_RMS_AT_60DB * std::pow(10.0, (db - 60.0) / 20.0);
}
