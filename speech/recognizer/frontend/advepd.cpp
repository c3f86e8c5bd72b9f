/*
 * Finds where speech starts and ends in a stream of frames. FeatureVAD judges a frame's samples
 * and spectrum and returns 1 or 0. adv_vad_state counts runs of positive and non-positive values
 * and steps a state machine, and AdvVoiceActDetect turns its codes into frame numbers in the
 * caller's record. They share one static record, so one stream can be followed at a time. Settings
 * must be stored and Init_AVAD called before a stream, whose frame 0 clears further counters.
 */
#include "frontend/advepd.h"

#include "frontend/nsvad.h"

namespace {

// The order is part of the interface: m3e_asr_setEPDConfig copies words 6 to 13 of its input into
// these slots by position.
enum Config { kInitTimeout, kMinSpeech, kMaxSpeech, kMinPause, kMaxPause, kMaxTimeout, kSosExtra, kEosExtra };

NEndPointRecord s_record{};
// What adv_vad_state last handed back, kept so that every read of it is defined.
int s_back = 0;

// 1 - 0.9 in single precision, the weight of the new value in the smoothed features.
constexpr float kNew = 1.0f - 0.9f;

// The cast cuts the fraction: 100 followed by 200 gives 110, but 100 followed by 50 gives 94.
int Smoothed(int const& old, int const& value) {
    return static_cast<int>(static_cast<double>(0.9f) * old + static_cast<double>(kNew) * value);
}

}  // namespace

NEndPointRecord* get_vad_info_ptr() {
    return &s_record;
}

void Init_AVAD() {
    NEndPointRecord& r = s_record;
    r.lastCode = 1;
    // -1 marks a frame not yet found; AdvVoiceActDetect tests for it so that the first start and
    // end are kept.
    r.startFrame = r.pauseEndFrame = r.candidateEndFrame = r.zeroSignalFrame = -1;
    r.unused[0] = r.unused[1] = -1;
    r.previousValue = r.pauseBefore = r.pauseRun = r.speechRun = r.speechOnsets = r.pauseOnsets = 0;
    r.state = r.spare = r.spare2 = r.runAtChange = r.pendingCandidate = 0;
}

void m3e_asr_setEPDConfig(unsigned int* record) {
    for (int i = 0; i < 8; ++i)
        s_record.config[i] = static_cast<int>(record[6 + i]);
}

// States 2 to 5 are final until Init_AVAD, so their codes repeat on later frames. back is written
// only on some frames and otherwise keeps its value.
int adv_vad_state(int value, int, int frame, int* back) {
    NEndPointRecord& r = s_record;
    int* const c = r.config;
    if (frame == 0) {
        *back = c[kEosExtra];
        r.candidateCount = 0;
    }
    bool candidate = false;
    bool resumed = false;
    if (value > 0) {
        if (r.previousValue <= 0) {
            ++r.speechOnsets;
            // Saved so that a short burst can be undone: a pause of 10, a burst of 3 and one more
            // pause frame give a run of 14.
            r.pauseBefore = r.pauseRun;
            r.pauseRun = 0;
        }
        ++r.speechRun;
        r.previousValue = value;
        if (r.state == 0 && r.speechRun >= c[kMinSpeech]) {
            r.state = 1;
            r.runAtChange = r.speechRun;
            *back = c[kSosExtra] + r.speechRun;
        }
        if (r.state == 1) {
            if (r.speechRun >= c[kMaxSpeech]) {
                r.state = 5;
            } else if (r.speechRun >= c[kMinSpeech] && r.pendingCandidate != 0) {
                // Clearing this lets the next long pause report a new candidate, and makes code 8
                // appear once per resumption.
                r.pendingCandidate = 0;
                resumed = true;
            }
        }
    } else {
        if (r.previousValue > 0) {
            // A burst too short for speech counts as pause.
            if (r.speechRun < c[kMinSpeech])
                r.pauseRun = r.pauseBefore + r.speechRun;
            ++r.pauseOnsets;
            r.speechRun = 0;
        }
        ++r.pauseRun;
        r.previousValue = value;
        if (r.state == 0 && r.pauseRun >= c[kInitTimeout]) {
            r.state = 3;
        } else if (r.state == 1) {
            if (r.pauseRun >= c[kMaxPause]) {
                r.state = 2;
                r.runAtChange = r.pauseRun;
                *back = r.pauseRun - c[kEosExtra];
            } else if (r.pauseRun >= c[kMinPause] && r.pendingCandidate == 0) {
                // The third candidate lengthens the stored maximum pause by a fifth, for example
                // from 100 to 120.
                if (++r.candidateCount == 3)
                    c[kMaxPause] += static_cast<int>(0.2 * static_cast<double>(c[kMaxPause]));
                // While this is non-zero, the same pause reports no second candidate.
                r.pendingCandidate = *back = r.pauseRun - c[kEosExtra] + c[kMinPause];
                candidate = true;
            }
        }
    }
    // Applies only once speech has begun; before that, kInitTimeout limits the wait.
    if (frame >= c[kMaxTimeout] && r.state == 1)
        r.state = 4;
    switch (r.state) {
        case 1:
            return candidate ? 7 : (resumed ? 8 : 2);
        case 2:
            r.publishedStart = r.startFrame;
            r.publishedEnd = r.pauseEndFrame;
            return 3;
        case 3:
            r.publishedStart = r.publishedEnd = 0;
            return 4;
        case 4:
            r.publishedEnd = 0;
            return 4;
        case 5:
            return 6;
        default:
            return 1;
    }
}

