#pragma once
// For the model tests: model files in the scratch root, read through a fresh object, and the
// binary twin of a model read from text (its header through the header's own writer, then the
// Gaussian table and the mixture block exactly as they lie in memory).
#include <cstdio>
#include <string>
#include <vector>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"
#include "models/nbytes.h"
#include "models/nchunkheader.h"
#include "models/nfixed_reference_test_util.h"

inline std::string ModelPath(std::string const& name) {
    return ScratchPath(name);
}

// Writes the bytes, lets `read` load the file by name, removes it; the thrown text or
// "<nothing thrown>".
template <class Read>
std::string ReadModelBytes(std::string const& name, std::string const& bytes, Read read) {
    const std::string path = ModelPath(name);
    WriteBytes(path, bytes);
    const std::string thrown = ThrownText([&] { read(NString(path.c_str())); });
    std::remove(path.c_str());
    return thrown;
}

inline std::string BinaryHeader(NChunkGaussianMixtureModelsHeader header) {
    const std::string path = ModelPath("binary_header");
    {
        NFile file(path.c_str(), "w");
        header.writeBinary(file);
    }
    const std::string bytes = ReadBytes(path);
    std::remove(path.c_str());
    return bytes;
}

template <class Distribution>
std::string BinaryTwin(Distribution const& model) {
    std::string bytes = BinaryHeader(model.header());
    bytes += Text(model.gaussians().block());
    NString words;
    for (unsigned int i = 0; i < model.mixtureWords().size(); ++i)
        AppendLittleEndian(words, model.mixtureWords()[i], sizeof(model.mixtureWords()[i]));
    return bytes + Text(words);
}

inline std::string List(std::vector<int> const& values) {
    std::string text = "[";
    for (size_t i = 0; i < values.size(); ++i)
        text += (i == 0 ? " " : ", ") + std::to_string(values[i]);
    return text + " ]";
}

// A fixed-point model in the text form, written out field by field.
struct Fixture {
    bool gmis = false;
    int meanBits = 8;
    int wordBits = 16;
    int gaussianQ = 16, logprobI = 5, logprobQ = 10;
    std::vector<int> paramQ{3, 4};
    std::vector<int> shifts{0, 1};
    std::vector<reference::Gaussian> gaussians;
    std::vector<std::vector<reference::Component>> mixtures;

    std::string text() const {
        const std::string w = std::to_string(wordBits);
        std::string t = std::string(gmis ? "# GMISa v2.00" : "# GMIRa v2.00") +
                        "\nIDENT=fixture\nDIM=" + std::to_string(paramQ.size()) +
                        "\nMEANBITS=" + std::to_string(meanBits) + (gmis ? "\nINVSDBITS=" : "\nINVARBITS=") +
                        std::to_string(meanBits) + "\nGCONSTBITS=32\nNCOMPBITS=" + w + "\nCOMPBITS=" + w +
                        "\nWEIGHTBITS=" + w + "\nGAUSSIANQ=" + std::to_string(gaussianQ) +
                        "\nLOGPROBI=" + std::to_string(logprobI) + "\nLOGPROBQ=" + std::to_string(logprobQ) +
                        "\nPARAMQ=\n" + List(paramQ) + "\nDIMENSHIFT=\n" + List(shifts) +
                        (gmis ? "\nVARTYPE=INVSD" : "\nVARTYPE=INVAR") +
                        "\nWTYPE=LOG\nNGAUSSIANS=" + std::to_string(gaussians.size()) +
                        "\nNMIXTURES=" + std::to_string(mixtures.size()) + "\n";
        for (size_t g = 0; g < gaussians.size(); ++g)
            t += "G=" + std::to_string(g) + "\n" + std::to_string(gaussians[g].gconst) + "\n" +
                 List(gaussians[g].mean) + "\n" + List(gaussians[g].var) + "\n";
        for (size_t m = 0; m < mixtures.size(); ++m) {
            std::vector<int> indexes, weights;
            for (reference::Component const& c : mixtures[m]) {
                indexes.push_back(static_cast<int>(c.gaussian));
                weights.push_back(static_cast<int>(c.weight));
            }
            t += "M=" + std::to_string(m) + "\nNCOMPS=" + std::to_string(indexes.size()) + "\n" +
                 List(indexes) + "\n" + List(weights) + "\n";
        }
        return t;
    }
};
