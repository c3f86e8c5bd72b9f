// The data set of the entry points: the twelve files set-up checks, and the loading and release
// of the dictionary, the unit tables and the text-class lists.
#pragma once

constexpr int TTS_DATA_FILES = 12;
// In the order set-up checks them ("emos.am" is opened only when an effect plays).
extern const char* const kTtsDataFiles[TTS_DATA_FILES];

// The first of the files that does not open in the data folder (ttspath), or null.
const char* TtsMissingDataFile();
// Loads the dictionary, the unit tables and the class lists; 0, or -1 with the reason in
// TtsSetUpError() and nothing loaded.
int TtsLoadDataSet();
void TtsUnloadDataSet();
// Why the last set-up failed ("" after one that worked).
const char* TtsSetUpError();
void TtsSetSetUpError(const char* reason, const char* file);
