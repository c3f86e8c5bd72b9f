// vrtool recognise: the recogniser seen from outside, driven through its function interface
// alone as the voice service drives it, one line per input file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tools/vrtool_commands.h"
#include "tools/vrtool_recognition.h"

namespace {

// A decimal count from 1 to 1,000,000, or 0 for anything else.
int Count(char const* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // strtol itself skips spaces and takes a sign, hence the first-character test; the end test
    // turns away trailing text such as "12x". A number too large for long comes back as LONG_MAX
    // and fails the upper limit.
    if (*text < '0' || *text > '9' || *end != '\0' || value < 1 || value > 1000000)
        return 0;
    return static_cast<int>(value);
}

// Tabs separate the fields. Statuses 5, 5, 8 give the file name, then "5,8", then the phones, then
// one rank:text:score field per result.
void PrintLine(std::string const& file, SVrtoolRecognised const& run) {
    std::string line = file + "\t" + VrtoolStatusText(run.statuses) + "\t" + run.phones;
    for (_QVR_Result const& result : run.results)
        line +=
            "\t" + std::to_string(result.nRank) + ":" + result.szResult + ":" + std::to_string(result.nScore);
    line += "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    // Flushing hands the line over before the next utterance starts.
    std::fflush(stdout);
}

}  // namespace

int VrtoolRecognise(int argc, char** argv) {
    std::string modelDir, config;
    bool features = false, pcm = false;
    int nbest = 2, cycles = 1;
    std::vector<std::string> files;
    for (int i = 0; i < argc; ++i) {
        // An option left at the end without its value matches no branch that needs one and falls
        // through to the usage text, as does a count that Count turns into 0.
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--model-dir") == 0 && hasValue)
            modelDir = argv[++i];
        else if (std::strcmp(argv[i], "--config") == 0 && hasValue)
            config = argv[++i];
        else if (std::strcmp(argv[i], "--pcm") == 0)
            pcm = true;
        else if (std::strcmp(argv[i], "--features") == 0)
            features = true;
        else if (std::strcmp(argv[i], "--nbest") == 0 && hasValue && (nbest = Count(argv[i + 1])) != 0)
            ++i;
        else if (std::strcmp(argv[i], "--cycles") == 0 && hasValue && (cycles = Count(argv[i + 1])) != 0)
            ++i;
        else if (argv[i][0] != '-')
            files.push_back(argv[i]);
        else
            return VrtoolCommandUsage("recognise");
    }
    if (modelDir.empty() || config.empty() || files.empty() || (pcm && features) || nbest == 0 || cycles == 0)
        return VrtoolCommandUsage("recognise");
    // Every file is read before the engine exists, so that a bad one prints nothing.
    std::vector<std::vector<std::string>> inputs;
    for (std::string const& file : files) {
        const char* wanted = features ? ".htk" : ".raw";
        // The length is tested first because size() - 4 would wrap round for a shorter name.
        if (file.size() < 4 || file.compare(file.size() - 4, 4, wanted) != 0) {
            std::fprintf(stderr, "vrtool recognise: %s is not a %s file (%s input)\n", file.c_str(), wanted,
                         features ? "feature" : "PCM");
            return 1;
        }
        inputs.push_back(VrtoolInputPieces(file));
    }
    int status = 0;
    // Each cycle opens an engine of its own, which the destructor closes before the next cycle,
    // while the pieces read above are reused. Two complete cycles over three files print six
    // lines.
    for (int cycle = 0; cycle < cycles; ++cycle) {
        CVrtoolRecogniser recogniser;
        std::string error;
        if (!recogniser.open(modelDir, config, features, nbest, &error)) {
            std::fprintf(stderr, "vrtool recognise: %s\n", error.c_str());
            return 1;
        }
        for (size_t i = 0; i < files.size(); ++i) {
            const SVrtoolRecognised run = recogniser.recognise(inputs[i]);
            PrintLine(files[i], run);
            // A failed run has still had its line printed with whatever it gathered; the loop
            // moves on to the next file and the exit status remembers the failure.
            if (!run.error.empty()) {
                std::fprintf(stderr, "vrtool recognise: %s: %s\n", files[i].c_str(), run.error.c_str());
                status = 1;
            }
        }
    }
    return status;
}
