#pragma once
// Writes the recogniser's data set: the corpus of espeak-ng speech with its texts, labels and
// lists, and the configurations beside it.
#include <cstdint>
#include <string>

namespace OSAC {

struct CorpusSources {
    std::string data;      // folder of vocabulary.txt and espeak_phones.txt
    std::string recorder;  // the voice_record program
};

// OUT/vocab.txt, OUT/phrases.txt and OUT/audio/{train,test,oog}; false with `error` set when an
// input is refused or a file cannot be written.
bool WriteCorpus(const std::string& out, uint64_t seed, const CorpusSources& sources, std::string* error);

// The corpus and everything beside it: OUT/cfg/fe.cfg, the front end's configuration, and
// OUT/g2p/EN/, the English converter's lexicons and letter-to-sound models.
bool WriteSet(const std::string& out, uint64_t seed, const CorpusSources& sources, std::string* error);

}  // namespace OSAC
