// One ceiling frame from the camera to its features: the lens corrected with the camera record,
// then corners (with descriptors) and grouped lines extracted by the feature database, with the
// settings of the SLAM engine, as the engine does per image. The extracted frame stays the
// database's current image, so that it can be stored as a scene or matched.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CVSLAM_CLDC.h"
#include "fem/deriche_feat.h"

struct CeilingFeatures_t {
    std::vector<CornerFeature_t> m_asCorners;
    std::vector<ContourLine_t> m_asLines;
};

// Owns the feature database and the library's process-wide pools while it lives: one extractor
// at a time.
class CCeilingExtractor {
public:
    static constexpr int kWantedCorners = 128;
    static constexpr int kCornerCapacity = 512;
    static constexpr int kScale = 100;      // corner positions in hundredths of a pixel
    static constexpr int kFeatureType = 1;  // corner types that take part in matching
    static constexpr int kQualityThreshold = 50;

    // wanted: the most corners kept, the strongest; 0 keeps every corner found.
    explicit CCeilingExtractor(const VSLAM_Camera_Info_t& camera, int wanted = kWantedCorners);
    ~CCeilingExtractor();
    CCeilingExtractor(const CCeilingExtractor&) = delete;
    CCeilingExtractor& operator=(const CCeilingExtractor&) = delete;

    // raw: a 320 x 240 grey frame as the camera gives it.
    void Extract(const uint8_t* raw, CeilingFeatures_t* out);
    const std::vector<uint8_t>& Corrected() const { return m_anCorrected; }

private:
    std::unique_ptr<CVSLAM_CLDC> m_pCorrection;
    std::vector<uint8_t> m_anCorrected;
};

// The camera record from a parameter file's camera keys; 0, or -1 with the reason.
int SLAMTOOL_ReadCameraRecord(const std::string& path, VSLAM_Camera_Info_t* camera, std::string* error);
// A binary 8-bit PGM; 0, or -1 with the reason.
int SLAMTOOL_ReadPgm(const std::string& path, std::vector<uint8_t>* pixels, int* width, int* height,
                     std::string* error);
