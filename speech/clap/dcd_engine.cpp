/*
 * Finds double claps in a stream of frames. ClapDetect takes the features of one frame; when one
 * fires, a candidate opens, and its frames go to dcd_get_recogniton_result until that gives a
 * verdict. An accepted clap moves the stage on in ClapAccepted, while frames without a candidate
 * let CandidateFree expire a lone clap or complete a double one. The state is in file-wide
 * variables, so a process has one detector, and dcd_clap_init starts it afresh.
 */
#include "clap/dcd_engine.h"

namespace {

// A first clap expires, and a double clap completes, after this many candidate-free frames.
constexpr int32_t WINDOW_FRAMES = 25;
constexpr int32_t CANDIDATE_FRAMES = 10;

struct CEngineState {
    int32_t candidateOn;
    int32_t stage;
    int32_t firstOn, sinceFirst;
    int32_t secondOn, sinceSecond;
    int32_t lateCollecting;
    int32_t fiveCount;
    int32_t zcrFlips, prevBandFlag;
    int32_t thirdClap;
    int32_t lock;
};

struct CRecogState {
    int32_t n;
    int32_t timeFlag, timeFrames;
    int32_t frequencySum;
    int32_t patternA, patternFirst, highFrames;
    int32_t steepFrames;
    float rise1, rise2, rise3;
    int32_t prevRiseSign, signChanges;
    int32_t lateRises;
};

CEngineState s_engine;
CRecogState s_recog;
ret_result s_record;
// Kept across candidates and engine resets; cleared after every second evaluation.
int32_t s_nEvaluations = 0;
int32_t s_nWithoutPatternA = 0;

void Collect(const ret_result& r) {
    CRecogState& s = s_recog;
    if (s.n <= 6) {
        if (r.frequencyTotal >= 1)
            s.frequencySum += r.frequencyTotal;
        // Only the first two continuous-high-band frames count, and only when consecutive.
        if (r.continuousHigh == 1 && s.patternA == 0) {
            if (s.highFrames == 0)
                s.patternFirst = s.n;
            else if (s.highFrames == 1 && s.n == s.patternFirst + 1)
                s.patternA = 1;
            ++s.highFrames;
        }
    }
    if (r.steepRise == 1)
        ++s.steepFrames;
    // timeFlag holds for one to three frames with a time feature and falls back to 0 at the
    // fourth, so a long sound loses this sign of a clap.
    if (r.timeTotal >= 1) {
        ++s.timeFrames;
        s.timeFlag = s.timeFrames <= 3 ? 1 : 0;
    }
    if (s.n >= 6 && r.highBandRise > 0.0f)
        ++s.lateRises;
    if (s.n == 1)
        s.rise1 = r.highBandRise;
    else if (s.n == 2)
        s.rise2 = r.highBandRise;
    else if (s.n == 3)
        s.rise3 = r.highBandRise;
    // A rise of 0 counts as falling. prevRiseSign starts at 0, so the first frame makes no change.
    // After that +0.5 to -2.0 counts, but +2.0 to -0.5 does not, as the new value must exceed 1 in
    // size.
    const int32_t sign = r.highBandRise > 0.0f ? 1 : -1;
    if (s.prevRiseSign + sign == 0 && (r.highBandRise > 1.0f || r.highBandRise < -1.0f))
        ++s.signChanges;
    s.prevRiseSign = sign;
}

int32_t Evaluate() {
    const CRecogState& s = s_recog;
    int32_t reject = 0;
    if (s.rise3 < 0.0f && s.rise1 + s.rise2 < 3.0f && s.signChanges >= 4)
        reject = 1;
    if (s.rise1 < 3.0f && s.rise2 < 3.0f)
        reject = 1;
    if (reject == 0 && s.lateRises >= 4)
        reject = 1;
    if (s.steepFrames > 2)
        reject = 1;
    ++s_nEvaluations;
    if (reject == 1)
        return DCD_RECOG_NOISE;
    // Two evaluations form a group, rejected ones included. The first without patternA may still
    // pass; when both lack it and neither was rejected above, the second is noise.
    if (s.patternA == 0 && ++s_nWithoutPatternA == 2)
        return DCD_RECOG_NOISE;
    if (s.timeFlag == 1 || s.patternA == 1 || s.frequencySum >= 1)
        return DCD_RECOG_CLAP;
    return DCD_RECOG_UNDECIDED;
}

void EndFirstClap() {
    s_engine.firstOn = 0;
    s_engine.sinceFirst = 0;
    s_engine.stage = 0;
}

// No candidate in this frame: the first clap may expire, the double clap may complete.
int32_t CandidateFree() {
    CEngineState& e = s_engine;
    if (e.firstOn != 1 || e.stage <= 0)
        return DCD_ENGINE_NOTHING;
    if (e.stage == 1) {
        // Expiry comes at count 26 and is not tested while a candidate is open: one that opens at
        // sinceFirst 20 can still be accepted as the second clap at 30.
        if (e.sinceFirst <= WINDOW_FRAMES)
            return DCD_ENGINE_NOTHING;
        EndFirstClap();
        return DCD_ENGINE_FIRST_ONLY;
    }
    if (e.stage == 2) {
        if (e.sinceSecond <= WINDOW_FRAMES)
            return DCD_ENGINE_SECOND_CLAP;
        EndFirstClap();
        e.secondOn = 0;
        e.sinceSecond = 0;
        // The lock does not change the result returned here; ClapDetect reads it and withholds the
        // double clap. Either 14 in fiveCount or 9 in zcrFlips is enough to set it.
        if (e.fiveCount <= 13 && e.zcrFlips <= 8) {
            e.lock = 0;
        } else {
            e.lock = 1;
            e.zcrFlips = 0;
        }
        e.lateCollecting = 0;
        e.fiveCount = 0;
        return DCD_ENGINE_DOUBLE_CLAP;
    }
    EndFirstClap();
    e.secondOn = 0;
    e.sinceSecond = 0;
    e.lateCollecting = 0;
    return DCD_ENGINE_NOTHING;
}

int32_t ClapAccepted() {
    CEngineState& e = s_engine;
    switch (e.stage) {
        case 0:
            e.stage = 1;
            e.firstOn = 1;
            e.sinceFirst = 0;
            return DCD_ENGINE_FIRST_CLAP;
        case 1:
            e.stage = 2;
            e.secondOn = 1;
            e.sinceSecond = 0;
            return DCD_ENGINE_SECOND_CLAP;
        case 2:
            // A third clap came before the double clap completed. The next candidate-free frame
            // resets the stage, while thirdClap stays set until ClapDetect withholds a completed
            // double clap for it.
            e.stage = 3;
            e.thirdClap = 1;
            return DCD_ENGINE_NOTHING;
        default:
            return DCD_ENGINE_NOTHING;
    }
}

}  // namespace

