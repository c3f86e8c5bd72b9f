#pragma once
// vrdata train: phone models from any corpus in the data set's layout (vocab.txt, and
// audio/train/ with list.txt, NAME.raw and NAME.txt word transcripts; NAME.lab alignments where
// present). Without an alignment an utterance starts from an even split of its phones over its
// frames, and is realigned with the models of the pass before.
#include <string>
#include <vector>

namespace OSAC {

// `features` is a command that turns one audio file into an HTK feature file, called as
// "FEATURES IN.raw OUT.htk" without a shell; empty means the project's front end of OUT/cfg/fe.cfg.
bool TrainCorpus(const std::string& corpus, const std::string& out, const std::string& features,
                 std::string* error);

// The training alone: the phone models of CORPUS/audio/train in OUT/am/, the frames analysed with
// OUT/cfg/fe.cfg or made by `features` (kept as OUT/features/NAME.htk); `featureMean` gets the
// mean of the training frames. With `framesPerSecond` above 0 a feature command whose frames come
// at another rate is refused.
bool TrainCorpusModels(const std::string& corpus, const std::string& out, const std::string& features,
                       int framesPerSecond, std::vector<double>* featureMean, std::string* error);

// The frame rate of the data set's front end.
constexpr int kFramesPerSecond = 100;

// The front end's options that the data set is analysed with, at `framesPerSecond` frames a
// second.
std::string FrontEndOptions(int framesPerSecond = kFramesPerSecond);

}  // namespace OSAC
