#include "ceiling_extraction.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "config/parameter_files.h"
#include "config/parameter_list.h"
#include "fem/static_mem_bufs.h"

CCeilingExtractor::CCeilingExtractor(const VSLAM_Camera_Info_t& camera, int wanted)
    : m_pCorrection(new CVSLAM_CLDC(camera)),
      m_anCorrected(CVSLAM_CLDC::kPixels),
      m_anGx(CVSLAM_CLDC::kPixels),
      m_anGy(CVSLAM_CLDC::kPixels),
      m_anMag(CVSLAM_CLDC::kPixels),
      m_asCorners(kCornerCapacity),
      m_nWanted(wanted) {
    InitAllBufs(CVSLAM_CLDC::kWidth, CVSLAM_CLDC::kHeight, 0, 32);
    // The description lives as long as the pools, as the feature database keeps it.
    m_pDescription = static_cast<ContourDescription_t*>(StaticAlloc(&g_DscBuf, sizeof(ContourDescription_t)));
    if (m_pDescription != nullptr) {
        std::memset(m_pDescription, 0, sizeof(*m_pDescription));
    }
}

CCeilingExtractor::~CCeilingExtractor() {
    clear_desc_info(m_pDescription);
    ReleaseAllBufs();
}

void CCeilingExtractor::Extract(const uint8_t* raw, CeilingFeatures_t* out) {
    *out = CeilingFeatures_t();
    if (m_pDescription == nullptr) {
        return;
    }
    m_pCorrection->CorrectCameraLensDistortion_Optimization(raw, m_anCorrected.data());
    CornerFeature_t* corners = m_asCorners.data();
    int count = m_nWanted;
    GetDericheCorners(m_anCorrected.data(), CVSLAM_CLDC::kWidth, CVSLAM_CLDC::kHeight, m_pDescription,
                      m_anGx.data(), m_anGy.data(), m_anMag.data(), &corners, &count, &out->m_nFlags,
                      kCornerCapacity, kScale);
    out->m_asCorners.assign(corners, corners + count);
    for (int i = 0; i < m_pDescription->line_count; ++i) {
        if (m_pDescription->lines[i].length != 0) {
            out->m_asLines.push_back(m_pDescription->lines[i]);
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
    for (const Key& key : keys) {
        const char* value = list.GetValue(key.name);
        char* end = nullptr;
        double number = value != nullptr ? std::strtod(value, &end) : 0.0;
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
        while (file >> std::ws && file.peek() == '#') {
            file.ignore(1 << 20, '\n');
        }
        return static_cast<bool>(file >> *value);
    };
    if (!file || !word(&magic) || magic != "P5" || !word(width) || !word(height) || !word(&maxval) ||
        *width <= 0 || *height <= 0 || *width > 4096 || *height > 4096 || maxval != 255) {
        *error = path + ": not a binary 8-bit PGM";
        return -1;
    }
    file.get();  // the one white space character after the header
    pixels->resize(static_cast<size_t>(*width) * *height);
    if (!file.read(reinterpret_cast<char*>(pixels->data()), static_cast<std::streamsize>(pixels->size()))) {
        *error = path + ": the image is cut short";
        return -1;
    }
    return 0;
}
