#pragma once
// The model-file loader: the first 13 bytes of a file (its cookie) and, for fixed-point files,
// the widths of its header choose the kind of model set that then reads the whole file.
#include "base/nstring.h"
#include "models/ndistr.h"

class NDistributionLoader {
public:
    NDistributionLoader() : m_pDistribution(nullptr) {}
    ~NDistributionLoader() { delete m_pDistribution; }
    NDistributionLoader(NDistributionLoader const&) = delete;
    NDistributionLoader& operator=(NDistributionLoader const&) = delete;

    // The loaded model set, owned by the caller; a failed read leaves nothing behind.
    NDistribution* read(NString const& fileName);

private:
    NDistribution* m_pDistribution;
};

// The model set of the file, owned by the caller.
NDistribution* read_gaussian_models(NString const& fileName);
