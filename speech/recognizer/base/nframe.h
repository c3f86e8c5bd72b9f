#pragma once
// NFrame: one feature frame, an array of float coefficients whose count is the frame's dimension.
#include "base/narray.h"

class NFrame : public NArray<float> {
public:
    NFrame() {}
    NFrame(NFrame const& other) : NArray<float>(other) {}
    NFrame& operator=(NFrame const& other) {
        NArray<float>::operator=(other);
        return *this;
    }
    ~NFrame() override {}
};
