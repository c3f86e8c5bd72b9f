// vrdata: the recogniser's data set of espeak-ng speech, written from a seed.
//   vrdata corpus OUT [--seed N]   the corpus: vocabulary, phrases, audio with texts and labels
//   vrdata set OUT [--seed N]      the corpus, the configurations and the models beside it
//   vrdata train CORPUS OUT [--features CMD]   phone models of a corpus in the same layout
//   vrdata folder CORPUS OUT [--features CMD] [--frame-rate HZ]   the complete model folder of
//                                  such a corpus (the robot's commands), for frames of HZ a second
//                                  (a feature command giving frames at another rate is refused)
// Exit status 0 done, 1 an input refused or a file not written, 2 a usage error.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vrdata_corpus.h"
#include "vrdata_train.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: vrdata corpus|set OUT [--seed N] [--data DIR] | train CORPUS OUT [--features CMD] | "
                 "folder CORPUS OUT [--features CMD] [--frame-rate HZ]\n");
    return 2;
}

int Train(int argc, char** argv) {
    if (argc != 4 && !(argc == 6 && std::strcmp(argv[4], "--features") == 0))
        return Usage();
    const std::string corpus = argv[2], out = argv[3];
    if (corpus.empty() || corpus[0] == '-' || out.empty() || out[0] == '-')
        return Usage();
    std::string error;
    if (!OSAC::TrainCorpus(corpus, out, argc == 6 ? argv[5] : "", &error)) {
        std::fprintf(stderr, "vrdata: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// A whole positive decimal number of at most four digits, else 0.
int FrameRate(const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return text[0] >= '1' && text[0] <= '9' && *end == '\0' && value <= 9999 ? static_cast<int>(value) : 0;
}

int Folder(int argc, char** argv) {
    if (argc < 4 || argc % 2 != 0)
        return Usage();
    const std::string corpus = argv[2], out = argv[3];
    if (corpus.empty() || corpus[0] == '-' || out.empty() || out[0] == '-')
        return Usage();
    OSAC::SFolderOptions options;
    for (int i = 4; i < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--features" && argv[i + 1][0] != '\0')
            options.features = argv[i + 1];
        else if (option == "--frame-rate" && (options.framesPerSecond = FrameRate(argv[i + 1])) > 0)
            continue;
        else
            return Usage();
    }
    const OSAC::CorpusSources sources{VRDATA_SOURCE_DIR, VRDATA_RECORDER, VRDATA_TTS_SAY, VRDATA_TTS_DATA};
    std::string error;
    if (!OSAC::WriteModelFolder(corpus, out, options, sources, &error)) {
        std::fprintf(stderr, "vrdata: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return Usage();
    const std::string command = argv[1];
    if (command == "train")
        return Train(argc, argv);
    if (command == "folder")
        return Folder(argc, argv);
    if (command != "corpus" && command != "set") {
        std::fprintf(stderr, "vrdata: unknown command %s\n", argv[1]);
        return 2;
    }
    const std::string out = argv[2];
    uint64_t seed = 1;
    OSAC::CorpusSources sources{VRDATA_SOURCE_DIR, VRDATA_RECORDER, VRDATA_TTS_SAY, VRDATA_TTS_DATA};
    for (int i = 3; i < argc; i += 2) {
        if (i + 1 >= argc)
            return Usage();
        const std::string option = argv[i];
        if (option == "--seed") {
            char* end = nullptr;
            errno = 0;
            seed = std::strtoull(argv[i + 1], &end, 10);
            if (argv[i + 1][0] < '0' || argv[i + 1][0] > '9' || *end != '\0' || errno != 0)
                return Usage();
        } else if (option == "--data") {
            sources.data = argv[i + 1];
        } else {
            return Usage();
        }
    }
    if (out.empty() || out[0] == '-')
        return Usage();
    std::string error;
    const bool written = command == "set" ? OSAC::WriteSet(out, seed, sources, &error)
                                          : OSAC::WriteCorpus(out, seed, sources, &error);
    if (!written) {
        std::fprintf(stderr, "vrdata: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
