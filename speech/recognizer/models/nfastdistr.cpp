// Reading a fixed-point model set: the header and its widths, the Gaussian pool, the mixture
// block in binary or text form, and the index of the mixtures in the block.
#include "models/nfastdistr.h"

#include <vector>

#include "base/nerror.h"
#include "models/nbytes.h"
#include "models/nvecline.h"

namespace {

// The carriage return is included so that M= lines ending in CR LF still match.
const NString kBlanks("\r\n\t ");

}  // namespace

// The parts are read in file order from one handle, each starting where the one before stopped.
// The header is compared with the template arguments first, because everything after it is
// interpreted with the widths of M and F.
template <class M, class K, class F, class V>
void NFastFixedDistribution<M, K, F, V>::read(NString const& fileName) {
    NFile file(fileName, "r");
    m_header.read(fileName, file, NString(), false);
    // One width covers means and variances, another covers counts, Gaussian indexes and weights.
    // With M short and F unsigned short the header must say 16 and 16.
    const unsigned int meanBits = 8 * sizeof(M);
    const unsigned int wordBits = 8 * sizeof(F);
    if (m_header.m_nMeanBits != meanBits || m_header.m_nVarBits != meanBits || m_header.m_nGconstBits != 32 ||
        m_header.m_nNcompBits != wordBits || m_header.m_nCompBits != wordBits ||
        m_header.m_nWeightBits != wordBits)
        Error::chuck(
            "NFastFixedDistribution::read() - internal error, header encoding (%s) does not match class  "
            "encoding (%d-%d-%d).",
            m_header.encodingString().pointer(), meanBits, 32, wordBits);
    // V is the only argument that tells the families apart: unsigned short stands for GMIS,
    // unsigned char for GMIR.
    const bool gmis = std::is_same<V, unsigned short>::value;
    if (m_header.m_bGmis != gmis)
        Error::chuck(
            "NFastFixedDistribution::read() - internal error, header usesd spec (%d) does not match class  "
            "encoding (%d).",
            m_header.m_bGmis ? 1 : 0, gmis ? 1 : 0);
    // A 16-bit index reaches from 0 to 65535, so 65536 Gaussians is the most it can address.
    if (sizeof(F) == 2 && m_header.m_nGaussians > 65536)
        Error::chuck(
            "NFastFixedDistribution::read() - more gaussians that index range provided by this format");
    m_gaussians.read(fileName, file, m_header.m_scales, m_header.m_nGaussians, m_header.m_bBinary);
    bool partialWord = false;
    if (m_header.m_bBinary) {
        NString block;
        const unsigned int got = file.read(m_header.m_nMixBlockSize, block);
        if (got != m_header.m_nMixBlockSize)
            Error::chuck(
                "NFastFixedDistribution::read() - not enough weight data in file %s (%d out of %d bytes)",
                fileName.pointer(), got, m_header.m_nMixBlockSize);
        // The block has to be the last thing in the file, so even one further byte is an error.
        if (file.read(2).length() != 0)
            Error::chuck("NFastFixedDistribution::read() - extraneous data at end of file %s",
                         fileName.pointer());
        // Only whole words are kept. A block of 7 bytes with 2-byte words gives 3 words and a
        // remainder, which indexMixtures() reports after its checks of the records.
        const unsigned int nWords = block.length() / sizeof(F);
        partialWord = block.length() % sizeof(F) != 0;
        m_anMixWords.resize(nWords);
        // The words are assembled from little-endian bytes, so the result does not depend on the
        // byte order of the machine.
        for (unsigned int i = 0; i < nWords; ++i)
            m_anMixWords[i] = static_cast<F>(LittleEndianAt(block, sizeof(F) * i, sizeof(F)));
    } else {
        readAsciiMixtures(fileName, file);
    }
    file.close();
    // Comes last because the index holds pointers into the word array, which must have its final
    // size by then.
    indexMixtures(fileName, partialWord);
}

