// The trainer as the build runs it, on the generated voice's recordings: the trees it writes must
// beat the fixed leaves on the recordings it holds out, and bad inputs must fail clearly without
// leaving a file behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "testing/temp_folder.h"
#include "tts_tool_testdata.h"

namespace {

namespace fs = std::filesystem;

// The script and phoneme list stay fixed while the tests vary the other three. Together they make
// the five key and value pairs without which the trainer only prints its usage.
std::string Options(const std::string& recordings, const std::string& data, const std::string& out) {
    return std::string("--script ") + VOICE_SCRIPT + " --recordings " + recordings + " --phonemes " +
           VOICE_PHONEMES + " --data " + data + " --out " + out;
}

// One held-out line of the trainer's output. The Raw errors are against the values as measured,
// the other two against targets clamped into the leaves' range.
struct Figure {
    int phones = 0;
    double measured = 0, trained = 0, fixed = 0, trainedRaw = 0, fixedRaw = 0;
};

// The colon in the head keeps "held-out pitch contour:" from passing for the pitch line. The
// format repeats the wording of the trainer's printf, so the two must change together; a line
// counts only if all six numbers are read.
bool ParseFigure(const std::string& line, const std::string& what, Figure* f) {
    const std::string head = "held-out " + what + ": ";
    if (line.compare(0, head.size(), head) != 0)
        return false;
    return std::sscanf(
               line.c_str() + head.size(),
               "%d phones, mean %lf; mean error %lf trained, %lf fixed leaves (in the leaves' range); %lf "
               "trained, %lf fixed leaves",
               &f->phones, &f->measured, &f->trained, &f->fixed, &f->trainedRaw, &f->fixedRaw) == 6;
}

TEST(ProsodyTrain, TrainedTreesBeatTheFixedLeavesOnHeldOutRecordings) {
    const test_support::CTempFolder folder("prosody_train_test");
    const std::string out = folder.File("subtrees.cpp");
    const ToolOutcome run =
        RunTool(PROSODY_TRAIN, "", Options(VOICE_RECORDINGS_DIR, TRAIN_DATA_DIR, out), "");
    ASSERT_EQ(run.status, 0) << run.errors;
    for (const char* what : {"pitch", "left duration"}) {
        Figure f;
        bool found = false;
        for (const std::string& line : run.lines) {
            if (ParseFigure(line, what, &f)) {
                found = true;
                std::printf("%s\n", line.c_str());
            }
        }
        ASSERT_TRUE(found) << what;
        EXPECT_GT(f.phones, 100) << what;
        EXPECT_LT(f.trained, f.fixed) << what;
        EXPECT_LT(f.trainedRaw, f.fixedRaw) << what;
    }
    std::ifstream in(out);
    std::stringstream code;
    code << in.rdbuf();
    EXPECT_NE(code.str().find("CartLeaf PitchSubtree(int branch, const unsigned char* D)"),
              std::string::npos);
    EXPECT_NE(code.str().find("CartLeaf LeftDurationSubtree(int branch, const unsigned char* D)"),
              std::string::npos);
    // The trainer writes under the .part name and renames at the end, so a leftover would mean
    // that last step did not happen.
    EXPECT_FALSE(fs::exists(out + ".part"));
}

TEST(ProsodyTrain, RefusesMissingInputsAndWritesNothing) {
    const test_support::CTempFolder folder("prosody_train_test");
    const std::string out = folder.File("subtrees.cpp");
    fs::create_directory(folder.File("empty"));
    // Each case stops the trainer at a different point. The data folder is loaded before any
    // recording is read, so the first case needs the real one. The third fails on its argument
    // count, before the script it names is opened.
    struct Case {
        std::string options;
        const char* problem;
    } cases[] = {
        {Options(folder.File("empty"), TRAIN_DATA_DIR, out), "no recording 000"},
        {Options(VOICE_RECORDINGS_DIR, folder.File("empty"), out), "textclass_red.dat"},
        {"--script " + folder.File("none.txt"), "usage"},
    };
    for (const Case& c : cases) {
        const ToolOutcome run = RunTool(PROSODY_TRAIN, "", c.options, "");
        EXPECT_NE(run.status, 0) << c.options;
        EXPECT_NE(run.errors.find(c.problem), std::string::npos) << c.options << ": " << run.errors;
        EXPECT_FALSE(fs::exists(out)) << c.options;
    }
}

}  // namespace
