#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "osal/debug.h"
#include "osal/host.h"

namespace {

bool CopyOut(const std::string& text, char* buffer, int size) {
    if (text.size() + 1 > static_cast<std::size_t>(size))
        return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

#if !CLEANER_TARGET_BUILD

constexpr const char* kDefaultRoot = "/tmp/cleaner-root";

// The root without trailing slashes; empty when the root is "/" itself.
const std::string& RootPrefix() {
    static const std::string prefix = [] {
        const char* pcRoot = std::getenv("CLEANER_ROOT");
        if (pcRoot == nullptr || *pcRoot == '\0') {
            DEBG_Print(eDEBG_WARN, "CLEANER_ROOT is not set: robot files go under %s\n", kDefaultRoot);
            pcRoot = kDefaultRoot;
        }
        std::string root(pcRoot);
        while (!root.empty() && root.back() == '/')
            root.pop_back();
        return root;
    }();
    return prefix;
}

// Folds ".", ".." and repeated slashes of an absolute path, so that no ".." can climb above the
// root it will be placed under. A trailing slash is kept: it still means "a directory".
std::string NormalizeAbsolute(const char* pcPath) {
    std::string result;
    const char* pc = pcPath;
    while (*pc != '\0') {
        while (*pc == '/')
            ++pc;
        const char* pcEnd = pc;
        while (*pcEnd != '\0' && *pcEnd != '/')
            ++pcEnd;
        const std::string part(pc, pcEnd);
        if (part == "..") {
            const std::size_t slash = result.rfind('/');
            result.erase(slash == std::string::npos ? 0 : slash);
        } else if (!part.empty() && part != ".") {
            result += '/';
            result += part;
        }
        pc = pcEnd;
    }
    const std::size_t length = std::strlen(pcPath);
    if (result.empty() || pcPath[length - 1] == '/')
        result += '/';
    return result;
}

#endif

}  // namespace

const char* HOST_GetRoot() {
#if CLEANER_TARGET_BUILD
    return "/";
#else
    return RootPrefix().empty() ? "/" : RootPrefix().c_str();
#endif
}

const char* HOST_ResolvePath(const char* robotPath, char* buffer, int size) {
    if (robotPath == nullptr || buffer == nullptr || size <= 0)
        return nullptr;
#if CLEANER_TARGET_BUILD
    return CopyOut(robotPath, buffer, size) ? buffer : nullptr;
#else
    if (robotPath[0] != '/')
        return CopyOut(robotPath, buffer, size) ? buffer : nullptr;
    const std::string& root = RootPrefix();
    const char* pcRest = robotPath;
    // A path that already names a place under the root is the same place, not a second root.
    if (!root.empty() && std::strncmp(robotPath, root.c_str(), root.size()) == 0 &&
        (robotPath[root.size()] == '/' || robotPath[root.size()] == '\0')) {
        pcRest = robotPath[root.size()] == '\0' ? "/" : robotPath + root.size();
    }
    return CopyOut(root + NormalizeAbsolute(pcRest), buffer, size) ? buffer : nullptr;
#endif
}

int HOST_MakeImageFolders() {
#if CLEANER_TARGET_BUILD
    return 0;
#else
    // Parents before their children.
    static const char* const kFolders[] = {"/usr",          "/usr/data",     "/usr/data/blackbox",
                                           "/usr/data/log", "/usr/data/map", "/usr/data/vslam",
                                           "/usr/rcfg",     "/usr/tmp"};
    // A root of "/" is the machine's own: nothing is made there.
    if (RootPrefix().empty())
        return 0;
    int result = 0;
    for (const char* folder : kFolders) {
        const std::string path = RootPrefix() + folder;
        if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
            DEBG_Print(eDEBG_ERROR, "HOST_MakeImageFolders: cannot create %s (%s)\n", path.c_str(),
                       std::strerror(errno));
            result = -1;
        }
    }
    return result;
#endif
}
