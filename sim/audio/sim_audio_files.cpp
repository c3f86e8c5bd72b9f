/*
 * Names the files that the simulated sound devices share in one folder, measures the loudspeaker's
 * tape and appends to the journal. Nothing is kept in memory: the tape's position is taken from
 * the file's size at each call, so separate processes agree on it.
 */
#include "audio/sim_audio_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>

#include "osal/host.h"

std::string SimAudioSourcePath(const std::string& folder, int device) {
    return folder + "/capture" + std::to_string(device) + ".wav";
}

std::string SimAudioTapePath(const std::string& folder) {
    return folder + "/played.raw";
}

int64_t SimAudioTapeFrames(const std::string& folder) {
    struct stat info;
    if (stat(SimAudioTapePath(folder).c_str(), &info) != 0)
        return 0;
    // A frame is one 16-bit sample, so 32000 bytes are 16000 frames.
    return static_cast<int64_t>(info.st_size) / 2;
}

void SimAudioJournal(const std::string& folder, const std::string& device, const std::string& event,
                     int64_t position) {
    struct timeval now = {0, 0};
    HOST_GetTimeOfDay(&now);
    char acLine[512];
    const int length = snprintf(acLine, sizeof(acLine), "%lld.%06ld %s %s pos=%lld\n",
                                static_cast<long long>(now.tv_sec), static_cast<long>(now.tv_usec),
                                device.c_str(), event.c_str(), static_cast<long long>(position));
    // A line that does not fit in the buffer is dropped whole, as a cut one would lose its
    // position and line end.
    if (length <= 0 || length >= static_cast<int>(sizeof(acLine)))
        return;
    const int fd = open((folder + "/audio.log").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    if (write(fd, acLine, static_cast<size_t>(length)) != length)
        fprintf(stderr, "cleaner_sim audio: the journal line was not written whole\n");
    close(fd);
}
