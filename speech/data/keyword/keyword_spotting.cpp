#include "keyword_spotting.h"

namespace OSAC {

std::vector<SDetection> SpotFrames(QVK_HANDLE handle, const SFeatures& features) {
    std::vector<SDetection> detections;
    QVK_Initialize(handle);
    QVK_Start(handle);
    for (int32_t t = 0; t < features.frames; ++t) {
        _QVK_Buffer buffer{const_cast<float*>(features.Frame(t)), KWT_VALUES * 2, KWT_VALUES * 4};
        int32_t status = 0;
        if (QVK_PutAudio(handle, &buffer, 0) != QVK_OK || QVK_Advance(handle, &status) != QVK_OK)
            break;
        if (status != QVK_STATUS_START_OF_VOICING)
            continue;
        _QVK_Result result{};
        QVK_GetResult(handle, &result);
        detections.push_back({t, result.index, result.length});
        QVK_Reset(handle);
    }
    QVK_Stop(handle);
    return detections;
}

namespace {

void Count(std::vector<int32_t>* counts, int32_t index) {
    if (index < 0)
        return;
    if (counts->size() <= static_cast<size_t>(index))
        counts->resize(static_cast<size_t>(index) + 1, 0);
    ++(*counts)[static_cast<size_t>(index)];
}

}  // namespace

void ScoreUtterance(const SFeatures& features, const std::vector<SDetection>& detections, SSpotScore* score) {
    const double phraseEnd = static_cast<double>(features.speechToSample) / 16000;
    bool found = false;
    for (const SDetection& d : detections) {
        // A frame's window ends 400 samples after its start; its last input arrived then.
        const double end = (d.frame * static_cast<double>(KWT_SHIFT) + 400.0) / 16000;
        if (features.label < 0 || d.index != features.label || found) {
            ++score->falseAlarms;
            Count(&score->falseAlarmsOf, d.index);
            continue;
        }
        found = true;
        if (end < phraseEnd - 0.3 || end > phraseEnd + 0.3) {
            ++score->misplaced;
            continue;
        }
        const size_t frame = static_cast<size_t>(d.frame);
        const double reported =
            frame < features.handedOut.size() ? static_cast<double>(features.handedOut[frame]) / 16000 : end;
        score->delays.push_back(reported - phraseEnd);
        if (reported > phraseEnd + 0.3) {
            ++score->late;
            continue;
        }
        ++score->found;
        Count(&score->foundOf, d.index);
    }
    if (features.label >= 0) {
        ++score->keywords;
    } else {
        ++score->others;
        score->seconds += static_cast<double>(features.frames) * KWT_SHIFT / 16000;
    }
}

}  // namespace OSAC
