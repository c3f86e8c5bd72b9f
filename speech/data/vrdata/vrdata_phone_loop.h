#pragma once
// The engine's first pass over a folder of the data set or over audio files: the section "decode" of
// OUT/cfg/engine.cfg (the phone loop "grammar_phones") through the configured decoder, the
// utterances one after another as the engine runs them (the channel carried over).
#include <functional>
#include <string>
#include <vector>

class TSWordDecoder;

namespace OSAC {

struct SRecognisedPhones {
    std::string name;                 // the utterance, "0000"
    std::vector<std::string> phones;  // the first pass's word list, pauses "sil" included
};

// Called for each file once the first pass has stopped, with its decoder and score: the
// decoder's data buffer holds the frames the search read, as the engine keeps them.
using FirstPassStopped = std::function<void(const TSWordDecoder& decoder, float score)>;

// The first pass over audio files of any place (16 kHz mono 16-bit little-endian) or feature files
// (".htk", frames of the folder's front end), in order; each result is named by its file's path.
bool DecodePhoneLoopFiles(const std::string& out, const std::vector<std::string>& files,
                          std::vector<SRecognisedPhones>* decoded, std::string* error,
                          const FirstPassStopped& stopped = FirstPassStopped());

// The same over every `stride`-th utterance of OUT/audio/FOLDER/list.txt in order, the first
// one first, each named as listed; false with `error` when the configuration, the models or an audio file is
// refused.
bool DecodePhoneLoop(const std::string& out, const std::string& folder, size_t stride,
                     std::vector<SRecognisedPhones>* decoded, std::string* error,
                     const FirstPassStopped& stopped = FirstPassStopped());

// The same with the models of OUT over the utterances listed in DIR/list.txt of another corpus:
// DIR/NAME.raw, or FEATURES/NAME.htk when `features` names a folder.
bool DecodePhoneLoopFolder(const std::string& out, const std::string& dir, const std::string& features,
                           size_t stride, std::vector<SRecognisedPhones>* decoded, std::string* error,
                           const FirstPassStopped& stopped = FirstPassStopped());

}  // namespace OSAC
