/*
 * Turns a raw ceiling image into corners and lines, and reads the camera record and test images
 * from disk. The extractor sets up the feature database once; each frame then passes through lens
 * correction into a buffer it owns, and from there into the database. Results are copied out to
 * the caller. Both readers return 0 or -1 with a message, and may already have changed their
 * outputs when they fail.
 */
#include "ceiling_extraction.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "config/parameter_files.h"
#include "config/parameter_list.h"
#include "fem/fem_db.h"

CCeilingExtractor::CCeilingExtractor(const VSLAM_Camera_Info_t& camera, int wanted)
    : m_pCorrection(new CVSLAM_CLDC(camera)), m_anCorrected(CVSLAM_CLDC::kPixels) {
    // A count of 0, a negative one or one above 512 becomes 512, while 128 stays 128.
    const int limit = wanted > 0 && wanted < kCornerCapacity ? wanted : kCornerCapacity;
    FEM_InitAllMemories(limit, 0);
    FEM_SetFeatureType(kFeatureType);
    FEM_SetMaxNumofFeatures(limit);
    FEM_SetScalingValue(kScale);
    FEM_SetFeatureQualityThreshold(kQualityThreshold);
}

CCeilingExtractor::~CCeilingExtractor() {
    FEM_ReleaseAllMemories();
}

void CCeilingExtractor::Extract(const uint8_t* raw, CeilingFeatures_t* out) {
    *out = CeilingFeatures_t();
    // The correction must come first, since the database extracts from the corrected buffer and
    // not from raw.
    m_pCorrection->CorrectCameraLensDistortion_Optimization(raw, m_anCorrected.data());
    FEM_ExtractFeatures(m_anCorrected.data(), CVSLAM_CLDC::kWidth, CVSLAM_CLDC::kHeight);
    int count = 0;
    const CornerFeature_t* corners = FEM_GetFeatures_st(&count, 1);
    if (corners != nullptr) {
        // Copied, so the caller's corners do not depend on the database's own array.
        out->m_asCorners.assign(corners, corners + count);
    }
    const ContourDescription_t* description = FEM_GetDescription();
    for (int i = 0; description != nullptr && i < description->line_count; ++i) {
        // Entries of length 0 are skipped, so positions in the output can differ from those in the
        // description.
        if (description->lines[i].length != 0) {
            out->m_asLines.push_back(description->lines[i]);
        }
    }
}

int SLAMTOOL_ReadCameraRecord(const std::string& path, VSLAM_Camera_Info_t* camera, std::string* error) {
    std::ifstream file(path);
    if (!file) {
        *error = "cannot read " + path;
        return -1;
    }
    std::stringstream text;
    text << file.rdbuf();
    CParameterList list;
    ParameterForStream(&list, text.str().c_str());
    struct Key {
        const char* name;
        float* field;
    } keys[] = {
        {"LENS_DISTORTION_VALUE", &camera->fLensDistortion},
        {"LENS_SCALE_FACTOR", &camera->fLensScaleFactor},
        {"LENS_FOCAL_LENGTH", &camera->fFocalLength},
        {"CAMERA_CENTER_X", &camera->fCenterX},
        {"CAMERA_CENTER_Y", &camera->fCenterY},
        {"CAMERA2ROBOT_X", &camera->fCamera2RobotX},
        {"CAMERA2ROBOT_Y", &camera->fCamera2RobotY},
        {"CAMERA2ROBOT_THETA", &camera->fCamera2RobotTheta},
    };
    *camera = VSLAM_Camera_Info_t{};
    // The pointers in the table stay valid after the reset above, which assigns into the same
    // record. The reset comes before this loop so that it cannot wipe values already read.
    for (const Key& key : keys) {
        const char* value = list.GetValue(key.name);
        char* end = nullptr;
        double number = value != nullptr ? std::strtod(value, &end) : 0.0;
        // The null test must come first, because end is still null when the key is absent. The
        // other two reject an empty value and trailing text: "12.5" passes, "12.5px" does not.
        if (value == nullptr || end == value || *end != '\0') {
            *error = path + ": no number for " + key.name;
            return -1;
        }
        *key.field = static_cast<float>(number);
    }
    camera->nImageWidth = CVSLAM_CLDC::kWidth;
    camera->nImageHeight = CVSLAM_CLDC::kHeight;
    return 0;
}

int SLAMTOOL_ReadPgm(const std::string& path, std::vector<uint8_t>* pixels, int* width, int* height,
                     std::string* error) {
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    // Header words, each possibly after a comment line.
    auto word = [&file](auto* value) {
        // Loops because several comment lines may follow each other, with blank space between
        // them.
        while (file >> std::ws && file.peek() == '#') {
            file.ignore(1 << 20, '\n');
        }
        return static_cast<bool>(file >> *value);
    };
    // The words are read in header order, and the first failure stops the chain. The size limits
    // keep the buffer to at most 4096 * 4096 = 16777216 bytes.
    if (!file || !word(&magic) || magic != "P5" || !word(width) || !word(height) || !word(&maxval) ||
        *width <= 0 || *height <= 0 || *width > 4096 || *height > 4096 || maxval != 255) {
        *error = path + ": not a binary 8-bit PGM";
        return -1;
    }
    // Skipping all white space here would be wrong, as the first pixels may have the same byte
    // values as a space or a newline.
    file.get();  // the one white space character after the header
    pixels->resize(static_cast<size_t>(*width) * *height);
    // A read that ends early sets the fail state, so a short file is caught here; bytes after the
    // last pixel are ignored.
    if (!file.read(reinterpret_cast<char*>(pixels->data()), static_cast<std::streamsize>(pixels->size()))) {
        *error = path + ": the image is cut short";
        return -1;
    }
    return 0;
}