// Builds the same layout that a binary block has: for each mixture the count, then pairs of
// Gaussian index and weight. Indexes 3 0 with weights 5 7 become the words 2 3 5 0 7.
template <class M, class K, class F, class V>
void NFastFixedDistribution<M, K, F, V>::readAsciiMixtures(NString const& fileName, NFile& file) {
    char const* name = fileName.pointer();
    // The limit for a weight: the full range of a 16-bit word, but only 2^30 - 1 for a 32-bit one.
    const unsigned long long largestWord = sizeof(F) == 2 ? 65535 : 1073741823;
    std::vector<F> words;
    // Mixtures must be numbered from 0 without gaps and in order, as the number itself is not
    // stored.
    for (unsigned int m = 0; m < m_header.m_nMixtures; ++m) {
        NString expected("M=");
        expected += NString(m);
        if (file.readLine('#').strip(kBlanks) != expected)
            Error::chuck(
                "NFastFixedDistribution::readAsciiMixtures() - Cannot find M=%d in expected place in file %s",
                m, name);
        // A count of 0 is accepted and gives a record of one word. In the 16-bit form 65536 is
        // refused, where a cast would have turned it into 0.
        const NString countLine = file.readLine('#');
        long long n = 0;
        // A count its field cannot hold would leave a block that reads as other records.
        if (!countLine.startswith("NCOMPS=") ||
            !DecimalInRange(countLine.tail(7), 0, sizeof(F) == 2 ? 65535 : 0xFFFFFFFFll, n))
            Error::chuck(
                "NFastFixedDistribution::readAsciiMixtures() - Cannot parse NCOMPS from mixture M=%d in file "
                "%s",
                m, name);
        const unsigned int count = static_cast<unsigned int>(n);
        NArray<NString> indexes;
        if (!SplitVectorLine(file.readLine('#'), count, indexes))
            Error::chuck(
                "NFastFixedDistribution::readAsciiMixtures() - gaussian index vector parse failed in file %s "
                "in "
                "mixture M=%d",
                name, m);
        NArray<NString> weights;
        // Kept as an offset and not a pointer, since growing the vector may move its storage.
        const size_t first = words.size();
        // One word for the count and two for each component; the product is formed in size_t so
        // that a large count does not wrap at 32 bits where size_t is wider.
        words.resize(first + 1 + 2 * static_cast<size_t>(count));
        words[first] = static_cast<F>(count);
        for (unsigned int c = 0; c < count; ++c) {
            long long index = 0;
            // The bound is formed as a signed 64-bit value: with no Gaussians it is -1 and refuses
            // any index, where an unsigned one would wrap to a huge limit.
            if (!DecimalInRange(indexes[c], 0, static_cast<long long>(m_header.m_nGaussians) - 1, index))
                Error::chuck(
                    "NFastFixedDistribution::readAsciiMixtures() - gaussian index parse failed or "
                    "out-of-range "
                    "in file %s in mixture M=%d comp %d",
                    name, m, c);
            words[first + 1 + 2 * c] = static_cast<F>(index);
        }
        if (!SplitVectorLine(file.readLine('#'), count, weights))
            Error::chuck(
                "NFastFixedDistribution::readAsciiMixtures() - weights vector parse failed in file %s in "
                "mixture M=%d",
                name, m);
        for (unsigned int c = 0; c < count; ++c) {
            long long weight = 0;
            if (!DecimalInRange(weights[c], 0, static_cast<long long>(largestWord), weight))
                Error::chuck(
                    "NFastFixedDistribution::readAsciiMixtures() - weight value parse failed or out-of-range "
                    "in "
                    "file %s in mixture M=%d par %d",
                    name, m, c);
            // Weights fill the gaps left between the indexes: component c has its index at offset
            // 1 + 2c of the record and its weight at 2 + 2c.
            words[first + 2 + 2 * c] = static_cast<F>(weight);
        }
    }
    // The member is replaced only after the last mixture has been parsed, so a throw above leaves
    // it as it was.
    m_anMixWords.fromArray(words.data(), static_cast<unsigned int>(words.size()));
    // Set to the size that the same words take in binary form, for instance 10 bytes for five
    // 16-bit words.
    m_header.m_nMixBlockSize = static_cast<unsigned int>(words.size() * sizeof(F));
}

