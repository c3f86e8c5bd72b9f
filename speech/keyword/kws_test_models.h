#pragma once
// Test support: a temporary folder that removes itself, the standard file and memory functions,
// and small float models whose distances are easy to work out by hand.
#include <string>
#include <vector>

#include "keyword/kws_model_files.h"
#include "testing/temp_folder.h"

class CKwsTempDir : public test_support::CTempFolder {
public:
    CKwsTempDir() : CTempFolder("kws_test") {}
    // Writes the bytes to File(name) and returns that path.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
};

KWS_Functions KWS_TestFunctions();
// The parameters point into `path`, which must outlive them.
KWS_ModelParam KWS_TestParam(const std::string& path);

// A type 3 model of one value per frame: pdf i is one mixture with constant `constants[i]`,
// mean `means[i]` and weight `weights[i]`.
SKwsAmFile KWS_OneValueModel(const std::vector<float>& constants, const std::vector<float>& means,
                             const std::vector<float>& weights);
// A keyword of `length` nodes, node i fitting only frames of KWS_ChainValue(i), and a filler word
// of one node that costs 10 in every frame; the keyword is word 0, named `name`. Writes "am.bin",
// "tree.bin" and "kws_setup.txt" (with the penalty as its sensitivity) into the folder.
void KWS_WriteChainModel(const CKwsTempDir& dir, int32_t length, int32_t penalty,
                         const std::string& name = "key word");
// A keyword of `length` nodes that fit every frame alike (distance 0) against a filler costing 10
// a frame: the keyword ends in the length-th frame after every start, whatever is heard. Writes
// "am.bin", "tree.bin" and "kws_setup.txt" (sensitivity 5) into `sub` of the folder.
void KWS_WriteConstantModel(const CKwsTempDir& dir, const std::string& sub, int32_t length,
                            const std::string& name);
// The frame value node i of the chain fits; KWS_ChainValue(-1) fits none.
float KWS_ChainValue(int32_t node);
// 39 front-end values of which the first is x, the rest 0.
std::vector<float> KWS_Frame(float x);
