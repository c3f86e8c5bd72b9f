#pragma once
// For the model tests: model files in the scratch root, read through a fresh object, and the
// binary twin of a model read from text (its header through the header's own writer, then the
// Gaussian table and the mixture block exactly as they lie in memory).
#include <cstdio>
#include <string>

#include "base/nerror_test_util.h"
#include "base/nfile_test_util.h"
#include "models/nbytes.h"
#include "models/nchunkheader.h"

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