short AdvVoiceActDetect(int value, int second, int frame, int* record, int* state) {
    NEndPointRecord& r = s_record;
    const int code = adv_vad_state(value, second, frame, &s_back);
    r.lastCode = code;
    if (value != 0 && second == 0) {
        r.zeroSignalFrame = frame;
        record[10] = frame;
    }
    if (code == 8 || (code == 2 && r.startFrame == -1))
        record[11] = frame;
    if (frame == 0)
        record[12] = s_back;
    // Goes back over the run that proved speech plus the extra: frame 30 with a run of 10 and an
    // extra of 5 gives 15. The floor of 1 lets the > 0 test below pass.
    if (code == 2 && r.startFrame == -1)
        r.startFrame = frame - s_back < 1 ? 1 : frame - s_back;
    // The caller must preset entries 3 and 5 to a negative value, or they are never filled.
    if (r.startFrame > 0 && record[3] < 0)
        record[3] = r.startFrame;
    if (code == 7) {
        r.candidateEndFrame = frame - s_back;
        record[4] = r.candidateEndFrame;
        ++record[8];
        record[11] = -1;
    } else if (code == 3 && r.pauseEndFrame == -1) {
        r.pauseEndFrame = frame - s_back;
    }
    if (r.pauseEndFrame > 0 && record[5] < 0)
        record[5] = r.candidateEndFrame - r.startFrame < 300 ? 1 : r.pauseEndFrame;
    // Codes 7 and 8 stay internal: the caller sees 2, and learns of candidates through the record.
    if (code == 7 || code == 8) {
        r.lastCode = 2;
        *state = 2;
        return 300;
    }
    *state = code;
    // Code 6 also returns 300, so that ending shows only in state.
    return static_cast<short>(code == 4 ? 301 : (code == 3 ? 302 : 300));
}

int FeatureVAD(int* samples, float* spectrum, int frame, float*, int sampleCount, int spectrumLength,
               unsigned int backgroundEnergy) {
    NEndPointRecord& r = s_record;
    // Zero means "no value yet" below, where the first frame's own value seeds each average.
    if (frame == 0) {
        r.backgroundEnergy = r.smoothedCrossings = r.hangover = r.smoothedPitch = r.energy = 0;
        r.spareFeatures[0] = r.spareFeatures[1] = 0;
    }
    int crossings = 0;
    long long energySum = 0;
    int previousSign = 0;
    for (int i = 0; i < sampleCount; ++i) {
        const int sign = samples[i] > 0 ? 1 : -1;
        // previousSign starts at 0, so the first sample never counts. Zero samples count as
        // negative: 5, -3, 0, 2 has two crossings.
        if (sign + previousSign == 0)
            ++crossings;
        previousSign = sign;
        energySum += static_cast<long long>(samples[i]) * samples[i] / sampleCount;
    }
    const bool f1 = crossings <= 159;
    const bool f2 = crossings <= 139;
    const bool f3 = crossings <= 119;
    if (r.smoothedCrossings == 0)
        r.smoothedCrossings = crossings;
    r.smoothedCrossings = Smoothed(r.smoothedCrossings, crossings);
    bool decision = crossings <= 99 && r.smoothedCrossings <= 119;
    // At least 1, so the background energy cannot fall back to the 0 that means unset.
    const int energy = energySum == 0 ? 1 : static_cast<int>(energySum > 0x7FFFFFFF ? 0x7FFFFFFF : energySum);
    r.energy = energy;
    if (r.backgroundEnergy == 0)
        r.backgroundEnergy = energy;
    // Only quiet frames move the background: at 100, an energy of 140 gives 104, while 150 changes
    // nothing.
    if (energy < static_cast<int>(1.5 * r.backgroundEnergy))
        r.backgroundEnergy = Smoothed(r.backgroundEnergy, energy);
    const int b = r.backgroundEnergy;
    const int statistical = detect_vad(spectrum, nullptr, 10000, frame, spectrumLength);
    const bool loud = energy > static_cast<int>(2.0 * b);
    const int ratio = energy / (b + 1);
    if (loud && !decision)
        decision = statistical != 0;
    else if (!loud)
        decision = statistical != 0 && crossings <= 120;
    if (statistical == 1 && ratio <= 9 && crossings > 140)
        decision = false;
    // Later rules override earlier ones. The weaker the energy ratio, the fewer crossings are
    // allowed.
    if ((ratio > 100 && f1) || (ratio > 40 && f2) || (ratio > 20 && f3))
        decision = true;
    const int lag = advCalPitch(samples, frame, sampleCount);
    if (r.smoothedPitch == 0)
        r.smoothedPitch = lag;
    r.smoothedPitch = Smoothed(r.smoothedPitch, lag);
    if (ratio > 10 && (lag <= 50 || r.smoothedPitch <= 50))
        decision = true;
    if (statistical == 1) {
        if (lag <= 60 || r.smoothedPitch <= 60)
            decision = true;
        // Runs after the rule above and wins over it: a lag of 50 with a smoothed 70 is speech at
        // ratio 5 but not at 4.
        if (ratio <= 4 && (lag > 60 || r.smoothedPitch > 60))
            decision = false;
    }
    bool speech = decision;
    // Bridges short gaps. After 15 or more decided frames the count is 15, so the next 10
    // undecided frames still pass as speech; after 5 or fewer, none do.
    if (decision) {
        r.hangover = r.hangover + 1 > 15 ? 15 : r.hangover + 1;
    } else if (r.hangover <= 5) {
        r.hangover = 0;
    } else {
        --r.hangover;
        speech = true;
    }
    // The energy floor comes last, so a frame it rejects has still updated the averages and the
    // hangover.
    return static_cast<unsigned int>(energy) >= backgroundEnergy && speech ? 1 : 0;
}
