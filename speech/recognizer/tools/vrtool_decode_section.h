#pragma once
// `vrtool decode --section`: the files through the configured decoder of one decode section of
// the engine configuration, as the engine runs it, with single keys replaced for the run.
#include <string>
#include <utility>
#include <vector>

#include "tools/vrtool_decode_results.h"

class NConfig;
class NRDecoder;
class TSAcAnal;

struct VrtoolSectionDecode {
    std::string config, root, section;
    // KEY, VALUE of each --set, in order.
    std::vector<std::pair<std::string, std::string>> sets;
    std::vector<std::string> files;
    VrtoolDecodeOutputs outputs;
};

// The decoder is set up before any file is read: a refused configuration prints nothing.
int VrtoolDecodeSection(VrtoolSectionDecode const& run);

// The front end of the engine configuration and the decoder's frame period to match it.
void VrtoolPrepareDecoder(NRDecoder& decoder, TSAcAnal& analysis, NConfig const& engine);
// One file through the front end and the configured decoder, as the engine runs one utterance
// after another (the channel carries over); returns the decoder's score of the utterance.
float VrtoolDecodeUtterance(NRDecoder& decoder, TSAcAnal& analysis, std::string const& file);
