// ceiling_match [--params FILE] [--repeat N] A.pgm B.pgm
// ceiling_match [--params FILE] --save FILE A.pgm [B.pgm ...]
// ceiling_match --load FILE --save FILE2
// Matches two raw 320 x 240 ceiling frames as the SLAM engine does: A is stored as a scene, B is
// matched against it. Prints "score S pairs N", then "pair XA YA XB YB" per match (pixels of the
// corrected frames). --repeat matches N times and prints the score once. --save stores the frames
// as the scenes of one sector in a feature database file; --load reads one back (refused files
// leave nothing written).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ceiling_extraction.h"
#include "fem/fem_db.h"

namespace {

int Usage() {
    fprintf(stderr,
            "usage: ceiling_match [--params FILE] [--repeat N] A.pgm B.pgm\n"
            "       ceiling_match [--params FILE] --save FILE A.pgm [B.pgm ...]\n"
            "       ceiling_match --load FILE --save FILE2\n");
    return 2;
}

int Fail(const std::string& why) {
    fprintf(stderr, "ceiling_match: %s\n", why.c_str());
    return 1;
}

struct Options {
    std::string params = std::string(CLEANER_SOURCE_DIR) + "/config/sim/params/SLAM_control.xml";
    std::string save;
    std::string load;
    int repeat = 1;
    std::vector<std::string> frames;
};

bool Parse(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--params" && has_value) {
            o->params = argv[++i];
        } else if (arg == "--save" && has_value) {
            o->save = argv[++i];
        } else if (arg == "--load" && has_value) {
            o->load = argv[++i];
        } else if (arg == "--repeat" && has_value) {
            char* end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || n < 1 || n > 1000000) {
                return false;
            }
            o->repeat = static_cast<int>(n);
        } else if (arg.rfind("--", 0) == 0) {
            return false;
        } else {
            o->frames.push_back(arg);
        }
    }
    if (!o->load.empty()) {
        return !o->save.empty() && o->frames.empty() && o->repeat == 1;
    }
    if (!o->save.empty()) {
        return !o->frames.empty() && o->repeat == 1;
    }
    return o->frames.size() == 2;
}

// The raw frames, each checked to be what the camera gives.
int ReadFrames(const std::vector<std::string>& paths, std::vector<std::vector<uint8_t>>* frames) {
    for (const std::string& path : paths) {
        std::string error;
        std::vector<uint8_t> pixels;
        int width = 0;
        int height = 0;
        if (SLAMTOOL_ReadPgm(path, &pixels, &width, &height, &error) != 0) {
            return Fail(error);
        }
        if (width != CVSLAM_CLDC::kWidth || height != CVSLAM_CLDC::kHeight) {
            return Fail(path + " is " + std::to_string(width) + "x" + std::to_string(height) +
                        ", the camera gives " + std::to_string(CVSLAM_CLDC::kWidth) + "x" +
                        std::to_string(CVSLAM_CLDC::kHeight));
        }
        frames->push_back(std::move(pixels));
    }
    return 0;
}

int Match(CCeilingExtractor* extractor, const std::vector<std::vector<uint8_t>>& frames, int repeat) {
    CeilingFeatures_t a, b;
    extractor->Extract(frames[0].data(), &a);
    if (FEM_AddToDB(0, 0, nullptr) < 0) {
        return Fail("the scene cannot be stored");
    }
    extractor->Extract(frames[1].data(), &b);
    std::vector<int> in_b(CCeilingExtractor::kCornerCapacity), in_a(CCeilingExtractor::kCornerCapacity);
    int pairs = 0;
    int score = 0;
    for (int i = 0; i < repeat; ++i) {
        score = FEM_MatchFeatures_Current2Scene_MatchScore(0, 0, in_b.data(), in_a.data(), nullptr, &pairs,
                                                           nullptr);
    }
    // A frame without corners cannot be matched at all: that is no match.
    if (a.m_asCorners.empty() || b.m_asCorners.empty()) {
        score = 0;
        pairs = 0;
    }
    printf("score %d pairs %d\n", score, pairs);
    if (repeat > 1) {
        return 0;
    }
    const double scale = CCeilingExtractor::kScale;
    for (int k = 0; k < pairs; ++k) {
        const CornerFeature_t& fa = a.m_asCorners[in_a[k]];
        const CornerFeature_t& fb = b.m_asCorners[in_b[k]];
        printf("pair %.2f %.2f %.2f %.2f\n", fa.x / scale, fa.y / scale, fb.x / scale, fb.y / scale);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, &o)) {
        return Usage();
    }
    std::string error;
    VSLAM_Camera_Info_t camera;
    if (SLAMTOOL_ReadCameraRecord(o.params, &camera, &error) != 0) {
        return Fail(error);
    }
    std::vector<std::vector<uint8_t>> frames;
    if (int status = ReadFrames(o.frames, &frames)) {
        return status;
    }
    CCeilingExtractor extractor(camera);
    if (!o.load.empty()) {
        const char* reason = nullptr;
        if (FEM_LoadVisualFeaturesWithReason(o.load.c_str(), &reason) == 0) {
            return Fail(o.load + " " + (reason != nullptr ? reason : "cannot be loaded"));
        }
    } else if (!o.save.empty()) {
        CeilingFeatures_t features;
        for (const std::vector<uint8_t>& frame : frames) {
            extractor.Extract(frame.data(), &features);
            if (FEM_AddToDB(0, -1, nullptr) < 0) {
                return Fail("no room for another scene");
            }
        }
    } else {
        return Match(&extractor, frames, o.repeat);
    }
    if (FEM_SaveVisualFeatures(o.save.c_str()) == 0) {
        return Fail("cannot write " + o.save);
    }
    return 0;
}