// Walks the block from record to record, as nothing in it says where a mixture starts except the
// counts before it. In 2 3 5 0 7 1 1 9 the records start at words 0 and 5, and the walk ends at 8.
// Text and binary models both pass through here.
template <class M, class K, class F, class V>
void NFastFixedDistribution<M, K, F, V>::indexMixtures(NString const& fileName, bool const& partialWord) {
    char const* name = fileName.pointer();
    const unsigned int nWords = m_anMixWords.size();
    const unsigned int nMixtures = m_header.m_nMixtures;
    // Every record takes a word at least: more mixtures than words overflow before any table.
    if (nMixtures > nWords)
        Error::chuck("NFastFixedDistribution::read() - mixture weight vector overflows block in file %s",
                     name);
    if (m_apMixture.size() != nMixtures)
        m_apMixture.resize(nMixtures);
    // 64 bits wide, so that a count near the 32-bit limit cannot wrap 1 + 2n and slip past the
    // checks.
    unsigned long long p = 0;
    for (unsigned int m = 0; m < nMixtures; ++m) {
        if (p >= nWords)
            Error::chuck("NFastFixedDistribution::read() - mixture weight vector overflows block in file %s",
                         name);
        const unsigned long long n = m_anMixWords[static_cast<unsigned int>(p)];
        // Points into m_anMixWords, so resizing that array later would leave the index dangling.
        m_apMixture[m] = &m_anMixWords[static_cast<unsigned int>(p)];
        // The whole record must fit before its indexes are read below.
        if (p + 1 + 2 * n > nWords)
            Error::chuck("NFastFixedDistribution::read() - mixture weight vector overflows block in file %s",
                         name);
        // Later code uses these numbers as subscripts without a check, as setComponentMask() does.
        for (unsigned int c = 0; c < n; ++c)
            if (m_anMixWords[static_cast<unsigned int>(p + 1 + 2 * c)] >= m_header.m_nGaussians)
                Error::chuck(
                    "NFastFixedDistribution::read() - invalid gaussian index in M=%d, comp %d, in file %s", m,
                    c, name);
        p += 1 + 2 * n;
    }
    // The records must use up the block exactly; words left over, or the odd bytes noted by
    // read(), are an error.
    if (p != nWords || partialWord)
        Error::chuck(
            "NFastFixedDistribution::read() - mixture weight vector under/overflows block in file %s", name);
}

// Entries are set and never cleared, so calls for several mixtures collect their union and the
// caller clears the mask. It needs room for each Gaussian of the pool.
template <class M, class K, class F, class V>
void NFastFixedDistribution<M, K, F, V>::setComponentMask(unsigned const& mixture, NArray<bool>& mask) const {
    F const* p = m_apMixture[mixture];
    for (unsigned int c = 0; c < p[0]; ++c)
        mask[p[1 + 2 * c]] = true;
}

// Gives the first in the order of listing: for the record 2 3 5 0 7 that is 3, although 0 is
// lower.
template <class M, class K, class F, class V>
unsigned NFastFixedDistribution<M, K, F, V>::firstComponentId(unsigned const& mixture) const {
    F const* p = m_apMixture[mixture];
    // A mixture without components has no first Gaussian; its record ends at the count.
    return p[0] == 0 ? 0xFFFFFFFFu : p[1];
}

template <class M, class K, class F, class V>
void NFastFixedDistribution<M, K, F, V>::posteriorWeightedMean(unsigned const&, NArray<float> const&,
                                                               NArray<float>&) const {
    Error::chuck("NFastFixedDistribution::posteriorWeightedMean() - not implemented");
}

template <class M, class K, class F, class V>
NGaussianMixtureModels const* NFastFixedDistribution<M, K, F, V>::baseGMM() const {
    // The call has to leave by throwing, because there is no model to return after it.
    Error::chuck("NFastFixedDistribution::baseGMM() - not implemented for fixed-point models");
}

template <class M, class K, class F, class V>
NGaussian& NFastFixedDistribution<M, K, F, V>::getGaussian(unsigned const&, unsigned const&) {
    Error::chuck("NFastFixedDistribution::getGaussian() - not implemented for fixed-point models");
}

template <class M, class K, class F, class V>
void NFastFixedDistribution<M, K, F, V>::setWeight(unsigned const&, unsigned const&, float const&) {
    // The stored weights stay as they were read.
    Error::chuck("NFastFixedDistribution::setWeight() - not implemented for fixed-point models");
}

// The member bodies are in this source file, so other files can link only against the
// instantiations listed here. They are the six classes that the loader creates; a new encoding
// needs an entry in both places.
template class NFastFixedDistribution<signed char, int, unsigned short, unsigned char>;
template class NFastFixedDistribution<signed char, int, unsigned int, unsigned char>;
template class NFastFixedDistribution<short, int, unsigned short, unsigned char>;
template class NFastFixedDistribution<short, int, unsigned int, unsigned char>;
template class NFastFixedDistribution<signed char, int, unsigned short, unsigned short>;
template class NFastFixedDistribution<signed char, int, unsigned int, unsigned short>;
