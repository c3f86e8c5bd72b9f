/*
 * A run calls mark once and then close as each stage ends. Since close moves the mark itself,
 * stages that follow one another need no further mark.
 */
#include "api/talrec_stages.h"

#include <ctime>

namespace {

bool g_bNrLibInitialised = false;
IntTalRec const* g_pCacheHolder = nullptr;
double g_stageSums[3] = {0.0, 0.0, 0.0};
long long g_lastMark = 0;

// Processor time of the program in microseconds.
long long ProcessorMicroseconds() {
    return static_cast<long long>(std::clock()) * 1000000LL / CLOCKS_PER_SEC;
}

}  // namespace

void TalRecStages::mark() {
    g_lastMark = ProcessorMicroseconds();
}

void TalRecStages::close(int stage) {
    const long long now = ProcessorMicroseconds();
    // A stage outside 1 to 3 joins no sum, yet the mark still moves, so its time is not charged to
    // the next stage.
    if (stage >= 1 && stage <= 3)
        g_stageSums[stage - 1] += static_cast<float>(now - g_lastMark) / 1000000.0f;
    g_lastMark = now;
}

double TalRecStages::sum(int stage) {
    return stage >= 1 && stage <= 3 ? g_stageSums[stage - 1] : 0.0;
}

IntTalRec const* TalRecStages::cacheHolder() {
    return g_pCacheHolder;
}

void TalRecStages::setCacheHolder(IntTalRec const* engine) {
    g_pCacheHolder = engine;
}

void initnrlib() {
    g_bNrLibInitialised = true;
}

bool nrlibInitialised() {
    return g_bNrLibInitialised;
}
