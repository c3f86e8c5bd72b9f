#pragma once
// The recogniser's process-wide bookkeeping: whether the library has been initialised, which engine
// holds the mixture-score store, and the processor-time clocks of the three stages of a recognition
// (first pass, lexicon search, rescoring), summed over every run of the process and never reset.
class IntTalRec;

class TalRecStages {
public:
    // A stage begins now.
    static void mark();
    // Stage 1, 2 or 3 ends now: its length since the last mark joins its sum, and a new one begins.
    static void close(int stage);
    // Seconds of processor time the stage took over the process's runs.
    static double sum(int stage);

    // The engine whose tables the mixture-score store holds; null when none does.
    static IntTalRec const* cacheHolder();
    static void setCacheHolder(IntTalRec const* engine);
};

// Sets the library's initialised flag on the first call; nothing else.
void initnrlib();
bool nrlibInitialised();
