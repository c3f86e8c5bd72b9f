// Trains the tagger's tag-transition table on the hand-tagged corpus files and writes it as a
// C++ source compiled into the engine.
//   tts_tranprob --corpus FILE [--corpus FILE...] --source OUT.cpp
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tranprob_trainer.h"

int main(int argc, char** argv) {
    std::vector<std::string> corpora;
    const char* source = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--corpus") == 0 && i + 1 < argc) {
            corpora.push_back(argv[++i]);
        } else if (std::strcmp(argv[i], "--source") == 0 && i + 1 < argc) {
            source = argv[++i];
        } else {
            source = nullptr;
            break;
        }
    }
    if (corpora.empty() || source == nullptr) {
        std::fprintf(stderr, "usage: tts_tranprob --corpus FILE [--corpus FILE...] --source OUT.cpp\n");
        return 2;
    }
    CTranprobTrainer trainer;
    std::string error;
    for (const std::string& corpus : corpora) {
        if (!trainer.AddCorpus(corpus, &error)) {
            std::fprintf(stderr, "tts_tranprob: %s\n", error.c_str());
            return 1;
        }
    }
    std::ofstream out(source);
    out << trainer.Source();
    if (!out) {
        std::fprintf(stderr, "tts_tranprob: cannot write %s\n", source);
        return 1;
    }
    return 0;
}