void dcd_clap_recog_init() {
    s_recog = CRecogState{};
    if (s_nEvaluations == 2) {
        s_nEvaluations = 0;
        s_nWithoutPatternA = 0;
    }
}

void dcd_clap_init() {
    dcd_clap_feat_init();
    dcd_clap_recog_init();
    s_engine = CEngineState{};
    s_record = ret_result{};
}

int32_t dcd_engine_Stage() {
    return s_engine.stage;
}

int32_t dcd_recog_Evaluations() {
    return s_nEvaluations;
}

int32_t dcd_get_recogniton_result(ret_result* record) {
    // Counted before the test, so calls 1 to 10 collect and call 11 gives the verdict without
    // using its own record. The state is cleared after Evaluate has read it.
    ++s_recog.n;
    if (s_recog.n <= CANDIDATE_FRAMES) {
        Collect(*record);
        return DCD_RECOG_COLLECTING;
    }
    const int32_t verdict = Evaluate();
    dcd_clap_recog_init();
    return verdict;
}

int32_t ClapDetect(const int16_t* frame, const float* spectrum) {
    CEngineState& e = s_engine;
    ret_result& r = s_record;
    r.timeTotal = dcd_time_domain_featureEx(frame, &r);
    r.frequencyTotal = dcd_frequency_domain_featureEx(spectrum, &r);
    if (r.timeTotal + r.frequencyTotal > 0 && e.candidateOn == 0)
        e.candidateOn = 1;
    if (e.firstOn == 1) {
        ++e.sinceFirst;
        if (e.secondOn == 1)
            ++e.sinceSecond;
    }
    if (e.candidateOn == 1) {
        const int32_t flag = r.zcrCount >= 11 && r.zcrCount <= 29 ? 1 : -1;
        if (e.prevBandFlag + flag == 0)
            ++e.zcrFlips;
        e.prevBandFlag = flag;
    }
    if (e.lateCollecting == 1 && (r.highBandRise == 5.0f || r.highBandRise == -5.0f))
        ++e.fiveCount;
    const int32_t verdict = e.candidateOn == 1 ? dcd_get_recogniton_result(&r) : 0;
    int32_t result = DCD_ENGINE_NOTHING;
    switch (verdict) {
        case 0:
            result = CandidateFree();
            break;
        case DCD_RECOG_COLLECTING:
            // A candidate that opens 1 to 4 frames after the first clap cancels that clap but
            // stays open, so it can become a new first clap. The earliest second clap therefore
            // opens at 5 and is accepted at 15.
            if (e.sinceFirst >= 1 && e.sinceFirst <= 4) {
                EndFirstClap();
                return DCD_ENGINE_FIRST_ONLY;
            }
            e.lateCollecting = 1;
            return DCD_ENGINE_NOTHING;
        case DCD_RECOG_CLAP:
            result = ClapAccepted();
            break;
        default:
            // Noise or an undecided sound closes just the candidate; a first clap accepted before
            // it stays and keeps its count.
            e.candidateOn = 0;
            return DCD_ENGINE_NOTHING;
    }
    e.candidateOn = 0;
    if (result == DCD_ENGINE_DOUBLE_CLAP && (e.lock == 1 || e.thirdClap == 1)) {
        e.lock = 0;
        e.thirdClap = 0;
        return DCD_ENGINE_NOTHING;
    }
    return result;
}
