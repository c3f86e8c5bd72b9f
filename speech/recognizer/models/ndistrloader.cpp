// Choosing the model class from a file's cookie and header encoding.
#include "models/ndistrloader.h"

#include "base/nerror.h"
#include "base/nfile.h"
#include "models/nchunkheader.h"
#include "models/nfastdistr.h"
#include "models/nfloatdistr.h"

namespace {

// The class for a fixed-point file's encoding, or null for an encoding of no class.
NDistribution* FixedPointClass(bool const& gmis, NString const& encoding) {
    // The first two widths select the type of means and variances, the last three the word type of
    // the mixture block. The last template argument tells the families apart, and GMIS has no
    // class for 16-bit means.
    if (gmis) {
        if (encoding == NString("8-8-32-16-16-16"))
            return new NFastFixedDistribution<signed char, int, unsigned short, unsigned short>;
        if (encoding == NString("8-8-32-32-32-32"))
            return new NFastFixedDistribution<signed char, int, unsigned int, unsigned short>;
        return nullptr;
    }
    if (encoding == NString("8-8-32-16-16-16"))
        return new NFastFixedDistribution<signed char, int, unsigned short, unsigned char>;
    if (encoding == NString("8-8-32-32-32-32"))
        return new NFastFixedDistribution<signed char, int, unsigned int, unsigned char>;
    if (encoding == NString("16-16-32-16-16-16"))
        return new NFastFixedDistribution<short, int, unsigned short, unsigned char>;
    if (encoding == NString("16-16-32-32-32-32"))
        return new NFastFixedDistribution<short, int, unsigned int, unsigned char>;
    return nullptr;
}

}  // namespace

NDistribution* NDistributionLoader::read(NString const& fileName) {
    delete m_pDistribution;
    // Cleared at once, since a throw further down would otherwise make the destructor delete the
    // same object again.
    m_pDistribution = nullptr;
    {
        // This handle lives only for the choice of class; the chosen class gets the file name and
        // reads from the start.
        NFile file(fileName, "r");
        // Each known cookie is exactly 13 characters long, so a shorter or empty file matches none
        // and ends in the last branch.
        const NString cookie = file.read(13);
        char const* name = fileName.pointer();
        const bool gmir = cookie == NString("# GMIRa v2.00") || cookie == NString("# GMIRb v1.00");
        const bool gmis = cookie == NString("# GMISa v2.00") || cookie == NString("# GMISb v1.00");
        if (cookie == NString("# GMIXa v1.00") || cookie == NString("# GMIXb v1.00")) {
            m_pDistribution = new NFloatDistribution;
        } else if (cookie == NString("# GMIFa v1.00") || cookie == NString("# GMIFb v1.00")) {
            Error::chuck("read_gaussian_models() - GMIF model format in %s not supported", name);
        } else if (gmir || gmis) {
            // The cookie has already been taken from the file, so it is handed to the header along
            // with the handle.
            NChunkGaussianMixtureModelsHeader header;
            header.read(fileName, file, cookie, true);
            const NString encoding = header.encodingString();
            m_pDistribution = FixedPointClass(gmis, encoding);
            if (m_pDistribution == nullptr)
                Error::chuck("read_gaussian_models() - %s mixture encoding %s in %s not supported",
                             gmis ? "GMIS" : "GMIR", encoding.pointer(), name);
        } else if (cookie == NString("# GMISa v1.00") || cookie == NString("# GMIRa v1.00")) {
            Error::chuck("read_gaussian_models() - old GMI[RS]a v1.00 format in %s not supported", name);
        } else {
            Error::chuck("read_gaussian_models() - invalid acoustic model");
        }
    }
    // If this throws, the member still holds the partly read model and the loader's destructor
    // frees it.
    m_pDistribution->read(fileName);
    NDistribution* pResult = m_pDistribution;
    // Giving up the pointer passes ownership to the caller; otherwise the destructor would delete
    // the returned model.
    m_pDistribution = nullptr;
    return pResult;
}

// The local loader cleans up on a throw, so a caller only has to delete a model that was returned.
NDistribution* read_gaussian_models(NString const& fileName) {
    NDistributionLoader loader;
    return loader.read(fileName);
}
