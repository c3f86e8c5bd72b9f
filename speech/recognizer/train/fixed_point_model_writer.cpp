/*
 * Turns a quantised set of Gaussian mixtures into a model file: a header, then a body in text or
 * binary form. The header gathers the dimension, bit widths, scales and counts, and is built the
 * same way for both forms. The body holds the pooled Gaussians first, then the mixtures, which
 * list a Gaussian number and a weight for each component. A float model is quantised first and
 * then takes the same path.
 */
#include "train/fixed_point_model_writer.h"

#include <string>

#include "base/nfile.h"
#include "models/nchunkheader.h"
#include "models/nfastgauss.h"

namespace OSAC {

namespace {

// Writes the low n bytes of value, lowest first, whatever the host's byte order. Signed values
// arrive converted to unsigned, so -3 with n = 1 becomes the byte FD. Higher bytes are dropped
// without a check, so the value must fit in n bytes.
void AppendLittleEndian(std::string& bytes, uint32_t value, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The values 3 and -1 give "[ 3, -1 ]" and an empty vector gives "[ ]", each with a newline.
template <class T>
std::string List(const std::vector<T>& values) {
    std::string text = "[";
    for (size_t i = 0; i < values.size(); ++i)
        text += (i == 0 ? " " : ", ") + std::to_string(values[i]);
    return text + " ]\n";
}

// Size in bytes of the mixture part of BinaryBody: one word for the component count and two for
// each component. Mixtures of 2 and 1 components take 5 + 3 = 8 words, or 16 bytes at 16 bits a
// word. Any change to that layout must be made here too.
uint32_t MixtureBlockSize(const SQuantisedModelSet& models) {
    uint32_t words = 0;
    for (const auto& mixture : models.mixtures)
        words += 1 + 2 * static_cast<uint32_t>(mixture.size());
    return words * static_cast<uint32_t>(models.encoding.wordBits / 8);
}

NChunkGaussianMixtureModelsHeader Header(const SQuantisedModelSet& models) {
    NChunkGaussianMixtureModelsHeader header;
    header.m_nDim = static_cast<unsigned int>(models.scales.paramQ.size());
    header.m_sIdent = NString(models.ident.data(), static_cast<unsigned int>(models.ident.size()));
    header.m_nMeanBits = header.m_nVarBits = static_cast<unsigned char>(models.encoding.valueBits);
    header.m_nGconstBits = 32;
    header.m_nNcompBits = header.m_nCompBits = header.m_nWeightBits =
        static_cast<unsigned char>(models.encoding.wordBits);
    NArray<int> paramQ(header.m_nDim);
    NArray<int> shifts(header.m_nDim);
    for (unsigned int d = 0; d < header.m_nDim; ++d) {
        paramQ[d] = models.scales.paramQ[d];
        shifts[d] = models.scales.dimenShift[d];
    }
    header.m_scales.initialize(models.scales.gaussianQ, models.scales.logprobI, models.scales.logprobQ,
                               paramQ, shifts);
    header.m_nGaussians = static_cast<unsigned int>(models.pool.size());
    header.m_nMixtures = static_cast<unsigned int>(models.mixtures.size());
    header.m_nMixBlockSize = MixtureBlockSize(models);
    return header;
}

std::string TextBody(const SQuantisedModelSet& models) {
    std::string text;
    // The G= and M= numbers are positions in the vectors, so the order of the pool matters to the
    // Gaussian numbers the mixtures list.
    for (size_t g = 0; g < models.pool.size(); ++g)
        text += "G=" + std::to_string(g) + "\n" + std::to_string(models.pool[g].gconst) + "\n" +
                List(models.pool[g].mean) + List(models.pool[g].invVar);
    for (size_t m = 0; m < models.mixtures.size(); ++m) {
        std::vector<uint32_t> gaussians;
        std::vector<uint32_t> weights;
        for (const auto& component : models.mixtures[m]) {
            gaussians.push_back(component.first);
            weights.push_back(component.second);
        }
        text += "M=" + std::to_string(m) + "\nNCOMPS=" + std::to_string(gaussians.size()) + "\n" +
                List(gaussians) + List(weights);
    }
    return text;
}

// The Gaussian table and the mixture block as a binary file holds them; the four bytes after
// each record's data are zero.
std::string BinaryBody(const SQuantisedModelSet& models) {
    // One-byte values select the signed char record and any other width the short record, so
    // valueBits has to be 8 or 16 for the data to match the record size.
    const int32_t valueBytes = models.encoding.valueBits / 8;
    const uint64_t recordSize =
        valueBytes == 1
            ? NFastFixedGaussians<signed char, int, unsigned char>::RecordSize(models.scales.paramQ.size())
            : NFastFixedGaussians<short, int, unsigned char>::RecordSize(models.scales.paramQ.size());
    std::string bytes;
    for (const SQuantisedGaussian& gaussian : models.pool) {
        const size_t start = bytes.size();
        AppendLittleEndian(bytes, static_cast<uint32_t>(gaussian.gconst), 4);
        // Mean and inverse variance alternate dimension by dimension here, whereas the text form
        // lists all the means before the inverse variances.
        for (size_t d = 0; d < gaussian.mean.size(); ++d) {
            AppendLittleEndian(bytes, static_cast<uint32_t>(gaussian.mean[d]), valueBytes);
            AppendLittleEndian(bytes, static_cast<uint32_t>(gaussian.invVar[d]), valueBytes);
        }
        // Fills the record with zeros up to recordSize. The data written since start must not
        // exceed that size, or the unsigned subtraction would wrap to a huge count.
        bytes.append(start + recordSize - bytes.size(), '\0');
    }
    const int32_t wordBytes = models.encoding.wordBits / 8;
    for (const auto& mixture : models.mixtures) {
        AppendLittleEndian(bytes, static_cast<uint32_t>(mixture.size()), wordBytes);
        for (const auto& component : mixture) {
            AppendLittleEndian(bytes, component.first, wordBytes);
            AppendLittleEndian(bytes, component.second, wordBytes);
        }
    }
    return bytes;
}

}  // namespace

void WriteFixedPointModel(const SQuantisedModelSet& models, const std::string& path, bool binary) {
    const NChunkGaussianMixtureModelsHeader header = Header(models);
    NFile file(path.c_str(), "w");
    if (binary)
        header.writeBinary(file);
    else
        header.write(file);
    const std::string body = binary ? BinaryBody(models) : TextBody(models);
    // The length is passed explicitly because a binary body contains zero bytes.
    file.write(NString(body.data(), static_cast<unsigned int>(body.size())));
    file.close();
}

void WriteFixedPointModel(const SFloatModelSet& models, const SFixedPointEncoding& encoding,
                          const std::string& ident, const std::string& path, bool binary) {
    // The same scales go into the quantising and, through the model set, into the header.
    const SFixedPointScaleChoice scales = ChooseFixedPointScales(models, encoding);
    WriteFixedPointModel(QuantiseModelSet(models, encoding, scales, ident), path, binary);
}

}  // namespace OSAC
