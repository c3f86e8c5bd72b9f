#pragma once
// Writes the recogniser's data set: the corpus of espeak-ng speech with its texts, labels and
// lists, and the configurations beside it.
#include <cstdint>
#include <string>
#include <vector>

namespace OSAC {

struct CorpusSources {
    std::string data;      // folder of vocabulary.txt and espeak_phones.txt
    std::string recorder;  // the voice_record program
    std::string speaker;   // the text-to-speech engine's tts_say program
    std::string voice;     // the engine's data set folder
};

// OUT/vocab.txt, OUT/phrases.txt and OUT/audio/{train,test,oog}, with the band-limited copies of a
// share of the training speech in OUT/audio/train_band; false with `error` set when an input is
// refused or a file cannot be written.
bool WriteCorpus(const std::string& out, uint64_t seed, const CorpusSources& sources, std::string* error);

// A folder that exists afterwards, and a file that appears whole or not at all; false with
// `error` naming the path.
bool MakeFolder(const std::string& path, std::string* error);
bool WriteFile(const std::string& path, const std::string& bytes, std::string* error);
// 16-bit little-endian sample bytes, as the audio folders keep them.
std::string SampleBytes(const std::vector<int16_t>& samples);
// The words with `joint` between them.
std::string Joined(const std::vector<std::string>& words, const char* joint);
// The recogniser's files keep their words in EUC-KR; false with `error` for a text without that form.
bool ToEucKr(const std::string& utf8, std::string* euckr, std::string* error);

struct SFolderOptions {
    std::string features;       // the feature command of vrdata train; empty: the project's front end
    int framesPerSecond = 100;  // of the front end, and of the feature command's frames
};

// The complete model folder OUT from the corpus CORPUS (the set's layout: vocab.txt, phrases.txt
// and audio/train/, .lab alignments where present): OUT/cfg/ (fe.cfg and sd.cfg for the frame
// rate, engine.cfg with every section the engine reads, cnf.txt), OUT/am/, OUT/lex/ and
// OUT/g2p/EN/. The corpus says the robot's commands. False with `error` for a corpus refused or a
// file not written.
bool WriteModelFolder(const std::string& corpus, const std::string& out, const SFolderOptions& options,
                      const CorpusSources& sources, std::string* error);

// The corpus and everything beside it: OUT/audio/tts/, the set spoken by the robot's own engine,
// OUT/cfg/fe.cfg, the front end's configuration, the
// speech detector's OUT/cfg/sd.cfg with the engine configuration OUT/cfg/engine.cfg, OUT/lex/,
// the dictionaries and grammars with the lexicon search's database and phone map, and
// OUT/g2p/EN/, the English converter's lexicons and letter-to-sound models.
bool WriteSet(const std::string& out, uint64_t seed, const CorpusSources& sources, std::string* error);

}  // namespace OSAC
