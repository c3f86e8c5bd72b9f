#pragma once
// The end-point state machine and the feature decision of the voice-activity detector: flat
// functions over one process-wide record (one end-point detector per process, one caller at a
// time). adv_vad_state follows speech and pause runs against the configured limits and gives a
// result code per frame; AdvVoiceActDetect keeps the utterance's start and end frames from
// those codes; FeatureVAD decides speech for one window from its zero crossings, energy,
// statistical-model decision and pitch, with a hangover.

struct NEndPointRecord {
    int publishedStart;
    int publishedEnd;
    int unused[2];
    int startFrame;
    int pauseEndFrame;
    int candidateEndFrame;
    int zeroSignalFrame;
    int previousValue;
    int pauseBefore;
    int pauseRun;
    int speechRun;
    int speechOnsets;
    int pauseOnsets;
    int state;  // 0 waiting, 1 speech, 2 ended by a pause, 3 initial time-out, 4 maximum time-out, 5 maximum
                // speech
    int spare;
    int runAtChange;
    int pendingCandidate;
    int spare2;
    int lastCode;
    // In frames: initial time-out, minimum speech, maximum speech, minimum pause, maximum pause,
    // maximum time-out, start-of-speech extra, end-of-speech extra.
    int config[8];
    int candidateCount;
    int zeroWord;
    int backgroundEnergy;
    int smoothedCrossings;
    int hangover;
    int smoothedPitch;
    int spareFeatures[2];
    int energy;
};

void Init_AVAD();
// Words 6 to 13 of `record` become the configuration.
void m3e_asr_setEPDConfig(unsigned int* record);
// `value` above 0 is a speech frame; `frame` 0 starts an utterance; `second` is not read.
int adv_vad_state(int value, int second, int frame, int* back);
// 300, 301 (time-out) or 302 (ended by a pause); `record` is the caller's 13-word decision record.
short AdvVoiceActDetect(int value, int second, int frame, int* record, int* state);
int FeatureVAD(int* samples, float* spectrum, int frame, float* result, int sampleCount, int spectrumLength,
               unsigned int backgroundEnergy);
NEndPointRecord* get_vad_info_ptr();
