// The "# GMIXb v1.00" binary form of the floating-point model set: little-endian words and
// single-precision floats, exactly the in-memory forms.
#include <cstring>
#include <vector>

#include "base/nerror.h"
#include "models/nbytes.h"
#include "models/ngmix.h"

namespace {

// Copies the bit pattern without converting the value, so 1.0f becomes 0x3F800000 and a file round
// trip is exact.
unsigned int FloatBits(float f) {
    unsigned int u;
    std::memcpy(&u, &f, 4);
    return u;
}

// The inverse of FloatBits.
float BitsFloat(unsigned int u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// n words from the file, or false when the file holds fewer (a count too large for 32 bits of
// bytes included).
bool ReadWords(NFile& file, unsigned int n, NArray<unsigned int>& out) {
    // 0x3FFFFFFF words are 0xFFFFFFFC bytes, the most that fits. One word more would make 4 * n
    // wrap to 0, and the length test below would pass with nothing read.
    if (n > 0x3FFFFFFFu)
        return false;
    const NString bytes = file.read(4 * n);
    if (bytes.length() != 4 * n)
        return false;
    // Sized only after the bytes have arrived, so a large count in a short file does not allocate
    // the output.
    out.resize(n);
    for (unsigned int i = 0; i < n; ++i)
        out[i] = LittleEndianAt(bytes, 4 * i);
    return true;
}

bool ReadFloats(NFile& file, unsigned int n, NArray<float>& out) {
    NArray<unsigned int> words;
    // Floats travel as words, so the byte order and the test for a short file are those of
    // ReadWords.
    if (!ReadWords(file, n, words))
        return false;
    out.resize(n);
    for (unsigned int i = 0; i < n; ++i)
        out[i] = BitsFloat(words[i]);
    return true;
}

bool ReadWord(NFile& file, unsigned int& value) {
    // On failure the caller's value is left as it was.
    NArray<unsigned int> words;
    if (!ReadWords(file, 1, words))
        return false;
    value = words[0];
    return true;
}

}  // namespace

void NGaussianMixtureModels::readBinary(NFile& file) {
    char const* name = file.fileName().pointer();
    // Reading starts at the identity, so the 13 bytes of the cookie must have been consumed
    // already. The identity and the dimension go straight into the model, while the pool and the
    // mixtures are stored once they have been read completely.
    m_sIdent = file.readString();
    if (!ReadWord(file, m_nDim))
        Error::chuck("NGaussianMixtureModels::read() - failed to read dim from file %s", name);
    unsigned int nGaussians = 0;
    if (!ReadWord(file, nGaussians))
        Error::chuck("NGaussianMixtureModels::read() - failed to read number of gaussians from file %s",
                     name);
    // Grown as the records arrive, so that a count the file cannot hold allocates nothing.
    std::vector<NGaussian> pool;
    for (unsigned int g = 0; g < nGaussians; ++g) {
        NGaussian gaussian;
        // The file gives no length per vector; both the mean and the inverse variances take the
        // dimension read above.
        if (!ReadFloats(file, m_nDim, gaussian.mean()))
            Error::chuck("NGaussianMixtureModels::read() - failed to read gaussian mean %d from file %s", g,
                         name);
        if (!ReadFloats(file, m_nDim, gaussian.invVar()))
            Error::chuck("NGaussianMixtureModels::read() - failed to read gaussian invar %d from file %s", g,
                         name);
        pool.push_back(gaussian);
    }
    m_aGaussians.fromArray(pool.data(), static_cast<unsigned int>(pool.size()));
    unsigned int nMixtures = 0;
    if (!ReadWord(file, nMixtures))
        Error::chuck("NGaussianMixtureModels::read() - failed to read number of mixtures from file %s", name);
    std::vector<NGaussianMixture> mixtures;
    for (unsigned int m = 0; m < nMixtures; ++m) {
        // One count serves both the Gaussian numbers and the weights that follow them.
        unsigned int k = 0;
        if (!ReadWord(file, k))
            Error::chuck(
                "NGaussianMixtureModels::read() - failed to read number of components of mix %d from file %s",
                m, name);
        NGaussianMixture mixture;
        if (!ReadWords(file, k, mixture.m_anGaussian))
            Error::chuck(
                "NGaussianMixtureModels::read() - failed to read gaussian indexes of mix %d from file %s", m,
                name);
        // Every number must name a Gaussian of the pool, as in the text form.
        for (unsigned int c = 0; c < k; ++c)
            if (mixture.m_anGaussian[c] >= nGaussians)
                Error::chuck(
                    "NGaussianMixtureModels::read() - gaussian reference %d out of range %d in file %s in "
                    "mix %d",
                    mixture.m_anGaussian[c], nGaussians, name, m);
        if (!ReadFloats(file, k, mixture.m_afWeight))
            Error::chuck(
                "NGaussianMixtureModels::read() - failed to read mixture weights of mix %d from file %s", m,
                name);
        mixtures.push_back(mixture);
    }
    // Fills the base array, which holds the mixtures.
    fromArray(mixtures.data(), static_cast<unsigned int>(mixtures.size()));
    // One more byte is requested and must not arrive, so a file longer than its counts imply is
    // refused.
    if (file.read(1).length() != 0)
        Error::chuck("NGaussianMixtureModels::read() - extra junk at end of file %s", name);
}

void NGaussianMixtureModels::writeBinary(NString const& fileName) const {
    NFile file(fileName, "w");
    // The cookie has no newline after it, so the length word of the identity begins at byte 13.
    file.write("# GMIXb v1.00");
    file.writeString(m_sIdent);
    // Everything after the identity is gathered in one buffer and written with a single call at
    // the end.
    NString bytes;
    AppendLittleEndian(bytes, m_nDim);
    AppendLittleEndian(bytes, m_aGaussians.size());
    for (unsigned int g = 0; g < m_aGaussians.size(); ++g) {
        // No vector length is written, so the mean and the inverse variances must each have m_nDim
        // elements or the reader loses its place. With dimension 2 a Gaussian takes 2 x 2 x 4 = 16
        // bytes.
        for (unsigned int d = 0; d < m_aGaussians[g].mean().size(); ++d)
            AppendLittleEndian(bytes, FloatBits(m_aGaussians[g].mean()[d]));
        for (unsigned int d = 0; d < m_aGaussians[g].invVar().size(); ++d)
            AppendLittleEndian(bytes, FloatBits(m_aGaussians[g].invVar()[d]));
    }
    AppendLittleEndian(bytes, size());
    for (unsigned int m = 0; m < size(); ++m) {
        NGaussianMixture const& mixture = (*this)[m];
        AppendLittleEndian(bytes, mixture.m_anGaussian.size());
        for (unsigned int c = 0; c < mixture.m_anGaussian.size(); ++c)
            AppendLittleEndian(bytes, mixture.m_anGaussian[c]);
        // The weights have no count of their own, so there must be as many of them as Gaussian
        // numbers.
        for (unsigned int c = 0; c < mixture.m_afWeight.size(); ++c)
            AppendLittleEndian(bytes, FloatBits(mixture.m_afWeight[c]));
    }
    file.write(bytes);
}
