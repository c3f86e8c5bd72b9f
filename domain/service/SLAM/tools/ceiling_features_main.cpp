// ceiling_features FRAME.pgm [--params FILE]
// Corrects the lens of a raw 320 x 240 ceiling frame with the camera record of the parameter file
// (config/sim's SLAM_control.xml by default) and prints what the feature extraction finds:
// "corner TYPE X Y ORIENTATION STRENGTH" per corner (X, Y in pixels of the corrected image) and
// "line X0 Y0 X1 Y1" per final line.
#include <cstdio>
#include <string>
#include <vector>

#include "ceiling_extraction.h"

namespace {

int Usage() {
    fprintf(stderr, "usage: ceiling_features FRAME.pgm [--params FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string frame;
    std::string params = std::string(CLEANER_SOURCE_DIR) + "/config/sim/params/SLAM_control.xml";
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--params" && i + 1 < argc) {
            params = argv[++i];
        } else if (arg.rfind("--", 0) == 0 || !frame.empty()) {
            return Usage();
        } else {
            frame = arg;
        }
    }
    if (frame.empty()) {
        return Usage();
    }
    std::string error;
    VSLAM_Camera_Info_t camera;
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
    if (SLAMTOOL_ReadCameraRecord(params, &camera, &error) != 0 ||
        SLAMTOOL_ReadPgm(frame, &pixels, &width, &height, &error) != 0) {
        fprintf(stderr, "ceiling_features: %s\n", error.c_str());
        return 1;
    }
    if (width != CVSLAM_CLDC::kWidth || height != CVSLAM_CLDC::kHeight) {
        fprintf(stderr, "ceiling_features: %s is %dx%d, the camera gives %dx%d\n", frame.c_str(), width,
                height, CVSLAM_CLDC::kWidth, CVSLAM_CLDC::kHeight);
        return 1;
    }
    CCeilingExtractor extractor(camera);
    CeilingFeatures_t features;
    extractor.Extract(pixels.data(), &features);
    const double scale = CCeilingExtractor::kScale;
    for (const CornerFeature_t& c : features.m_asCorners) {
        printf("corner %d %.2f %.2f %.4f %u\n", c.type, c.x / scale, c.y / scale, c.orientation, c.strength);
    }
    for (const ContourLine_t& l : features.m_asLines) {
        printf("line %.2f %.2f %.2f %.2f\n", l.x1, l.y1, l.x2, l.y2);
    }
    return 0;
}
