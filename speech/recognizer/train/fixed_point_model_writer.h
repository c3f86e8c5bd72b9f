#pragma once
// The project's writer of fixed-point model files: "# GMIRa v2.00" text and its "# GMIRb v1.00"
// binary twin, the header through the recogniser's own header writer and the Gaussian table and
// mixture block from their layouts.
#include <string>

#include "train/fixed_point_quantiser.h"

namespace OSAC {

void WriteFixedPointModel(const SQuantisedModelSet& models, const std::string& path, bool binary);

// Scales chosen from the data, quantised and written.
void WriteFixedPointModel(const SFloatModelSet& models, const SFixedPointEncoding& encoding,
                          const std::string& ident, const std::string& path, bool binary);

}  // namespace OSAC
