#pragma once
// Writing the spotter's model files: the keyword tree and the acoustic model of either type,
// byte for byte as their loaders read them. Used by the trainer and by the tests' small models.
#include <cstdint>
#include <string>
#include <vector>

#include "keyword/kws_am.h"

struct SKwsTreeFile {
    uint32_t keywords = 0;
    uint32_t nullNode = 0;
    uint32_t initialNode = 0;
    uint16_t wordBase = 0;
    std::vector<uint16_t> labels;
    std::vector<uint32_t> siblings;  // one per label
    std::vector<std::string> names;  // one per keyword
};

struct SKwsAmFile {
    KWS_AmHeader header{};
    std::vector<float> cms;  // cepstrumDimension + 1 values when header.cmsType is 3
    uint32_t pdfs = 0;
    int32_t mixtures = 0;
    int32_t values = 0;
    // pdfs x mixtures x (g, then V pairs m, w); type 1 stores them rounded to int16.
    std::vector<float> parameters;
};

// A tree of separate chains, one per word (the first `keywords` are keywords, the rest filler
// words), their first nodes the start nodes; pdf indexes must stay below wordBase.
SKwsTreeFile KWS_WordChainTree(uint32_t keywords, const std::vector<std::vector<uint16_t>>& words,
                               const std::vector<std::string>& names, uint16_t wordBase);
std::vector<uint8_t> KWS_TreeFileBytes(const SKwsTreeFile& tree);
std::vector<uint8_t> KWS_AmFileBytes(const SKwsAmFile& model);
bool KWS_WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
