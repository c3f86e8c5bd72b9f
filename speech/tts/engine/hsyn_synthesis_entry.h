// The text-to-speech engine's entry points, as the playback service drives them: set up the data
// folder, speak the next piece of a text into the output buffer (tts_play_buffer: a 44-byte wave
// header, then TOTAL_PLAY_LEN samples), set the speed, stop and unload. One engine per process,
// not re-entrant.
#pragma once

// 1 when set up; -3 for a path of more than 250 characters, -2 while the output buffer exists
// (set up already: stop first), -1 when a data file is missing or damaged.
int Dustrell_TTS_SETPATH(char* szpath);
// Speaks the first piece of `sztxt` and returns its length in bytes (the caller goes on from
// there); 0 when nothing is left, -1 when not set up.
int Dustrell_TTS_PLAY(char* sztxt);
// Frees the output buffer and unloads the data set; SETPATH may run again after it.
void Dustrell_TTS_STOP();
// 1 to 3 set increasingly faster speech and return the value; 0 keeps the speed and returns 0;
// any other value returns -1.
int Dustrell_TTS_SETSPEED(int nSpeed);
