#pragma once
// NStringHash<V>: the recogniser's string-keyed map, one type name for every map from names to
// values. Without a size hint it has no buckets: its owner sizes it before the first insertion.
#include "base/nmap.h"

template <class V>
class NStringHash : public NMap<NString, V> {
public:
    NStringHash() {}
    explicit NStringHash(unsigned int const& hint) : NMap<NString, V>(hint) {}
    ~NStringHash() override {}
};
