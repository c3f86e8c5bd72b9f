#pragma once
// Training vectors as the training library takes them: rows of `dimension` floats, owned
// elsewhere (a corpus of frames), looked at through pointers.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace OSAC {

struct STrainData {
    int32_t dimension = 0;
    std::vector<const float*> rows;
};

}  // namespace OSAC
