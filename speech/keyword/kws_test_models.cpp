#include "keyword/kws_test_models.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

CKwsTempDir::CKwsTempDir() {
    char dir[] = "/tmp/kws_test.XXXXXX";
    if (mkdtemp(dir) != nullptr)
        m_path = dir;
}

CKwsTempDir::~CKwsTempDir() {
    std::error_code ignored;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ignored);
}

std::string CKwsTempDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::string path = File(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return KWS_WriteFileBytes(path, bytes) ? path : std::string();
}

KWS_Functions KWS_TestFunctions() {
    return {std::fopen,  std::fclose, std::fread,  std::fwrite, std::malloc,
            std::calloc, std::free,   std::memset, std::memcpy};
}

KWS_ModelParam KWS_TestParam(const std::string& path) {
    KWS_ModelParam param{};
    param.path = path.c_str();
    param.functions = KWS_TestFunctions();
    return param;
}

SKwsAmFile KWS_OneValueModel(const std::vector<float>& constants, const std::vector<float>& means,
                             const std::vector<float>& weights) {
    SKwsAmFile model;
    model.header.type = KWS_AM_FLOAT;
    model.header.samplingRate = 16000;
    model.header.windowSize = 400;
    model.header.frameShift = 200;
    model.header.cepstrumDimension = 12;
    model.pdfs = static_cast<uint32_t>(means.size());
    model.mixtures = 1;
    model.values = 1;
    for (size_t i = 0; i < means.size(); ++i)
        model.parameters.insert(model.parameters.end(), {constants[i], means[i], weights[i]});
    return model;
}

std::vector<float> KWS_Frame(float x) {
    std::vector<float> frame(39, 0.0f);
    frame[0] = x;
    return frame;
}
