#pragma once
// The keyword spotter's engine: opens the acoustic model, the tree and the search, wires them
// together and runs one step per call (one feature frame, or one PCM block through the speech
// front end), reporting a keyword when the best word end of a frame belongs to a keyword and not
// to a filler word. Frames are numbered from 5 after every reset and wrap at 10,000. One engine
// per process; not re-entrant.
#include <cstdint>

#include "keyword/kws_status.h"

constexpr int32_t KWS_PCM_INPUT = 2;
constexpr int32_t KWS_FRAME_MODULUS = 10000;
constexpr int32_t KWS_FIRST_FRAME = 5;

struct KWS_SetupRecord {
    int32_t sensitivity;  // the word transition penalty, in the units of the acoustic distances
    int32_t resultsExamined;
    int32_t inputType;  // KWS_PCM_INPUT, or feature frames of 39 floats
    const char* amPath;
    const char* treePath;
    int32_t inMemory;
    int32_t twoChannel;  // for PCM input
    int32_t nrMode;      // the front end's noise reduction for PCM input
    KWS_Functions functions;
};

uint32_t KWS_Hi(const KWS_SetupRecord* setup);
uint32_t KWS_LetsDoItAgain();
// Closes everything, and forgets a failed open so that the next one tries again.
void KWS_Bye();
const char* KWS_HowOldAreYou();
int32_t KWS_WhereAreYou();
uint32_t KWS_WhatsWrong();
int32_t KWS_GetKeywordN();
int32_t KWS_GetSensitivity();
int32_t KWS_HowManyPCMInOneFrame();
// One step: 1 keyword, 0 none, 2 failure.
int32_t KWS_Listen(const int16_t* block);
int32_t KWS_ListenFeature(const float* frame);
int32_t KWS_ShowMe();
int32_t KWS_ShowMeKeywordLength();
uint32_t KWS_SetSensitivity(int32_t sensitivity);
int32_t KWS_GetSizeFeatureVectorsAfterListen();
const float* KWS_GetFeatureVectorsAfterListen(int32_t which);
int32_t KWS_GetSizeFeatureVector();
uint32_t KWS_GetNodeAcousticScore(uint32_t node, int32_t frame);
