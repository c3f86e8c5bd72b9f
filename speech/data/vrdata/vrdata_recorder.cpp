/*
 * Has an external program speak a list of lines in one voice and collects samples and phonemes for
 * each line. The lines go into a script in a fresh temporary folder, a child process writes
 * numbered files beside it, and these are read back in the order of the lines. The files are
 * deleted as the reading goes on, after a failure too, so that the folder can be removed at the
 * end.
 */
#include "vrdata_recorder.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace OSAC {

namespace {

// Index 7 with "phn" gives "/007.phn" after the folder; from 1000 on the number simply grows
// wider.
std::string LineName(const std::string& folder, size_t index, const char* extension) {
    char name[32];
    std::snprintf(name, sizeof name, "/%03zu.%s", index, extension);
    return folder + name;
}

}  // namespace

// True only when the program exits by itself with status 0; death by a signal counts as failure.
// An empty `input` or `errors` leaves that stream as the caller has it. The first argument must be
// a path, since execv does not search PATH.
bool RunQuietly(const std::vector<std::string>& arguments, const std::string& input,
                const std::string& errors) {
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    // execv needs the closing null; the other pointers borrow from `arguments`.
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
            dup2(null, STDOUT_FILENO);
        const int in = input.empty() ? -1 : open(input.c_str(), O_RDONLY);
        const int err = errors.empty() ? -1 : open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if ((!input.empty() && (in < 0 || dup2(in, STDIN_FILENO) < 0)) ||
            (!errors.empty() && (err < 0 || dup2(err, STDERR_FILENO) < 0)))
            _exit(127);
        execv(argv[0], argv.data());
        // _exit skips the stdio buffers copied from the parent, which exit would write a second
        // time.
        _exit(127);
    }
    int status = 0;
    // A signal can interrupt the wait, which then has to be taken up again to collect the child.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Reads 16-bit samples, low byte first: bytes 34 12 (hex) give 0x1234, and FF FF gives -1. An odd
// length fails with `samples` untouched; an empty file succeeds with none.
bool ReadSamples(const std::string& path, std::vector<int16_t>* samples) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() % 2 != 0)
        return false;
    samples->resize(bytes.size() / 2);
    for (size_t i = 0; i < samples->size(); ++i)
        (*samples)[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                             static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    return true;
}

bool RecordLines(const std::string& recorder, const SpeakerSetting& speaker,
                 const std::vector<std::string>& lines, const std::string& work,
                 std::vector<Recording>* recordings, std::string* error) {
    std::string folder = work + "/recording-XXXXXX";
    if (mkdtemp(&folder[0]) == nullptr) {
        *error = "cannot make a folder under " + work;
        return false;
    }
    const std::string script = folder + "/script.txt";
    {
        // The stream closes with this block, so the script is written out before the child opens
        // it.
        std::ofstream out(script);
        for (const std::string& line : lines)
            out << line << '\n';
    }
    const bool spoken =
        RunQuietly({recorder, "--voice", speaker.voice, "--pitch", std::to_string(speaker.pitch), "--rate",
                    std::to_string(speaker.rate), script, folder},
                   "", "");
    recordings->assign(lines.size(), Recording());
    bool complete = spoken;
    for (size_t i = 0; i < lines.size(); ++i) {
        Recording& r = (*recordings)[i];
        // After the first failure nothing more is read: later recordings stay empty and the error
        // keeps naming the first bad line, while the loop goes on deleting files.
        if (complete) {
            r.phonemes = ReadSpokenPhonemes(LineName(folder, i, "phn"));
            complete = ReadSamples(LineName(folder, i, "raw"), &r.samples) && !r.samples.empty() &&
                       !r.phonemes.empty();
            if (!complete)
                *error = "espeak-ng gave no speech for \"" + lines[i] + "\" (" + speaker.voice + ")";
        }
        std::remove(LineName(folder, i, "phn").c_str());
        std::remove(LineName(folder, i, "raw").c_str());
    }
    std::remove(script.c_str());
    rmdir(folder.c_str());
    if (!spoken)
        *error = recorder + " failed for the voice " + speaker.voice;
    return complete;
}

}  // namespace OSAC
