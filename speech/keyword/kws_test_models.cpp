/*
 * Builds the small models the keyword tests run on and puts them into a temporary folder.
 * Constants, means and weights become a float model with one mixture and one value per pdf. The
 * two model writers use that for a filler on pdf 0 and a keyword on the pdfs after it, then write
 * the model, the tree and a setup text naming both.
 */
#include "keyword/kws_test_models.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

// Creates the parent folders first, so that a name such as "sub/am.bin" works; an empty string
// means the write failed.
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
    // The count comes from `means`, so `constants` and `weights` must be at least as long.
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

float KWS_ChainValue(int32_t node) {
    return node < 0 ? -1000.0f : 100.0f * static_cast<float>(node + 1);
}

void KWS_WriteChainModel(const CKwsTempDir& dir, int32_t length, int32_t penalty, const std::string& name) {
    std::vector<float> constants{10.0f};
    std::vector<float> means{0.0f};
    std::vector<float> weights{0.0f};
    std::vector<uint16_t> keyword;
    for (int32_t i = 0; i < length; ++i) {
        constants.push_back(0.0f);
        means.push_back(KWS_ChainValue(i));
        weights.push_back(1.0f);
        keyword.push_back(static_cast<uint16_t>(i + 1));
    }
    dir.Write("am.bin", KWS_AmFileBytes(KWS_OneValueModel(constants, means, weights)));
    // One past the last pdf index, so no node label reaches it: length 3 uses pdfs 0 to 3 and a
    // base of 4.
    const uint16_t base = static_cast<uint16_t>(length + 1);
    dir.Write("tree.bin", KWS_TreeFileBytes(KWS_WordChainTree(1, {keyword, {0}}, {name}, base)));
    std::ofstream(dir.File("kws_setup.txt"))
        << "Sensitivity: " << penalty << "\nAM: am.bin\nTREE: tree.bin\n";
}

void KWS_WriteConstantModel(const CKwsTempDir& dir, const std::string& sub, int32_t length,
                            const std::string& name) {
    const size_t pdfs = static_cast<size_t>(length) + 1;
    std::vector<float> zeros(pdfs, 0.0f);
    std::vector<float> constants(pdfs, 0.0f);
    // Only the filler costs anything: over 4 frames it adds 40 and the keyword's path 0.
    constants[0] = 10.0f;
    std::vector<uint16_t> keyword;
    for (uint16_t i = 1; i < pdfs; ++i)
        keyword.push_back(i);
    dir.Write(sub + "/am.bin", KWS_AmFileBytes(KWS_OneValueModel(constants, zeros, zeros)));
    dir.Write(sub + "/tree.bin",
              KWS_TreeFileBytes(KWS_WordChainTree(1, {keyword, {0}}, {name}, static_cast<uint16_t>(pdfs))));
    // The writes above have created `sub`, which the stream would not do itself.
    std::ofstream(dir.File(sub + "/kws_setup.txt"))
        << "Sensitivity: 5\nAM: " << sub << "/am.bin\nTREE: " << sub << "/tree.bin\n";
}
